#include "viewer/ansi.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What one SGR parameter does, as masks, so that a sequence of them is applied without a branch
// for each kind of parameter (art changes colours with nearly every cell). Each of the four
// values is kept (mask FFh) or replaced (mask 0 and the new value); then the bold rule (a
// foreground below 8 gets 8 more while bold is on) and the blink rule (the same for the
// background while blink is on) apply where the parameter calls for them.
struct SgrEffect {
  uint8_t keepForeground = 0xFF;
  uint8_t foreground = 0;
  uint8_t keepBackground = 0xFF;
  uint8_t background = 0;
  uint8_t keepBold = 0xFF;
  uint8_t bold = 0;
  uint8_t keepBlink = 0xFF;
  uint8_t blink = 0;
  uint8_t boldRule = 0;   // 8: the bold rule applies
  uint8_t blinkRule = 0;  // 8: the blink rule applies
};

// Parameters 0..47; any other does nothing.
constexpr size_t kSgrParameters = 48;

constexpr std::array<SgrEffect, kSgrParameters + 1> MakeSgrEffects() {
  std::array<SgrEffect, kSgrParameters + 1> t{};
  t[0] = {0, 7, 0, 0, 0, 0, 0, 0, 0, 0};  // everything back to light grey on black
  t[1] = {0xFF, 0, 0xFF, 0, 0, 1, 0xFF, 0, 8, 0};
  t[4] = {0, 1, 0xFF, 0, 0xFF, 0, 0xFF, 0, 8, 8};  // underline shows as blue
  t[5] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 1, 0, 8};
  t[7] = {0, 0, 0, 7, 0xFF, 0, 0xFF, 0, 8, 8};  // black on white, not an exchange of the colours
  t[8] = {0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 8, 8};
  for (uint8_t k = 0; k < 8; ++k) {
    t[30 + k] = {0, AnsiToPcColour[k], 0xFF, 0, 0xFF, 0, 0xFF, 0, 8, 0};
    t[40 + k] = {0xFF, 0, 0, AnsiToPcColour[k], 0xFF, 0, 0xFF, 0, 0, 8};
  }
  return t;
}

constexpr std::array<SgrEffect, kSgrParameters + 1> kSgrEffects = MakeSgrEffects();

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
    const SgrEffect& e = kSgrEffects[std::min<size_t>(static_cast<uint16_t>(p), kSgrParameters)];
    r.foreground = static_cast<uint8_t>((r.foreground & e.keepForeground) | e.foreground);
    r.background = static_cast<uint8_t>((r.background & e.keepBackground) | e.background);
    r.boldOn = static_cast<uint8_t>((r.boldOn & e.keepBold) | e.bold);
    r.blinkOn = static_cast<uint8_t>((r.blinkOn & e.keepBlink) | e.blink);
    r.foreground =
        static_cast<uint8_t>(r.foreground + ((r.foreground < 8 && r.boldOn == 1) ? e.boldRule : 0));
    r.background = static_cast<uint8_t>(r.background +
                                        ((r.background < 8 && r.blinkOn == 1) ? e.blinkRule : 0));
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
void DispatchControlSequence(const ControlSequence& s, uint8_t final) {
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
      DispatchControlSequence(s, b);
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

// --- Control sequences read straight from the reader's buffer ---------------------------------

// Art repeats a few control sequences thousands of times ("ESC[37m", "ESC[0;1;34m", "ESC[8C"),
// so the parameters of each sequence met are kept, keyed by the sequence's bytes: a sequence seen
// before is carried out without its digits being read one by one.
struct KnownSequence {
  uint64_t low = 0;  // the bytes after "[", final byte included, zero beyond it
  uint64_t high = 0;
  uint32_t id = 0;  // which sequence the slot holds, for the renditions kept of it
  // A colour sequence that starts with 0 sets everything: its outcome is the same from every
  // rendition (a PackedRendition).
  uint32_t outcome = 0;
  int16_t first = 0;  // the first parameter, which the moves read
  uint8_t final = 0;  // 0: nothing kept here (a sequence that ends in a NUL is read each time)
  AnsiReading reading = AnsiReading::kClassic;  // the reading that read the parameters
  bool resets = false;
};

constexpr size_t kKnownSequences = 1024;
// The bytes, the final and the outcome of each sequence kept are looked up for every sequence
// met, so they are kept apart from the parameters (which only the sequences other than colours
// and moves forward read): the keys fit the first-level cache.
std::array<KnownSequence, kKnownSequences> knownSequences;
std::array<ControlSequence, kKnownSequences> knownParameters;
uint32_t lastSequenceId = 0;

// The parameters kept with `known`.
const ControlSequence& ParametersOf(const KnownSequence& known) {
  return knownParameters[static_cast<size_t>(&known - knownSequences.data())];
}

// And an SGR sequence's effect from each rendition it was met in: most of what a drawing does
// between its cells.
struct KnownRendition {
  uint32_t sequenceId = 0;  // 0: nothing kept here (a sequence's id also tells its reading)
  uint32_t from = 0;        // PackedRendition before and after
  uint32_t to = 0;
};

constexpr size_t kKnownRenditions = 8192;
std::array<KnownRendition, kKnownRenditions> knownRenditions;

uint32_t PackedRendition(uint8_t foreground, uint8_t background, uint8_t boldOn, uint8_t blinkOn) {
  return foreground | uint32_t{background} << 8 | uint32_t{boldOn} << 16 | uint32_t{blinkOn} << 24;
}

// The sequences kept are those whose bytes after "[" (parameters and final) number at most 15,
// read at once (as one vector of sixteen, or two words of eight).
constexpr uint32_t kKnownSequenceBytes = 16;

#if defined(__SSE2__)
// Sixteen bytes FFh and sixteen zeros: the sixteen from 16 - n on keep the first n bytes of a
// vector.
constexpr std::array<uint8_t, 32> kFirstOfSixteen = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
};
#else
constexpr uint64_t kBytes01 = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// Eight bytes as a word whose lowest byte is the first, whatever the host's byte order.
uint64_t Word(const uint8_t* bytes) {
  uint64_t w = 0;
  std::memcpy(&w, bytes, sizeof w);
  if constexpr (std::endian::native == std::endian::big)
    w = __builtin_bswap64(w);
  return w;
}

