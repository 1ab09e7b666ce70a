#include "modem/terminal.h"

#include <algorithm>
#include <array>

#include "platform/bios_data.h"
#include "platform/blink.h"
#include "platform/text_colours.h"
#include "platform/vga.h"
#include "platform/video_memory.h"

namespace zentil {

namespace {

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kNormalAttribute = 7;
constexpr uint8_t kTextPalette = 2;
constexpr uint8_t kGreyPalette = 1;

// The largest screen the terminal addresses: rows 0 to R of 80 cells, R at most 50 rows.
constexpr uint32_t kMaxTextBytes = 51 * 80 * 2;

// ANSI colour number 1..7 of the SGR colour codes 31..37 and 41..47 (red, green, yellow, blue,
// magenta, cyan, white) to the PC colour number of attributes.
constexpr std::array<uint8_t, 8> kAnsiToPcColour{0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kForeground = 0x0F;
constexpr uint8_t kBackground = 0x70;
constexpr uint8_t kBlink = 0x80;

uint8_t WithForeground(uint8_t attribute, uint8_t foreground) {
  return static_cast<uint8_t>((attribute & ~kForeground) | (foreground & kForeground));
}
uint8_t WithBackground(uint8_t attribute, uint8_t background) {
  return static_cast<uint8_t>((attribute & ~kBackground) | ((background & 7) << 4));
}

// --- Printing -----------------------------------------------------------------------------------

// The character at the cursor in the current attribute; the cursor moves one column on. The
// timer handler moves a cursor past the last column to the next row afterwards.
void Print(uint8_t character) {
  ModemTerminal& t = modemTerminal;
  PutCell(t.column, t.row, character, t.attribute);
  t.column = static_cast<uint8_t>(t.column + 1);
}

// --- Control characters: each ends whatever sequence was being collected ----------------------

// BEL - ECMA-48 8.3.3: through the BIOS teletype, which sounds the speaker.
void BEL() {
  WriteTeletype(7, 0);
}

// BS - ECMA-48 8.3.5: back one column, erasing nothing.
void BS() {
  ModemTerminal& t = modemTerminal;
  if (t.column > 0)
    t.column = static_cast<uint8_t>(t.column - 1);
}

// HT - ECMA-48 8.3.60: no tab stops; nine cells from the cursor are blanked and the cursor ends
// nine columns on, or on the last column when the row ends first.
void HT() {
  ModemTerminal& t = modemTerminal;
  const uint16_t last = LastColumnIndex();
  const int end = t.column + 8;
  for (int step = t.column; step <= end; ++step) {
    PutCell(t.column, t.row, kBlank, t.attribute);
    if (t.column >= last)
      break;
    t.column = static_cast<uint8_t>(t.column + 1);
  }
}

// LF - ECMA-48 8.3.74: down one row, the column kept. The timer handler scrolls when the cursor
// goes below row R.
void LF() {
  ModemTerminal& t = modemTerminal;
  t.row = static_cast<uint8_t>(t.row + 1);
}

// CR - ECMA-48 8.3.15.
void CR() {
  modemTerminal.column = 0;
}

// SUB, the end-of-file character: the replay ends here, and what follows (a SAUCE record) is not
// shown.
void SUB() {
  modemTerminal.endOfPlayback = 1;
}

void ParseParameters();

// The private mode by which today's drawing programs turn iCE colours on and off.
constexpr uint16_t kIceColourMode = 33;

// --- The states ---------------------------------------------------------------------------------

bool IsParameterChar(uint8_t ch) {
  return (ch >= '0' && ch <= '9') || ch == ';';
}

bool IsCommandLetter(uint8_t ch) {
  switch (ch) {
    case 't':  // 24-bit colour, in the modern reading only
      return modemTerminal.modernReading != 0;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'f':
    case 'J':
    case 'K':
    case 'm':
    case 'h':
    case 'l':
    case 's':
    case 'u':
      return true;
    default:
      return false;
  }
}

// A digit or semicolon of the sequence. Two places of the buffer are kept for the command letter
// and the NUL, so that a sequence too long for the buffer still ends with its command; the
// characters that do not fit are dropped.
void CollectParameterChar(uint8_t ch) {
  ModemTerminal& t = modemTerminal;
  if (t.sequenceText == nullptr || t.sequenceLength + 2 >= kSequenceBufferBytes)
    return;
  (*t.sequenceText)[t.sequenceLength] = static_cast<char>(ch);
  t.sequenceLength = static_cast<uint16_t>(t.sequenceLength + 1);
}

// The command letter ends the sequence, which is carried out.
void DispatchSequence(uint8_t ch) {
  ModemTerminal& t = modemTerminal;
  t.escapeState = EscapeState::kGround;
  if (t.sequenceText == nullptr)
    return;
  SequenceBuffer& text = *t.sequenceText;
  text[t.sequenceLength] = static_cast<char>(ch);
  t.sequenceLength = static_cast<uint16_t>(t.sequenceLength + 1);
  text[t.sequenceLength] = '\0';
  TerminalExecuteSequence();
}

void OnGround(uint8_t ch) {
  Print(ch);
}

void OnEscape(uint8_t ch) {
  ModemTerminal& t = modemTerminal;
  if (ch == '[') {
    // CSI - ECMA-48 8.3.16: a control sequence begins.
    t.escapeState = EscapeState::kSequence;
    return;
  }
  // Any other character after ESC is shown, and ESC itself is lost.
  t.escapeState = EscapeState::kGround;
  Print(ch);
}

void OnSequence(uint8_t ch) {
  ModemTerminal& t = modemTerminal;
  if (ch == '?' && t.sequenceLength == 0 && t.modernReading != 0) {
    t.escapeState = EscapeState::kPrivate;
    return;
  }
  if (IsParameterChar(ch)) {
    CollectParameterChar(ch);
  } else if (IsCommandLetter(ch)) {
    DispatchSequence(ch);
  } else {
    // Not a sequence the terminal knows: shown from this character on, the digits collected so
    // far dropped.
    t.escapeState = EscapeState::kGround;
    Print(ch);
  }
}

// A private sequence (DEC private modes): digits and semicolons kept, the other parameter and
// intermediate bytes (20h-3Fh) passed over, the final byte (40h-7Eh) ends it. Mode 33 set or
// reset turns iCE colours on or off; every other mode is ignored. A byte above 7Eh cuts the
// sequence off and is dropped with it.
void OnPrivate(uint8_t ch) {
  ModemTerminal& t = modemTerminal;
  if (IsParameterChar(ch)) {
    CollectParameterChar(ch);
    return;
  }
  if (ch >= 0x20 && ch <= 0x3F)
    return;
  t.escapeState = EscapeState::kGround;
  if ((ch == 'h' || ch == 'l') && t.sequenceText != nullptr && t.numberText != nullptr) {
    ParseParameters();
    for (uint16_t i = 0; i < t.parameterCount; ++i) {
      if (t.parameters[i] == kIceColourMode) {
        SetAttributeBit7(ch == 'h' ? AttributeBit7::kBrightBackground : AttributeBit7::kBlink);
      }
    }
  }
}

// --- The parameters -----------------------------------------------------------------------------

// The value of the collected digits, 0 for none; a value beyond 16 bits saturates.
uint16_t NumberValue(const SequenceBuffer& digits, uint16_t length) {
  uint32_t value = 0;
  for (uint16_t i = 0; i < length; ++i) {
    value =
        std::min<uint32_t>(value * 10 + static_cast<uint32_t>(digits[i] - '0'), kMaxParameterValue);
  }
  return static_cast<uint16_t>(value);
}

// Splits `sequenceText` into up to 16 numeric parameters.
void ParseParameters() {
  ModemTerminal& t = modemTerminal;
  const SequenceBuffer& text = *t.sequenceText;
  SequenceBuffer& digits = *t.numberText;
  t.parameters.fill(0);
  t.parameterCount = 0;
  uint16_t at = 0;
  for (;;) {
    t.numberLength = 0;
    while (at < t.sequenceLength && text[at] >= '0' && text[at] <= '9') {
      // Never more digits than the sequence holds, so they always fit; the test keeps the
      // buffer safe all the same.
      if (t.numberLength + 1 < kSequenceBufferBytes) {
        digits[t.numberLength] = text[at];
        t.numberLength = static_cast<uint16_t>(t.numberLength + 1);
      }
      ++at;
    }
    digits[t.numberLength] = '\0';
    t.parameters[t.parameterCount] = NumberValue(digits, t.numberLength);
    t.parameterCount = static_cast<uint16_t>(t.parameterCount + 1);
    if (at >= t.sequenceLength || text[at] != ';' || t.parameterCount >= kMaxParameters)
      return;
    ++at;
  }
}

// The sequence is its command letter alone.
bool Bare() {
  return modemTerminal.sequenceLength == 1;
}
// P: the last parameter stored.
int LastParameter() {
  const ModemTerminal& t = modemTerminal;
  return t.parameters[t.parameterCount - 1];
}

// --- The control sequences ----------------------------------------------------------------------

// CUP - ECMA-48 8.3.21 (and HVP - ECMA-48 8.3.63, the same here). A cursor on the row below the
// screen first brings that row into view. A row beyond R or a column beyond the screen's width
// stands for the current one; both count from 1, with 0 taken as 1.
void CUP() {
  ModemTerminal& t = modemTerminal;
  const uint16_t rows = ScreenRowCount();
  if (t.row == rows) {
    WaitVerticalRetrace();
    TextScrollUp();
    t.row = static_cast<uint8_t>(t.row - 1);
    t.column = 0;
  }
  int row = t.parameters[0];
  int column = t.parameters[1];
  if (row > rows)
    row = t.row;
  if (column > LastColumnIndex() + 1)
    column = t.column;
  if (row > 0)
    --row;
  if (column > 0)
    --column;
  t.row = static_cast<uint8_t>(row);
  t.column = static_cast<uint8_t>(column);
}

// CUU - ECMA-48 8.3.22: up, stopping at row 0.
void CUU() {
  ModemTerminal& t = modemTerminal;
  if (Bare()) {
    if (t.row > 0)
      t.row = static_cast<uint8_t>(t.row - 1);
    return;
  }
  t.row = static_cast<uint8_t>(std::max(t.row - LastParameter(), 0));
}

// CUD - ECMA-48 8.3.19: down, stopping at row R.
void CUD() {
  ModemTerminal& t = modemTerminal;
  const int rows = ScreenRowCount();
  if (Bare()) {
    if (t.row < rows)
      t.row = static_cast<uint8_t>(t.row + 1);
    return;
  }
  t.row = static_cast<uint8_t>(std::min(t.row + LastParameter(), rows));
}

// CUF - ECMA-48 8.3.20: right, stopping at the last column.
void CUF() {
  ModemTerminal& t = modemTerminal;
  const int last = LastColumnIndex();
  if (Bare()) {
    if (t.column < last)
      t.column = static_cast<uint8_t>(t.column + 1);
    return;
  }
  t.column = static_cast<uint8_t>(std::min(t.column + LastParameter(), last));
}

// CUB - ECMA-48 8.3.18: left, stopping at column 0.
void CUB() {
  ModemTerminal& t = modemTerminal;
  if (Bare()) {
    if (t.column > 0)
      t.column = static_cast<uint8_t>(t.column - 1);
    return;
  }
  t.column = static_cast<uint8_t>(std::max(t.column - LastParameter(), 0));
}

// SCOSC: save the cursor position (a PC terminal's private sequence, not in ECMA-48).
void SCOSC() {
  ModemTerminal& t = modemTerminal;
  t.savedColumn = t.column;
  t.savedRow = t.row;
}

// SCORC: restore the cursor position SCOSC saved, in this replay or an earlier one.
void SCORC() {
  ModemTerminal& t = modemTerminal;
  t.column = t.savedColumn;
  t.row = t.savedRow;
}

// ED - ECMA-48 8.3.39: whatever the parameter, the whole screen and the row below it, and the
// cursor home.
void ED() {
  ModemTerminal& t = modemTerminal;
  TextClear(t.attribute);
  t.column = 0;
  t.row = 0;
}

// EL - ECMA-48 8.3.41: whatever the parameter, from the cursor to the end of the row; the cursor
// stays.
void EL() {
  const ModemTerminal& t = modemTerminal;
  for (int column = t.column; column <= LastColumnIndex(); ++column)
    PutCell(static_cast<uint16_t>(column), t.row, kBlank, t.attribute);
}

// A colour of today's ANSI as the terminal's attribute shows it: the nearest of the 16, and in
// the Grey palette light grey, or black for black, as the numbered colours are there.
uint8_t TerminalColour(Rgb24 colour, uint8_t paletteMode) {
  const uint8_t nearest = NearestTextColour(colour);
  if (paletteMode == kGreyPalette)
    return nearest == 0 ? 0 : 7;
  return nearest;
}

// `attribute` with the foreground or the background set to a colour of 16: a bright background
// sets the blink bit, which shows it bright where iCE colours are on.
uint8_t WithColour(uint8_t attribute, bool foreground, uint8_t colour) {
  if (foreground)
    return WithForeground(attribute, colour);
  const uint8_t blink = colour >= 8 ? kBlink : 0;
  return static_cast<uint8_t>((WithBackground(attribute, colour) & ~kBlink) | blink);
}

// Parameter `i` as a colour component, 0 when there is none and 255 for any value above.
int Component(uint32_t i) {
  const ModemTerminal& t = modemTerminal;
  return i < t.parameterCount ? std::min<int>(t.parameters[i], 255) : 0;
}

// The modern reading of SGR 38 and 48 at parameter `at`: 38;2;r;g;b or 38;5;n, one colour.
// Returns the parameters taken after the 38 or 48, 0 when it is neither form.
uint16_t ExtendedColour(uint16_t at, TerminalRendition& r) {
  const ModemTerminal& t = modemTerminal;
  if (at + 1 >= t.parameterCount)
    return 0;
  const bool foreground = t.parameters[at] == 38;
  switch (t.parameters[at + 1]) {
    case 2:
      r.attribute =
          WithColour(r.attribute, foreground,
                     TerminalColour({Component(at + 2u), Component(at + 3u), Component(at + 4u)},
                                    t.terminalPaletteMode));
      return static_cast<uint16_t>(std::min(4, t.parameterCount - 1 - at));
    case 5:
      r.attribute =
          WithColour(r.attribute, foreground,
                     TerminalColour(TerminalColour256(static_cast<uint8_t>(Component(at + 2u))),
                                    t.terminalPaletteMode));
      return static_cast<uint16_t>(std::min(2, t.parameterCount - 1 - at));
    default:
      return 0;
  }
}

// SGR - ECMA-48 8.3.117: each parameter in turn; the Text palette keeps attribute 7.
void SGR() {
  ModemTerminal& t = modemTerminal;
  if (t.terminalPaletteMode == kTextPalette)
    return;
  TerminalRendition r{t.attribute, t.bold};
  for (uint16_t i = 0; i < t.parameterCount; ++i) {
    const uint16_t p = t.parameters[i];
    if ((p == 38 || p == 48) && t.modernReading != 0) {
      if (const uint16_t taken = ExtendedColour(i, r); taken > 0) {
        i = static_cast<uint16_t>(i + taken);
        continue;
      }
    }
    r = SelectGraphicRendition(r, p, t.terminalPaletteMode);
  }
  t.attribute = r.attribute;
  t.bold = r.bold;
}

// 24-bit colour as PabloDraw writes it (the modern reading): 0;r;g;b the background, 1;r;g;b
// the foreground.
void TrueColour() {
  ModemTerminal& t = modemTerminal;
  if (t.terminalPaletteMode == kTextPalette || t.parameterCount < 4 || t.parameters[0] > 1)
    return;
  t.attribute =
      WithColour(t.attribute, t.parameters[0] == 1,
                 TerminalColour({Component(1), Component(2), Component(3)}, t.terminalPaletteMode));
}

// SM - ECMA-48 8.3.125 and RM - ECMA-48 8.3.106, alike: the screen modes of a PC terminal.
// Modes 0 to 3 set the 40- or 80-column text mode of that number; 4 to 6 and 8 to 19 (graphics
// modes, which the terminal does not draw) clear the screen. Both home the cursor.
void SM() {
  ModemTerminal& t = modemTerminal;
  const uint16_t mode = t.parameters[0];
  if (mode <= 3) {
    SetVideoMode(static_cast<uint8_t>(mode));
    if (t.afterModeSet != nullptr)
      t.afterModeSet();
  } else if ((mode >= 4 && mode <= 6) || (mode >= 8 && mode <= 19)) {
    TextClear(t.attribute);
  } else {
    return;
  }
  t.column = 0;
  t.row = 0;
}

}  // namespace

// --- Text memory --------------------------------------------------------------------------------

uint16_t ScreenRowCount() {
  return static_cast<uint16_t>(GetRowsMinusOne() + 1);
}

uint16_t CellsPerRow() {
  const uint8_t mode = GetBiosVideoMode();
  return mode == 0 || mode == 1 ? 40 : 80;
}

void PutCell(uint16_t column, uint16_t row, uint8_t character, uint8_t attribute) {
  const uint32_t offset = 2 * (uint32_t{row} * CellsPerRow() + column);
  const std::array<uint8_t, 2> cell{character, attribute};
  CopyToText(offset, cell.data(), cell.size());
}

void TextScrollUp() {
  // Rows of the current width: in the 40-column modes a row is 40 cells, and moving 80-cell rows
  // there would skip a row of text at every scroll.
  static std::array<uint8_t, kMaxTextBytes> moved;
  const uint32_t rowBytes = 2u * CellsPerRow();
  const uint32_t rows = std::min<uint32_t>(ScreenRowCount(), kMaxTextBytes / rowBytes - 1);
  CopyFromText(rowBytes, moved.data(), rows * rowBytes);
  CopyToText(0, moved.data(), rows * rowBytes);
  std::fill_n(moved.begin(), rowBytes, uint8_t{0});
  CopyToText(rows * rowBytes, moved.data(), rowBytes);
}

void TextClear(uint8_t attribute) {
  static std::array<uint8_t, kMaxTextBytes> cells;
  const uint32_t rowBytes = 2u * CellsPerRow();
  const uint32_t bytes =
      std::min<uint32_t>((ScreenRowCount() + 1u) * rowBytes, kMaxTextBytes / rowBytes * rowBytes);
  for (uint32_t i = 0; i < bytes; i += 2) {
    cells[i] = 0;
    cells[i + 1] = attribute;
  }
  CopyToText(0, cells.data(), bytes);
}

// --- Graphic rendition --------------------------------------------------------------------------

TerminalRendition SelectGraphicRendition(TerminalRendition r, uint16_t parameter,
                                         uint8_t paletteMode) {
  const bool grey = paletteMode == kGreyPalette;
  const uint8_t foreground = r.attribute & kForeground;
  switch (parameter) {
    case 0:  // all attributes off
      return TerminalRendition{kNormalAttribute, 0};
    case 1:  // bold: the bright foreground
      r.attribute =
          WithForeground(r.attribute, grey ? (foreground == 0 ? 8 : 15) : (foreground | 8));
      r.bold = 1;
      return r;
    case 5:  // slowly blinking
      r.attribute = static_cast<uint8_t>(r.attribute | kBlink);
      return r;
    case 7:  // negative image: black on white
      r.attribute = static_cast<uint8_t>((r.attribute & kBlink) | 0x70);
      return r;
    case 8:  // concealed: black on black, or dark grey when bold would show it
      r.attribute = static_cast<uint8_t>((r.attribute & kBlink) | (r.bold ? 0x00 : 0x08));
      return r;
    case 30:
      r.attribute = WithForeground(r.attribute, r.bold ? 8 : 0);
      return r;
    case 40:
      r.attribute = WithBackground(r.attribute, 0);
      return r;
    default:
      break;
  }
  if (parameter >= 31 && parameter <= 37) {
    const uint8_t colour = grey ? 7 : kAnsiToPcColour[parameter - 30];
    r.attribute = WithForeground(r.attribute, static_cast<uint8_t>(colour | (r.bold ? 8 : 0)));
  } else if (parameter >= 41 && parameter <= 47) {
    r.attribute = WithBackground(r.attribute, grey ? 7 : kAnsiToPcColour[parameter - 40]);
  }
  return r;
}

// --- The terminal -------------------------------------------------------------------------------

void TerminalPutChar() {
  ModemTerminal& t = modemTerminal;
  const uint8_t ch = t.currentChar;
  // The control characters act in every state and end an unfinished sequence; ESC starts one.
  switch (ch) {
    case 7:
      BEL();
      break;
    case 8:
      BS();
      break;
    case 9:
      HT();
      break;
    case 10:
      LF();
      break;
    case 13:
      CR();
      break;
    case kEndOfFileChar:
      SUB();
      break;
    case 27:
      // ESC: in Ground a sequence may follow; inside one it is shown, and the sequence goes on.
      if (t.escapeState == EscapeState::kGround) {
        t.escapeState = EscapeState::kEscape;
        t.sequenceLength = 0;
      } else {
        Print(ch);
      }
      return;
    default:
      switch (t.escapeState) {
        case EscapeState::kGround:
          OnGround(ch);
          return;
        case EscapeState::kEscape:
          OnEscape(ch);
          return;
        case EscapeState::kSequence:
          OnSequence(ch);
          return;
        case EscapeState::kPrivate:
          OnPrivate(ch);
          return;
      }
      return;
  }
  t.escapeState = EscapeState::kGround;
}

void TerminalExecuteSequence() {
  ModemTerminal& t = modemTerminal;
  if (t.sequenceText == nullptr || t.numberText == nullptr || t.sequenceLength == 0)
    return;
  ParseParameters();
  switch ((*t.sequenceText)[t.sequenceLength - 1]) {
    case 'H':
    case 'f':
      CUP();
      break;
    case 'A':
      CUU();
      break;
    case 'B':
      CUD();
      break;
    case 'C':
      CUF();
      break;
    case 'D':
      CUB();
      break;
    case 's':
      SCOSC();
      break;
    case 'u':
      SCORC();
      break;
    case 'J':
      ED();
      break;
    case 'K':
      EL();
      break;
    case 'm':
      SGR();
      break;
    case 'h':
    case 'l':
      SM();
      break;
    case 't':
      TrueColour();
      break;
    default:
      break;
  }
}

void TerminalWrapCursor() {
  ModemTerminal& t = modemTerminal;
  if (t.column > LastColumnIndex()) {
    t.column = 0;
    t.row = static_cast<uint8_t>(t.row + 1);
  }
  if (t.row > ScreenRowCount()) {
    TextScrollUp();
    t.row = static_cast<uint8_t>(t.row - 1);
  }
}

void TerminalFeed(uint8_t character) {
  ModemTerminal& t = modemTerminal;
  t.currentChar = character;
  TerminalPutChar();
  if (t.endOfPlayback == 0)
    TerminalWrapCursor();
}

void ResetTerminal() {
  ModemTerminal& t = modemTerminal;
  t.column = 0;
  t.row = 0;
  t.attribute = kNormalAttribute;
  t.bold = 0;
  t.escapeState = EscapeState::kGround;
  t.sequenceLength = 0;
  t.numberLength = 0;
  t.parameters.fill(0);
  t.parameterCount = 0;
  t.endOfPlayback = 0;
  t.busy = 0;
  t.charsShown = 0;
}

}  // namespace zentil
