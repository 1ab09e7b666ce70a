#include "viewer/ansi.h"

#include <algorithm>

#include "platform/text_colours.h"
#include "state/settings.h"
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
// The private mode by which today's drawing programs turn iCE colours on and off.
constexpr uint16_t kIceColourMode = 33;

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

// A colour component as a parameter holds it: 16 bits, a value past 255 taken as 255.
int Component(const ControlSequence& s, uint32_t at) {
  if (at >= s.count)
    return 0;
  return std::min<int>(static_cast<uint16_t>(s.params[at]), 255);
}

// The extended colour of SGR 38 or 48 at parameter `at`: 38;2;r;g;b or 38;5;n. Sets `colour`
// and returns the parameters it took after the 38 or 48 (0 when it is neither form).
uint32_t ExtendedColour(const ControlSequence& s, uint32_t at, uint8_t& colour) {
  if (at + 1 >= s.count)
    return 0;
  switch (s.params[at + 1]) {
    case 2:
      colour =
          NearestTextColour({Component(s, at + 2), Component(s, at + 3), Component(s, at + 4)});
      return std::min<uint32_t>(4, s.count - 1 - at);
    case 5: {
      const Rgb24 c = TerminalColour256(static_cast<uint8_t>(Component(s, at + 2)));
      colour = NearestTextColour(c);
      return std::min<uint32_t>(2, s.count - 1 - at);
    }
    default:
      return 0;
  }
}

