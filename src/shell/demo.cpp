#include "shell/demo.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "machine/bios/bda.h"
#include "platform/pc.h"

namespace zentil {

namespace {

using machine::Regs;
using machine::Word;

struct TextSetup {
  uint8_t mode;       // 03h: 80 columns, 01h: 40 columns
  uint8_t scanLines;  // the vertical resolution for the next mode set: 1 350 lines, 2 400 lines
  bool font8x8;       // load the 8 × 8 ROM font after the mode set, for 43 or 50 rows
  const char* detail;
};

constexpr std::array kSetups = {
    TextSetup{0x03, 2, false, "8x16 font, 400 lines"},
    TextSetup{0x03, 1, true, "8x8 font, 350 lines"},
    TextSetup{0x03, 2, true, "8x8 font, 400 lines"},
    TextSetup{0x01, 2, false, "8x16 font, 400 lines"},
};

constexpr uint32_t kTextMemory = 0xB8000;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSpace = 0x20;

// Attributes: light grey on blue for the page, black on grey for the title bar, yellow on blue
// for the glyph table, light grey on black for the console rows at the bottom.
constexpr uint8_t kPage = 0x17;
constexpr uint8_t kTitle = 0x70;
constexpr uint8_t kGlyphs = 0x1E;
constexpr uint8_t kConsole = 0x07;

void Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  Pc().Int(0x10, r);
}

void Apply(const TextSetup& s) {
  Video(Word(0x12, s.scanLines), 0x0030);  // select the scan lines of the next text mode set
  Video(s.mode);                           // set the mode (clears the screen)
  if (s.font8x8)
    Video(0x1112, 0x0000);   // the ROM 8 × 8 font into block 0, rows recomputed
  Video(0x0100, 0, 0x2000);  // cursor off: a still screen stays still
}

struct Screen {
  int columns = 80;
  int rows = 25;
  uint32_t pageStart = 0;
};

// The screen as the BIOS data area describes it after the mode set.
Screen CurrentScreen() {
  Screen s;
  const int columns = Pc().Read16(machine::bda::kColumns);
  if (columns > 0) {
    s.columns = columns;
    s.rows = Pc().Read8(machine::bda::kRowsMinusOne) + 1;
  }
  s.pageStart = Pc().Read16(machine::bda::kPageStart);
  return s;
}

void PutCell(const Screen& s, int row, int column, uint8_t character, uint8_t attribute) {
  if (row < 0 || row >= s.rows || column < 0 || column >= s.columns)
    return;
  const uint32_t at =
      kTextMemory + s.pageStart + static_cast<uint32_t>(row * s.columns + column) * 2;
  Pc().Write8(at, character);
  Pc().Write8(at + 1, attribute);
}

void PutText(const Screen& s, int row, int column, std::string_view text, uint8_t attribute) {
  for (const char c : text)
    PutCell(s, row, column++, static_cast<uint8_t>(c), attribute);
}

void PutCentred(const Screen& s, int row, std::string_view text, uint8_t attribute) {
  const int width = static_cast<int>(text.size());
  PutText(s, row, width < s.columns ? (s.columns - width) / 2 : 0, text, attribute);
}

// Everything above the two console rows at the bottom, which take the key reports.
void DrawPage(const Screen& s, const TextSetup& setup) {
  const int pageRows = s.rows - 2;
  for (int row = 0; row < pageRows; ++row) {
    for (int column = 0; column < s.columns; ++column) {
      PutCell(s, row, column, ' ', row == 0 ? kTitle : kPage);
    }
  }
  PutCentred(s, 0, "ZENTiL text modes", kTitle);
  PutCentred(s, 1,
             std::to_string(s.columns) + " x " + std::to_string(s.rows) + " text, " + setup.detail,
             kPage);

  // The sixteen colours as foregrounds on black, two full blocks each.
  const int swatchColumn = (s.columns - 32) / 2;
  for (int colour = 0; colour < 16; ++colour) {
    PutCell(s, 2, swatchColumn + colour * 2, 0xDB, static_cast<uint8_t>(colour));
    PutCell(s, 2, swatchColumn + colour * 2 + 1, 0xDB, static_cast<uint8_t>(colour));
  }

  // All 256 characters of the font, sixteen to a row.
  const int tableColumn = (s.columns - 31) / 2;
  for (int code = 0; code < 256; ++code) {
    PutCell(s, 4 + code / 16, tableColumn + (code % 16) * 2, static_cast<uint8_t>(code), kGlyphs);
  }
  PutCentred(s, pageRows - 1, "Space: next set-up  B: bell  Esc: end", kPage);
}

void ClearConsoleRows(const Screen& s) {
  for (int row = s.rows - 2; row < s.rows; ++row) {
    for (int column = 0; column < s.columns; ++column)
      PutCell(s, row, column, ' ', kConsole);
  }
}

// Console output goes where the BIOS cursor is: the last row, scrolling up into the one above.
void CursorToLastRow(const Screen& s) {
  Video(0x0200, 0x0000, 0, Word(static_cast<uint8_t>(s.rows - 1), 0));
}

void Print(std::string_view text) {
  for (const char c : text) {
    Regs r;
    r.ax = 0x0200;
    r.set_dl(static_cast<uint8_t>(c));
    Pc().Int(0x21, r);
  }
}

// Waits for the start of the next vertical retrace by the input status register's retrace bit,
// first letting a retrace in progress end. The polls are bounded (each costs about a
// microsecond), so the demonstration keeps going, if slowly, where no display adapter answers.
void WaitForRetrace() {
  constexpr int kMaxPolls = 100'000;
  constexpr uint16_t kInputStatus1 = 0x3DA;
  constexpr uint8_t kRetrace = 0x08;
  for (int i = 0; i < kMaxPolls && (Pc().In8(kInputStatus1) & kRetrace) != 0; ++i) {
  }
  for (int i = 0; i < kMaxPolls && (Pc().In8(kInputStatus1) & kRetrace) == 0; ++i) {
  }
}

// The next key from the BIOS, or 0 when none waits: scan code high, character low.
uint16_t PollKey() {
  Regs r;
  r.ax = 0x0100;
  r.zero = true;  // "no key" unless the keyboard service says otherwise
  Pc().Int(0x16, r);
  if (r.zero)
    return 0;
  r.ax = 0x0000;
  Pc().Int(0x16, r);
  return r.ax;
}

std::string KeyReport(uint16_t key) {
  char text[32];
  const auto character = static_cast<uint8_t>(key);
  if (character >= 0x20 && character < 0x7F) {
    std::snprintf(text, sizeof text, "Key %04Xh '%c'\r\n", key, character);
  } else {
    std::snprintf(text, sizeof text, "Key %04Xh\r\n", key);
  }
  return text;
}

}  // namespace

