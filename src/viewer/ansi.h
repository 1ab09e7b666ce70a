// The ANSI interpreter: gives meaning to the bytes of a text document while it loads. It moves
// the cursor, sets the colours, erases parts of the canvas and hands every shown byte to the cell
// renderer. It knows the control characters and the few ECMA-48 control sequences BBS art uses.
// There is no screen to scroll: the canvas grows downward as far as the cursor goes.
#pragma once

#include <array>
#include <cstdint>

#include "state/art_reading.h"
#include "viewer/renderer.h"

namespace zentil {

// ANSI colour number 0..7 (black, red, green, yellow, blue, magenta, cyan, white) to the PC
// colour number of attributes and palettes; 8..15 are the bright versions.
inline constexpr std::array<uint8_t, 8> AnsiToPcColour{0, 4, 2, 6, 1, 5, 3, 7};

// The position the save-cursor sequence keeps. Program-wide: it starts at 0 and outlives each
// document, so a restore without a save in the same document goes where an earlier one saved.
extern int32_t savedColumn;
extern int32_t savedRow;

// Where the interpreter stands between bytes.
enum class AnsiState : uint8_t {
  kGround,           // text and control characters
  kEscape,           // after ESC
  kControlSequence,  // after ESC "[": parameters, then the final byte
};

// The parameters a control sequence keeps: 10, as the interpreter has always kept them; today's
// colour sequences, read with the modern reading, carry up to 32 (a foreground and a background
// of 24 bits each take 10 between them).
inline constexpr uint8_t kClassicParameters = 10;
inline constexpr uint8_t kModernParameters = 32;

// The control sequence being read: up to 10 (or 32) parameters, 16-bit and wrapping.
struct ControlSequence {
  std::array<int16_t, kModernParameters> params{};
  uint8_t count = 1;      // parameter slots opened, 1..10 (1..32)
  bool overflow = false;  // more parameters than slots: the further ones are ignored
};

struct AnsiParser {
  AnsiState state = AnsiState::kGround;
  ControlSequence sequence;
};

extern AnsiParser ansiParser;

// The four bytes that are not simply shown: ESC, CR, LF and TAB. The bytes of an escape sequence
// are taken from the reader here; a sequence cut off by the end of the file is dropped.
void InterpretControlByte(uint8_t ch);

// Interprets `ch`, a byte of the document that is not 26. Every other control code is shown as
// its glyph, like any printable byte.
inline constexpr uint32_t kControlBytes = (1u << 27) | (1u << 13) | (1u << 10) | (1u << 9);

inline void InterpretByte(uint8_t ch) {
  if (ch >= 32 || ((kControlBytes >> ch) & 1) == 0) [[likely]]
    PlaceCell(ch);
  else
    InterpretControlByte(ch);
}

// The loading loop's fast way through text: in the text layout, interprets the bytes that follow
// in the reader's buffer for as long as each one would simply be placed as a cell without a wrap
// or a row change, and the file's last byte, which the loop keeps pending, is not reached. Leaves
// everything as InterpretByte would have for each of them.
void InterpretShownRun();

// --- Graphic rendition, decided apart from the cursor -----------------------------------------

struct Rendition {
  uint8_t foreground = 7;
  uint8_t background = 0;
  uint8_t boldOn = 0;
  uint8_t blinkOn = 0;
  friend bool operator==(const Rendition&, const Rendition&) = default;
};

// SGR: each parameter of `sequence` in order. The modern reading takes 38;2;r;g;b and 48;2;r;g;b
// (24-bit foreground and background) and 38;5;n and 48;5;n (the 256 colours of today's
// terminals) as one colour each, the nearest of the 16; the classic reading takes every number
// on its own.
Rendition SelectGraphicRendition(Rendition r, const ControlSequence& sequence,
                                 AnsiReading reading = AnsiReading::kClassic);

// --- The sequences' actions on the view --------------------------------------------------------

// `n` is the low 8 bits of the first parameter; 0 counts as 1.
void CursorUp(uint8_t n);
void CursorDown(uint8_t n);
void CursorForward(uint8_t n);
void CursorBackward(uint8_t n);
void CursorPosition(const ControlSequence& sequence);
void SaveCursor();
void RestoreCursor();
void EraseInLine();
void EraseInDisplay();

}  // namespace zentil