// Bit 7 of each byte of `w` set where the byte is not a parameter byte (a digit or ";"): the
// first such byte ends the sequence. Worked on all eight bytes at once, without a carry between
// them.
uint64_t NotParameterBytes(uint64_t w) {
  const uint64_t x = w ^ (0x30 * kBytes01);  // digits 00h-09h, ":" 0Ah, ";" 0Bh
  const uint64_t above = (((x & ~kHighBits) + (0x74 * kBytes01)) | x) & kHighBits;  // 0Ch and up
  const uint64_t y = x ^ (0x0A * kBytes01);
  const uint64_t colon = ~((((y & ~kHighBits) + (0x7F * kBytes01)) | y)) & kHighBits;
  return above | colon;
}

// Masks of the first n bytes of a word, n = 0..8.
constexpr std::array<uint64_t, 9> kFirstBytes = {
    0,
    0xFFu,
    0xFFFFu,
    0xFFFFFFu,
    0xFFFFFFFFu,
    0xFFFFFFFFFFu,
    0xFFFFFFFFFFFFu,
    0xFFFFFFFFFFFFFFu,
    0xFFFFFFFFFFFFFFFFu,
};
#endif

// Reads the parameters of the control sequence in bytes[0..] (after "["), as the byte-by-byte
// parser does in `reading`, up to its final byte, which it returns; `length` is where that byte
// is.
uint8_t ReadParameters(const uint8_t* bytes, uint32_t length, ControlSequence& s,
                       AnsiReading reading) {
  const uint8_t slots = reading == AnsiReading::kModern ? kModernParameters : kClassicParameters;
  s = ControlSequence{};
  uint32_t i = 0;
  for (;;) {
    uint16_t value = 0;
    while (i < length && bytes[i] >= '0' && bytes[i] <= '9') {
      value = static_cast<uint16_t>(value * 10u + (bytes[i] - '0'));
      ++i;
    }
    if (!s.overflow)
      s.params[s.count - 1u] = static_cast<int16_t>(value);
    if (i >= length)
      return bytes[length];
    // A ";": the next parameter.
    if (s.count < slots)
      ++s.count;
    else
      s.overflow = true;  // further parameters are ignored
    ++i;
  }
}

