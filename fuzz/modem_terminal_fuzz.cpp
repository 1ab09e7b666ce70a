// Drives the replay's terminal with arbitrary bytes, then replays the same bytes as a file on the
// emulated PC's drive C: through the timer interrupt.
//
// Fed directly, byte by byte as the timer handler hands them over, the terminal must keep its
// cursor on the screen or the row below it, its sequence and number buffers terminated within
// their 1,024 bytes, at most 16 parameters, and the 2 KB of text memory past its rows untouched
// (looked at before every sequence that may set a text mode, which clears text memory, and at
// the end).
//
// Replayed, the file must show exactly the characters before its first end-of-file character or
// its last byte, whichever comes first (a one-byte file shows its byte), with the result 0, and
// leave the timer at the divisor 65,535 with its vector as it was, the file closed. The replay
// costs a timer interrupt, a key check and a size query for every character, while what the
// terminal makes of each byte is checked in the direct feed already: the file replayed is the
// input's first 300 bytes, or for one input in eight its first 4,100, which run past the first
// block the replay reads.
//
// The first input byte steers the harness: bits 0-1 the palette mode (3 counts as Text), bit 2
// the 40-column mode at the start, bits 3-5 all set the longer replay. The rest is the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "fuzz_drive.h"
#include "machine/pit.h"
#include "modem/modem.h"
#include "modem/terminal.h"
#include "platform/bios_data.h"
#include "platform/dos_files.h"
#include "platform/vga.h"
#include "platform/video_memory.h"

namespace {

using namespace zentil;
using fuzzing::Check;

// The terminal uses the rows 0 to 26 at most (25 on screen, the one below, and the second blank
// one the replay writes at its start); text memory from here on is never its to write.
constexpr uint32_t kTerminalBytes = 27 * 80 * 2;
// Watched beyond them: far more than any step of a cell address could stray.
constexpr uint32_t kWatchedBytes = 2048;
constexpr uint8_t kCanary = 0xA5;

// The bytes replayed: most inputs' first 300; some inputs' first 4,100, which the replay reads in
// two blocks of its 4,000-byte buffer.
constexpr size_t kReplayBytes = 300;
constexpr size_t kLongReplayBytes = kChunkBytes + 100;

struct FuzzMachine : fuzzing::FuzzDrive {
  FuzzMachine() : FuzzDrive(0) {}
};

FuzzMachine& Fixture() {
  static FuzzMachine fixture;
  return fixture;
}

void FillCanary() {
  static const std::array<uint8_t, kWatchedBytes> canary = [] {
    std::array<uint8_t, kWatchedBytes> bytes{};
    bytes.fill(kCanary);
    return bytes;
  }();
  CopyToText(kTerminalBytes, canary.data(), canary.size());
}

bool CanaryIntact() {
  static std::array<uint8_t, kWatchedBytes> read{};
  CopyFromText(kTerminalBytes, read.data(), read.size());
  return std::all_of(read.begin(), read.end(), [](uint8_t b) { return b == kCanary; });
}

// Whether the sequence that `ch` ended was a text mode set (h or l with 0 to 3).
bool SetATextMode(uint8_t ch) {
  const ModemTerminal& t = modemTerminal;
  return t.escapeState == EscapeState::kGround && (ch == 'h' || ch == 'l') &&
         t.parameterCount >= 1 && t.parameters[0] <= 3;
}

void CheckTerminal() {
  const ModemTerminal& t = modemTerminal;
  Check(t.row <= ScreenRowCount());
  Check(t.column <= LastColumnIndex());
  Check(t.sequenceLength < kSequenceBufferBytes);
  Check(t.numberLength < kSequenceBufferBytes);
  Check(t.parameterCount <= kMaxParameters);
  Check(t.escapeState == EscapeState::kGround || t.escapeState == EscapeState::kEscape ||
        t.escapeState == EscapeState::kSequence);
  Check((t.attribute == 7 && t.bold == 0) || t.terminalPaletteMode != 2);
}

// The characters a replay of `bytes` shows.
uint32_t ExpectedShown(const uint8_t* bytes, size_t size) {
  const auto end = std::find(bytes, bytes + size, kEndOfFileChar);
  const auto beforeEnd = static_cast<uint32_t>(end - bytes);
  if (size == 1)
    return beforeEnd;
  return std::min(beforeEnd, static_cast<uint32_t>(size - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMachine& fixture = Fixture();
  if (size == 0)
    return 0;
  const uint8_t steer = data[0];
  const uint8_t palette = std::min<uint8_t>(steer & 3, 2);
  const uint8_t* file = data + 1;
  const size_t fileSize = size - 1;

  // --- The terminal, fed directly ---
  SetVideoMode((steer & 4) != 0 ? 0x01 : 0x03);
  modemTerminal = ModemTerminal{};
  modemTerminal.terminalPaletteMode = palette;
  TakeSequenceBuffers();
  ResetTerminal();
  FillCanary();
  for (size_t i = 0; i < fileSize; ++i) {
    // A command letter that may set a text mode: what the bytes before it wrote must be seen
    // before the mode set clears text memory.
    const bool mayClear =
        modemTerminal.escapeState == EscapeState::kSequence && (file[i] == 'h' || file[i] == 'l');
    if (mayClear)
      Check(CanaryIntact());
    const bool inSequence = modemTerminal.escapeState == EscapeState::kSequence;
    modemTerminal.endOfPlayback = 0;
    TerminalFeed(file[i]);
    CheckTerminal();
    // A sequence carried out was terminated inside its buffer.
    if (inSequence && modemTerminal.escapeState == EscapeState::kGround &&
        std::string_view("ABCDHfJKmhlsu").find(static_cast<char>(file[i])) !=
            std::string_view::npos) {
      Check((*modemTerminal.sequenceText)[modemTerminal.sequenceLength] == '\0');
    }
    if (mayClear && SetATextMode(file[i]))
      FillCanary();
  }
  Check(CanaryIntact());
  GiveBackSequenceBuffers();

  // --- The first of the same bytes replayed through the timer interrupt ---
  const size_t replayed =
      std::min(fileSize, (steer & 0x38) == 0x38 ? kLongReplayBytes : kReplayBytes);
  {
    std::ofstream out(fixture.folder / "FUZZ.ANS", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file), std::streamsize(replayed));
  }
  machine::Machine& pc = *fixture.pc;
  const machine::FarPtr vector = pc.ReadVector(0x08);
  // The replay continues on the screen the terminal left; a mode set costs more than the rest.
  if (GetBiosVideoMode() != 0x03)
    SetVideoMode(0x03);
  modemTerminal = ModemTerminal{};
  modemTerminal.lineSpeed = 38400;
  modemTerminal.terminalPaletteMode = palette;
  const uint16_t result = PlayModem("FUZZ.ANS");
  Check(result == 0);
  Check(pc.ReadVector(0x08) == vector);
  Check(modemTerminal.sequenceText == nullptr && modemTerminal.numberText == nullptr);
  if (replayed > 0) {
    Check(modemTerminal.charsShown == ExpectedShown(file, replayed));
    Check(pc.pit().Channel0PeriodTicks() == 65535);
  }

  // The replay closed its file.
  fuzzing::CheckAllFilesClosed("FUZZ.ANS");
  return 0;
}
