#include "viewer/ansi.h"

#include <algorithm>

#include "shell/settings.h"
#include "viewer/renderer.h"
#include "viewer/view_record.h"

namespace zentil {

int32_t savedColumn = 0;
int32_t savedRow = 0;
AnsiParser ansiParser;

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kTab = 9;
constexpr int32_t kTabStop = 8;
constexpr uint16_t kLineEraseBytes = 160;
constexpr uint16_t kBlockLineEraseBytes = 1280;

// n = 0 means 1.
uint8_t MoveCount(uint8_t n) {
  return n == 0 ? 1 : n;
}

// The low 8 bits of the first parameter, as the relative moves count.
uint8_t CountOf(const ControlSequence& s) {
  return static_cast<uint8_t>(s.params[0]);
}

void BoldRule(Rendition& r) {
  if (r.foreground < 8 && r.boldOn == 1)
    r.foreground = static_cast<uint8_t>(r.foreground + 8);
}

void BlinkRule(Rendition& r) {
  if (r.background < 8 && r.blinkOn == 1)
    r.background = static_cast<uint8_t>(r.background + 8);
}

// SGR - ECMA-48 8.3.117, applied to the cursor's colours and the two flags in Settings.
void SGR(const ControlSequence& s) {
  CursorState& c = View.cursor;
  const Rendition r =
      SelectGraphicRendition({c.foreground, c.background, Settings.boldOn, Settings.blinkOn}, s);
  c.foreground = r.foreground;
  c.background = r.background;
  Settings.boldOn = r.boldOn;
  Settings.blinkOn = r.blinkOn;
}

// Carries out the sequence that `final` ends. Finals are compared case-sensitively; any other
// final is consumed and ignored.
void DispatchControlSequence(uint8_t final) {
  const ControlSequence& s = ansiParser.sequence;
  switch (final) {
    case 'm':  // SGR - ECMA-48 8.3.117
      SGR(s);
      break;
    case 'A':  // CUU - ECMA-48 8.3.22
      CursorUp(CountOf(s));
      break;
    case 'B':  // CUD - ECMA-48 8.3.19
      CursorDown(CountOf(s));
      break;
    case 'C':  // CUF - ECMA-48 8.3.20
      CursorForward(CountOf(s));
      break;
    case 'D':  // CUB - ECMA-48 8.3.18
      CursorBackward(CountOf(s));
      break;
    case 'J':  // ED - ECMA-48 8.3.39; 0, 1 and 2 act alike
      EraseInDisplay();
      break;
    case 'K':  // EL - ECMA-48 8.3.41; the parameter is ignored
      EraseInLine();
      break;
    case 's':  // save cursor position (SCOSC)
      SaveCursor();
      break;
    case 'u':  // restore cursor position (SCORC)
      RestoreCursor();
      break;
    case 'H':  // CUP - ECMA-48 8.3.21
    case 'f':  // HVP - ECMA-48 8.3.63, the same here
      CursorPosition(s);
      break;
    default:
      break;
  }
}

void GroundByte(uint8_t b) {
  CursorState& c = View.cursor;
  switch (b) {
    case kEsc:
      ansiParser.state = AnsiState::kEscape;
      break;
    case kCarriageReturn:  // a carriage return alone never changes the row
      c.column = 0;
      break;
    case kLineFeed:  // a line feed also returns to column 0
      c.column = 0;
      AdvanceLines(1);
      ZeroRowStart();
      break;
    case kTab:
      c.column = std::min((c.column / kTabStop + 1) * kTabStop, kCursorLimit);
      break;
    default:  // every other byte, control codes included, is shown as its glyph
      PlaceCell(b);
      break;
  }
}

void EscapeByte(uint8_t b) {
  if (b == '[') {
    ansiParser.sequence = ControlSequence{};
    ansiParser.state = AnsiState::kControlSequence;
    return;
  }
  ansiParser.state = AnsiState::kGround;
  if (View.canvas.layout == CanvasLayout::pixelLayout && (b == kCarriageReturn || b == kLineFeed)) {
    View.cursor.column = 0;
    AdvanceLines(1);
    return;
  }
  // Otherwise the ESC is dropped and the byte shown, even a control code such as 13, 10 or 26.
  PlaceCell(b);
}

void SequenceByte(uint8_t b) {
  ControlSequence& s = ansiParser.sequence;
  if (b >= '0' && b <= '9') {
    if (!s.overflow) {
      int16_t& p = s.params[s.count - 1u];
      p = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(p) * 10u + (b - '0')));
    }
    return;
  }
  if (b == ';') {
    if (s.count < s.params.size())
      ++s.count;
    else
      s.overflow = true;
    return;
  }
  ansiParser.state = AnsiState::kGround;
  DispatchControlSequence(b);
}

}  // namespace