// SGR's effect on the colours and the two flags, parameter by parameter.
inline Rendition Rendered(Rendition r, const ControlSequence& sequence, AnsiReading reading) {
  for (uint32_t i = 0; i < sequence.count; ++i) {
    const int p = sequence.params[i];
    if ((p == 38 || p == 48) && reading == AnsiReading::kModern) {
      // A colour of its own, not one of the 16 set by number, so the bold and blink rules do
      // not brighten it.
      uint8_t colour = 0;
      if (const uint32_t taken = ExtendedColour(sequence, i, colour); taken > 0) {
        (p == 38 ? r.foreground : r.background) = colour;
        i += taken;
        continue;
      }
    }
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

// SGR - ECMA-48 8.3.117, applied to the cursor's colours and the two flags in Settings.
void SGR(const ControlSequence& s) {
  CursorState& c = View.cursor;
  const Rendition r = SelectGraphicRendition(
      {c.foreground, c.background, Settings.boldOn, Settings.blinkOn}, s, artReading.ansi);
  c.foreground = r.foreground;
  c.background = r.background;
  Settings.boldOn = r.boldOn;
  Settings.blinkOn = r.blinkOn;
}

void TrueColour(const ControlSequence& s) {
  if (s.count < 4 || (s.params[0] != 0 && s.params[0] != 1))
    return;
  const uint8_t colour = NearestTextColour({Component(s, 1), Component(s, 2), Component(s, 3)});
  (s.params[0] == 1 ? View.cursor.foreground : View.cursor.background) = colour;
}

// Carries out the sequence that `final` ends. Finals are compared case-sensitively; any other
// final is consumed and ignored.
void DispatchControlSequence(uint8_t final) {
  const ControlSequence& s = ansiParser.sequence;
  if (final == 'm') [[likely]] {  // SGR - ECMA-48 8.3.117: most sequences of drawn art
    SGR(s);
    return;
  }
  switch (final) {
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
    case 't':  // 24-bit colour as PabloDraw writes it: 0;r;g;b the background, 1;r;g;b the
               // foreground; the classic reading ignores the final as any other
      if (artReading.ansi == AnsiReading::kModern)
        TrueColour(s);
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

// The reader as the escape parser takes bytes from it: the buffer's index is kept in a register
// and given back when the sequence is done. Nothing else reads the file meanwhile.
class SequenceBytes {
 public:
  explicit SequenceBytes(FileReader& reader)
      : reader_(reader), index_(reader.index), available_(reader.available) {}
  ~SequenceBytes() { reader_.index = index_; }
  SequenceBytes(const SequenceBytes&) = delete;
  SequenceBytes& operator=(const SequenceBytes&) = delete;

  bool Take(uint8_t& b) {
    if (index_ < available_) [[likely]] {
      b = reader_.buffer[index_++];
      return true;
    }
    reader_.index = index_;
    const int next = TakeByteFromNextBlock(reader_);
    index_ = reader_.index;
    available_ = reader_.available;
    if (next < 0)
      return false;
    b = static_cast<uint8_t>(next);
    return true;
  }

 private:
  FileReader& reader_;
  uint32_t index_;
  uint32_t available_;
};

// A private sequence, ESC "[?" (DEC private modes), read the modern way: parameter bytes
// (30h-3Fh) and intermediate bytes (20h-2Fh) up to the final byte (40h-7Eh), nothing shown.
// Mode 33 set ("h") or reset ("l") turns iCE colours on or off for the piece, as the SAUCE flag
// does; every other mode is read and ignored. Any other byte (a control code, DEL, a byte above
// 7Fh) cuts the sequence off there and is dropped with it. False when the file ends first.
bool PrivateSequenceRun(SequenceBytes& in) {
  ansiParser.state = AnsiState::kGround;
  std::array<uint16_t, kModernParameters> modes{};
  uint32_t count = 1;
  for (;;) {
    uint8_t b = 0;
    if (!in.Take(b))
      return false;
    if (b >= '0' && b <= '9') {
      modes[count - 1] = static_cast<uint16_t>(modes[count - 1] * 10u + (b - '0'));
    } else if (b == ';') {
      count = std::min<uint32_t>(count + 1, kModernParameters);
    } else if (b >= 0x40 && b <= 0x7E) {
      if (b == 'h' || b == 'l') {
        for (uint32_t i = 0; i < count; ++i) {
          if (modes[i] == kIceColourMode)
            View.canvas.iceFlag = b == 'h' ? 1 : 0;
        }
      }
      return true;
    } else if (b < 0x20 || b > 0x7E) {
      return true;
    }
  }
}

// The control sequence from its first byte after "[" to its final byte: digits build the
// current parameter (16 bits, wrapping), ";" opens the next of the 10 slots, any other byte is
// the final. The modern reading keeps 32 slots and reads a "?" there as the start of a private
// sequence. False when the file ends first.
bool ControlSequenceRun(SequenceBytes& in, uint8_t b) {
  ControlSequence& s = ansiParser.sequence;
  const bool modern = artReading.ansi == AnsiReading::kModern;
  if (modern && b == '?')
    return PrivateSequenceRun(in);
  const uint8_t slots = modern ? kModernParameters : kClassicParameters;
  for (;;) {
    uint16_t value = 0;
    while (b >= '0' && b <= '9') {
      value = static_cast<uint16_t>(value * 10u + (b - '0'));
      if (!in.Take(b))
        return false;
    }
    if (!s.overflow)
      s.params[s.count - 1u] = static_cast<int16_t>(value);
    if (b != ';') {
      ansiParser.state = AnsiState::kGround;
      DispatchControlSequence(b);
      return true;
    }
    if (s.count < slots)
      ++s.count;
    else
      s.overflow = true;  // further parameters are ignored
    if (!in.Take(b))
      return false;
  }
}

}  // namespace

void InterpretControlByte(uint8_t ch) {
  GroundByte(ch);
  if (ansiParser.state == AnsiState::kGround)
    return;
  SequenceBytes in(View.reader);
  while (ansiParser.state != AnsiState::kGround) {
    uint8_t b = 0;
    bool more = in.Take(b);
    if (more && ansiParser.state == AnsiState::kEscape)
      EscapeByte(b);
    else if (more)
      more = ControlSequenceRun(in, b);
    if (!more) {
      // The file ended inside the sequence: what there is of it is dropped.
      ansiParser.state = AnsiState::kGround;
      return;
    }
  }
}

void InterpretShownRun() {
  ViewRecord& v = View;
  if (v.canvas.layout != CanvasLayout::textLayout || v.cursor.row != v.rowBuffer.bufferedRow)
    return;
  FileReader& reader = v.reader;
  // A byte at this index or later is the file's last, or lies past it.
  const int32_t last = reader.fileSize - reader.bufferStart - 1;
  const uint32_t end = std::min(reader.available, static_cast<uint32_t>(std::max(last, 0)));
  // The cell at the last column wraps the line: the ordinary way takes it.
  const int32_t lastColumn = v.canvas.width - 1;
  const auto attribute = static_cast<uint8_t>(v.cursor.foreground + 16 * v.cursor.background);
  const uint8_t* bytes = reader.buffer.data();
  uint8_t* row = v.rowBuffer.bytes.data();
  uint32_t i = reader.index;
  int32_t column = v.cursor.column;
  constexpr uint32_t kNotShown = kControlBytes | (1u << 26);
  while (i < end && column < lastColumn) {
    const uint8_t b = bytes[i];
    if (b < 32 && ((kNotShown >> b) & 1) != 0)
      break;
    row[2 * column] = b;
    row[2 * column + 1] = attribute;
    ++column;
    ++i;
  }
  reader.index = i;
  v.cursor.column = column;
}

Rendition SelectGraphicRendition(Rendition r, const ControlSequence& sequence,
                                 AnsiReading reading) {
  return Rendered(r, sequence, reading);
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