// Where the control sequence whose "[" is at `bracket` of the reader's buffer ends, and what it
// is: its parameter bytes number `length`, its final byte follows them.
struct SequenceSpot {
  enum class Kind : uint8_t {
    kKnown,       // `known` holds it
    kLong,        // in the buffer whole, but too long to be kept
    kIncomplete,  // its final byte is not in the buffer yet
  };
  Kind kind = Kind::kIncomplete;
  uint32_t length = 0;
  KnownSequence* known = nullptr;
};

// `available` and `reading` are the reader's and the piece's, as the caller holds them.
[[gnu::always_inline]] inline SequenceSpot LocateSequence(const FileReader& reader,
                                                          uint32_t bracket, uint32_t available,
                                                          AnsiReading reading) {
  const uint8_t* const body = reader.buffer.data() + bracket + 1;
  // Bytes of the buffer past `available` are left from before: a final byte found there is not
  // one of this file.
  const uint32_t end = available;
  SequenceSpot spot;
  // The modern reading's private sequences ("[?") are read the byte-by-byte way.
  if (reading == AnsiReading::kModern && bracket + 1 < end && body[0] == '?')
    return spot;
  if (bracket + 1 + kKnownSequenceBytes <= kReaderBufferBytes) {
    // The sequence's bytes, its final byte included, as two words (`high` zero when they fit
    // in one, as most do).
    uint64_t low = 0;
    uint64_t high = 0;
#if defined(__SSE2__)
    // All sixteen bytes at once: a parameter byte is a digit (its value less "0" is 9 or less,
    // unsigned) or ";".
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body));
    const __m128i digitValues = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(digitValues, _mm_set1_epi8(9)), digitValues);
    const __m128i parameters = _mm_or_si128(digits, _mm_cmpeq_epi8(v, _mm_set1_epi8(';')));
    const auto ends = ~static_cast<uint32_t>(_mm_movemask_epi8(parameters));
    spot.length = static_cast<uint32_t>(std::countr_zero(ends));
    if (spot.length < kKnownSequenceBytes) {
      const __m128i mask = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(kFirstOfSixteen.data() + 15 - spot.length));
      const __m128i bytes = _mm_and_si128(v, mask);
      low = static_cast<uint64_t>(_mm_cvtsi128_si64(bytes));
      high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
    }
#else
    const uint64_t w0 = Word(body);
    const uint64_t ends0 = NotParameterBytes(w0);
    if (ends0 != 0) [[likely]] {
      spot.length = static_cast<uint32_t>(std::countr_zero(ends0)) / 8;
      low = w0 & kFirstBytes[spot.length + 1];
    } else {
      const uint64_t w1 = Word(body + 8);
      const uint64_t ends1 = NotParameterBytes(w1);
      spot.length =
          ends1 != 0 ? 8 + static_cast<uint32_t>(std::countr_zero(ends1)) / 8 : kKnownSequenceBytes;
      low = w0;
      if (spot.length < kKnownSequenceBytes)
        high = w1 & kFirstBytes[spot.length + 1 - 8];
    }
#endif
    if (spot.length < kKnownSequenceBytes) {
      if (bracket + 1 + spot.length >= end)
        return spot;
      const size_t slot =
          ((low ^ std::rotl(high, 29)) * 0x9E3779B97F4A7C15u) >> 54 & (kKnownSequences - 1);
      KnownSequence& known = knownSequences[slot];
      if (known.final == 0 || known.low != low || known.high != high || known.reading != reading) {
        ControlSequence& sequence = knownParameters[slot];
        known.final = ReadParameters(body, spot.length, sequence, reading);
        known.first = sequence.params[0];
        known.low = low;
        known.high = high;
        known.reading = reading;
        known.resets = known.final == 'm' && sequence.params[0] == 0;
        if (known.resets) {
          const Rendition r = Rendered(Rendition{}, sequence, reading);
          known.outcome = PackedRendition(r.foreground, r.background, r.boldOn, r.blinkOn);
        }
        if (++lastSequenceId == 0) {
          // After four thousand million sequences met: no rendition kept may outlive its id.
          knownRenditions.fill(KnownRendition{});
          lastSequenceId = 1;
        }
        known.id = lastSequenceId;
      }
      spot.kind = SequenceSpot::Kind::kKnown;
      spot.known = &known;
      return spot;
    }
  }
  // Too long to be kept, or too near the end of the buffer to be read as words: byte by byte.
  spot.length = 0;
  while (bracket + 1 + spot.length < end &&
         ((body[spot.length] >= '0' && body[spot.length] <= '9') || body[spot.length] == ';')) {
    ++spot.length;
  }
  if (bracket + 1 + spot.length < end)
    spot.kind = SequenceSpot::Kind::kLong;
  return spot;
}