void ParseByte(uint8_t b) {
  switch (ansiParser.state) {
    case AnsiState::kGround:
      GroundByte(b);
      break;
    case AnsiState::kEscape:
      EscapeByte(b);
      break;
    case AnsiState::kControlSequence:
      SequenceByte(b);
      break;
  }
}

void InterpretByte(uint8_t ch) {
  GroundByte(ch);
  while (ansiParser.state != AnsiState::kGround) {
    uint8_t b = 0;
    if (!TakeByte(View.reader, b)) {
      ansiParser.state = AnsiState::kGround;
      return;
    }
    ParseByte(b);
  }
}

Rendition SelectGraphicRendition(Rendition r, const ControlSequence& sequence) {
  for (uint8_t i = 0; i < sequence.count; ++i) {
    const int p = sequence.params[i];
    if (p >= 30 && p <= 37) {
      r.foreground = static_cast<uint8_t>(AnsiToPcColour[p - 30] + (r.boldOn == 1 ? 8 : 0));
    } else if (p >= 40 && p <= 47) {
      r.background = static_cast<uint8_t>(AnsiToPcColour[p - 40] + (r.blinkOn == 1 ? 8 : 0));
    } else {
      switch (p) {
        case 0:
          r = Rendition{};
          break;
        case 1:
          r.boldOn = 1;
          BoldRule(r);
          break;
        case 4:  // underline shows as blue
          r.foreground = 1;
          BoldRule(r);
          BlinkRule(r);
          break;
        case 5:
          r.blinkOn = 1;
          BlinkRule(r);
          break;
        case 7:  // black on white, not an exchange of the current colours
          r.foreground = 0;
          r.background = 7;
          BoldRule(r);
          BlinkRule(r);
          break;
        case 8:
          r.foreground = 0;
          r.background = 0;
          BoldRule(r);
          BlinkRule(r);
          break;
        default:
          break;
      }
    }
  }
  return r;
}

void CursorUp(uint8_t n) {
  CursorState& c = View.cursor;
  c.row = std::max(c.row - MoveCount(n) * View.lineStep, 0);
}

void CursorDown(uint8_t n) {
  // There is no lower limit: the canvas grows. Each line passed over or landed on is zeroed.
  for (uint8_t i = 0; i < MoveCount(n); ++i) {
    AdvanceLines(1);
    ZeroRowStart();
  }
}

void CursorForward(uint8_t n) {
  // No right limit: the next cell placed wraps to the next line.
  CursorState& c = View.cursor;
  c.column = std::min(c.column + MoveCount(n), kCursorLimit);
}

void CursorBackward(uint8_t n) {
  CursorState& c = View.cursor;
  if (n == 255) {
    c.column = 0;
    return;
  }
  c.column = std::max(c.column - MoveCount(n), 0);
}

void CursorPosition(const ControlSequence& s) {
  const int32_t r = std::max<int32_t>(s.params[0], 1);
  const int32_t column = std::max<int32_t>(s.params[1], 1);
  CursorState& c = View.cursor;
  c.column = column - 1;
  c.row = (r - 1) * View.lineStep;
}

void SaveCursor() {
  savedColumn = View.cursor.column;
  savedRow = View.cursor.row;
}

void RestoreCursor() {
  View.cursor.column = savedColumn;
  View.cursor.row = savedRow;
}

void EraseInLine() {
  // The canvas only: the row buffer keeps what it holds and reaches the canvas at its next flush.
  const ViewRecord& v = View;
  ZeroCanvas(uint64_t(uint32_t(v.cursor.row)) * v.canvas.rowStride,
             v.canvas.layout == CanvasLayout::blockLayout ? kBlockLineEraseBytes : kLineEraseBytes);
}

void EraseInDisplay() {
  ViewRecord& v = View;
  v.cursor.column = 0;
  const uint32_t last = static_cast<uint32_t>(v.cursor.row) & 0xFFFF;
  for (uint32_t i = 0; i <= last; ++i) {
    // Rows from the first one past everything written are zero already, and so are all below it.
    if (uint64_t{i} * v.canvas.rowStride >= v.dirtyEnd)
      break;
    v.cursor.row = static_cast<int32_t>(i);
    EraseInLine();
  }
  v.cursor.row = 0;
}

}  // namespace zentil