void RunDemo() {
  size_t current = 0;
  Apply(kSetups[current]);
  Screen screen = CurrentScreen();
  DrawPage(screen, kSetups[current]);
  ClearConsoleRows(screen);
  CursorToLastRow(screen);

  for (;;) {
    WaitForRetrace();
    const uint16_t key = PollKey();
    if (key == 0)
      continue;
    const auto character = static_cast<uint8_t>(key);
    if (character == kEsc)
      break;
    if (character == kSpace) {
      current = (current + 1) % kSetups.size();
      Apply(kSetups[current]);
      screen = CurrentScreen();
      ClearConsoleRows(screen);
      CursorToLastRow(screen);
    }
    Print(KeyReport(key));
    if (character == 'b' || character == 'B')
      Print("\a");  // the BIOS teletype rings the bell on the speaker
    // The report scrolled the whole screen up a row; the page is drawn again above it.
    DrawPage(screen, kSetups[current]);
  }

  // Leave the screen as DOS expects it: 80 × 25 with the ROM font and the cursor.
  Video(0x1202, 0x0030);
  Video(0x0003);
  Print("ZENTiL text mode demonstration ended.\r\n");
  Regs r;
  r.ax = 0x4C00;
  Pc().Int(0x21, r);
}

}  // namespace zentil