// The rendition after SGR sequence `known` from rendition `from` (both PackedRendition).
[[gnu::always_inline]] inline uint32_t RenditionAfter(const KnownSequence& known, uint32_t from) {
  if (known.resets)
    return known.outcome;
  const size_t slot = (known.id * 0x9E3779B1u ^ from * 0x85EBCA77u) >> 19 & (kKnownRenditions - 1);
  KnownRendition& kept = knownRenditions[slot];
  if (kept.sequenceId != known.id || kept.from != from) {
    const Rendition r =
        Rendered({static_cast<uint8_t>(from), static_cast<uint8_t>(from >> 8),
                  static_cast<uint8_t>(from >> 16), static_cast<uint8_t>(from >> 24)},
                 ParametersOf(known), known.reading);
    kept = {known.id, from, PackedRendition(r.foreground, r.background, r.boldOn, r.blinkOn)};
  }
  return kept.to;
}

// The control sequence after an ESC taken by the loop, when the whole of it, "[" to the final
// byte, lies in the reader's buffer: carried out as the byte-by-byte parser would. False, having
// taken nothing, when it does not lie there whole (or the byte after the ESC is not "["); the
// byte-by-byte parser then takes it.
bool BufferedControlSequence() {
  FileReader& reader = View.reader;
  const uint32_t i = reader.index;
  if (i >= reader.available || reader.buffer[i] != '[')
    return false;
  const SequenceSpot spot = LocateSequence(reader, i, reader.available, artReading.ansi);
  switch (spot.kind) {
    case SequenceSpot::Kind::kIncomplete:
      return false;
    case SequenceSpot::Kind::kLong: {
      ControlSequence& s = ansiParser.sequence;
      const uint8_t final = ReadParameters(&reader.buffer[i + 1], spot.length, s, artReading.ansi);
      reader.index = i + 2 + spot.length;
      DispatchControlSequence(s, final);
      return true;
    }
    case SequenceSpot::Kind::kKnown:
      break;
  }
  reader.index = i + 2 + spot.length;
  DispatchControlSequence(ParametersOf(*spot.known), spot.known->final);
  return true;
}

}  // namespace

