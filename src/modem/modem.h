// MODEMulate: replaying a file the way a caller saw it arrive over a modem line, one character
// per character time, through a small terminal that writes straight into text memory.
//
// The pace comes from the system timer: the replay reprograms timer channel 0 so that its
// interrupt fires once per character time, and its own handler on the timer interrupt takes the
// next byte of the file, hands it to the terminal and looks for Esc. The program meanwhile halts
// until the handler says that the replay is over.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "machine/cpu.h"

namespace zentil {

// The file is read in blocks of this many bytes.
inline constexpr uint16_t kChunkBytes = 4000;
// Each of the two text buffers of the control sequence being collected, NUL included.
inline constexpr uint16_t kSequenceBufferBytes = 1024;
// Numeric parameters kept of one control sequence; further ones are ignored.
inline constexpr uint16_t kMaxParameters = 16;
// A parameter with more digits than 16 bits hold stands for the largest value.
inline constexpr uint16_t kMaxParameterValue = 65535;

// The character that ends a document, and the key that stops the replay.
inline constexpr uint8_t kEndOfFileChar = 26;
inline constexpr uint8_t kEscKey = 27;

// `result` of a replay stopped with Esc.
inline constexpr uint16_t kStoppedWithEsc = 255;

// Where the terminal stands between characters.
enum class EscapeState : uint8_t {
  kGround = 0,    // text and control characters
  kEscape = 1,    // after ESC
  kSequence = 2,  // after ESC "[": digits and semicolons, then a command letter
  kPrivate = 3,   // after ESC "[?", read the modern way: up to its final byte, nothing shown
};

using SequenceBuffer = std::array<char, kSequenceBufferBytes>;

// The replay's state, shared by PlayModem and the timer handler; one global instance.
struct ModemTerminal {
  uint16_t fileHandle = 0;
  uint32_t charsShown = 0;  // characters taken from the file so far
  uint8_t column = 0;       // cursor, 0-based
  uint8_t row = 0;
  uint8_t savedColumn = 0;  // kept by SCOSC; a replay does not reset them
  uint8_t savedRow = 0;
  // The control sequence being collected (digits, semicolons, command letter), NUL-terminated,
  // and the digits of the parameter being converted; taken by PlayModem for one replay.
  std::unique_ptr<SequenceBuffer> sequenceText;
  uint16_t sequenceLength = 0;
  std::array<uint16_t, kMaxParameters> parameters{};
  uint16_t parameterCount = 0;  // at least 1 once a sequence is executed
  std::unique_ptr<SequenceBuffer> numberText;
  uint16_t numberLength = 0;
  EscapeState escapeState = EscapeState::kGround;
  uint8_t currentChar = 0;           // the character being handled
  uint8_t attribute = 7;             // low nibble foreground, bits 4-6 background, bit 7 blink
  uint8_t bold = 0;                  // 1 after SGR 1, 0 after SGR 0
  uint8_t terminalPaletteMode = 0;   // the Palette setting: 0 ANSi, 1 Grey, 2 Text
  uint8_t endOfPlayback = 0;         // set to 1 to end the replay
  uint8_t busy = 0;                  // 1 while the timer handler works on a tick
  uint16_t result = 0;               // 0 end of file, 255 stopped with Esc, else a DOS error code
  machine::FarPtr savedTimerVector;  // vector 08h as the replay found it
  std::array<uint8_t, kChunkBytes> chunk{};
  uint16_t chunkPosition = kChunkBytes;  // next byte of `chunk` to take
  uint16_t chunkLength = 0;              // bytes of `chunk` the last read brought
  uint16_t lineSpeed = 0;                // bits per second, 300 to 38,400
  // The modern reading of ANSI (--modern): private sequences, 24-bit colours, and the end of the
  // file's own bytes in front of its SAUCE trailer, where the replay ends.
  uint8_t modernReading = 0;
  uint32_t textEnd = UINT32_MAX;
  // Called after each mode set the terminal makes, so that a font and letter width the replay
  // loaded come back with the new mode; none when nothing was loaded.
  void (*afterModeSet)() = nullptr;
};

extern ModemTerminal modemTerminal;

// Replays `fileName` at `lineSpeed` with `terminalPaletteMode`, both filled by the caller, in the
// 80 x 25 colour text mode the caller has set. Returns when the file has been shown, Esc was
// pressed or a read failed, with the timer as it was: 0 at the end of the file (or at once for an
// empty file), 255 when stopped with Esc, else the DOS error code of the open or a read.
uint16_t PlayModem(const char* fileName);

// The timer divisor that gives one interrupt per character of 8 bits at `bitsPerSecond`:
// 1,193,180 div (bitsPerSecond div 8). Below 8 bit/s, and wherever the quotient passes 16 bits,
// the slowest rate the timer has (65,535).
uint16_t LineSpeedDivisor(uint32_t bitsPerSecond);

// The handler on the timer interrupt (vector 08h) during a replay: one character a tick.
void ModemTimerTick(machine::Regs& regs);

// The two text buffers of the control sequence, taken for a replay and given back after it.
void TakeSequenceBuffers();
void GiveBackSequenceBuffers();

}  // namespace zentil