void InterpretControlByte(uint8_t ch) {
  if (ch == kEsc && BufferedControlSequence()) [[likely]]
    return;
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

namespace {

// InterpretShownRun for one kind of layout: the text layout's cells are written here, the
// graphics layouts' by the renderer.
template <CanvasLayout kLayout>
void ShownRun() {
  ViewRecord& v = View;
  FileReader& reader = v.reader;
  CursorState& c = v.cursor;
  // A byte at this index or later is the file's last, or lies past it: the loop keeps it
  // pending. The bytes of a control sequence that starts before it may reach it.
  const int32_t last = reader.fileSize - reader.bufferStart - 1;
  const uint32_t end = std::min(reader.available, static_cast<uint32_t>(std::max(last, 0)));
  // The cell at the last column wraps the line: the ordinary way takes it.
  const int32_t lastColumn = v.canvas.width - 1;
  const uint8_t* bytes = reader.buffer.data();
  uint8_t* row = v.rowBuffer.bytes.data();
  // Nothing the run carries out reads the file or changes the reading.
  const uint32_t available = reader.available;
  const AnsiReading reading = artReading.ansi;
  constexpr uint32_t kNotShown = kControlBytes | (1u << 26);
  uint32_t i = reader.index;
  // The rendition and the column are kept here while the run lasts, and put back where the
  // actions read them before anything else is carried out, and at the end.
  uint32_t rendition =
      PackedRendition(c.foreground, c.background, Settings.boldOn, Settings.blinkOn);
  int32_t column = c.column;
  const auto putBack = [&] {
    c.foreground = static_cast<uint8_t>(rendition);
    c.background = static_cast<uint8_t>(rendition >> 8);
    Settings.boldOn = static_cast<uint8_t>(rendition >> 16);
    Settings.blinkOn = static_cast<uint8_t>(rendition >> 24);
    c.column = column;
  };
  const auto takeBack = [&] {
    rendition = PackedRendition(c.foreground, c.background, Settings.boldOn, Settings.blinkOn);
    column = c.column;
  };
  for (;;) {
    if (i >= end)
      break;
    uint8_t b = bytes[i];
    if (b >= 32 || ((kNotShown >> b) & 1) == 0) {
      // A cell at the last column wraps the line (the ordinary way); one on another row than
      // the buffered one takes that row up first.
      if (column >= lastColumn)
        break;
      if (c.row != v.rowBuffer.bufferedRow) {
        putBack();
        ChangeBufferedRow();
        continue;
      }
      // The cells up to the next byte that is not shown, the last column or the run's end.
      const uint32_t stop =
          i + std::min<uint32_t>(end - i, static_cast<uint32_t>(lastColumn - column));
      const auto attribute = static_cast<uint8_t>(rendition + 16 * (rendition >> 8));
      if constexpr (kLayout == CanvasLayout::textLayout) {
        for (;;) {
          row[2 * column] = b;
          row[2 * column + 1] = attribute;
          ++column;
          if (++i == stop)
            break;
          b = bytes[i];
          if (b < 32 && ((kNotShown >> b) & 1) != 0)
            break;
        }
      } else {
        uint32_t count = 1;
        while (i + count < stop &&
               (bytes[i + count] >= 32 || ((kNotShown >> bytes[i + count]) & 1) == 0))
          ++count;
        c.column = column;
        c.foreground = static_cast<uint8_t>(rendition);
        c.background = static_cast<uint8_t>(rendition >> 8);
        PlaceGraphicsCells(bytes + i, count);
        // The "Text" palette of the pixel layout draws in light grey on black from here on.
        rendition = (rendition & 0xFFFF0000u) | PackedRendition(c.foreground, c.background, 0, 0);
        column += static_cast<int32_t>(count);
        i += count;
      }
      continue;
    }
    if (b == kCarriageReturn) {
      column = 0;
      ++i;
      continue;
    }
    if (b == kLineFeed) {
      column = 0;
      putBack();
      AdvanceLines(1);
      ZeroRowStart();
      ++i;
      continue;
    }
    if (b == kTab) {
      column = std::min((column / kTabStop + 1) * kTabStop, kCursorLimit);
      ++i;
      continue;
    }
    // A control sequence that lies in the buffer whole is carried out here; anything else (the
    // end-of-file mark, an ESC before anything but "[", a sequence that runs on into the next
    // block) goes the ordinary way.
    if (b != kEsc || i + 1 >= available || bytes[i + 1] != '[')
      break;
    const SequenceSpot spot = LocateSequence(reader, i + 1, available, reading);
    if (spot.kind == SequenceSpot::Kind::kIncomplete)
      break;
    if (spot.kind == SequenceSpot::Kind::kLong) {
      ControlSequence& s = ansiParser.sequence;
      const uint8_t final = ReadParameters(bytes + i + 2, spot.length, s, reading);
      i += 3 + spot.length;
      putBack();
      reader.index = i;
      DispatchControlSequence(s, final);
      takeBack();
      continue;
    }
    const KnownSequence& known = *spot.known;
    i += 3 + spot.length;
    if (known.final == 'm') [[likely]] {
      rendition = RenditionAfter(known, rendition);
      continue;
    }
    if (known.final == 'C') {
      column = std::min(column + MoveCount(static_cast<uint8_t>(known.first)), kCursorLimit);
      continue;
    }
    putBack();
    reader.index = i;
    DispatchControlSequence(ParametersOf(known), known.final);
    takeBack();
  }
  putBack();
  reader.index = i;
}

}  // namespace

void InterpretShownRun() {
  switch (View.canvas.layout) {
    case CanvasLayout::textLayout:
      ShownRun<CanvasLayout::textLayout>();
      break;
    case CanvasLayout::blockLayout:
      ShownRun<CanvasLayout::blockLayout>();
      break;
    case CanvasLayout::pixelLayout:
      ShownRun<CanvasLayout::pixelLayout>();
      break;
  }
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
