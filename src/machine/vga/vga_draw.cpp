// The scan-out: what the CRTC, the attribute controller and the DAC make of the planes, one scan
// line at a time, as the monitor shows it at the end of a frame.
#include <algorithm>
#include <array>
#include <cstring>

#include "machine/vga/vga.h"
#include "machine/vga/vga_text_cells.h"

namespace zentil::machine {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// A DAC colour as a frame pixel: bytes R, G, B, A in memory order.
constexpr uint32_t Rgba(DacColour c) {
  return Dac::Expand(c.red) | (uint32_t{Dac::Expand(c.green)} << 8) |
         (uint32_t{Dac::Expand(c.blue)} << 16) | kOpaqueBlack;
}

// Byte k of kSpread[b] holds bit 7 - k of b: the plane's bit of the k-th pixel of a byte. ORing
// the spreads of four planes, shifted by the plane number, gives eight 4-bit pixels at once.
constexpr std::array<uint64_t, 256> kSpread = [] {
  std::array<uint64_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned k = 0; k < 8; ++k)
      t[b] |= uint64_t{(b >> (7 - k)) & 1u} << (8 * k);
  }
  return t;
}();

// Four dots as one vector of the compiler's (two SSE registers, or NEON, hold eight), so that a
// glyph row's eight dots are two operations each instead of eight.
using FourDots = uint32_t __attribute__((vector_size(16)));

// kInk[b] is all ones where dot k of glyph row b is set, dots 0..3 and 4..7, so a dot is
// bg ^ ((fg ^ bg) & ink) with no branch per dot.
struct GlyphInk {
  FourDots left;
  FourDots right;
};
const std::array<GlyphInk, 256> kInk = [] {
  std::array<GlyphInk, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned k = 0; k < 4; ++k) {
      t[b].left[k] = ((b << k) & 0x80u) ? 0xFFFFFFFFu : 0u;
      t[b].right[k] = ((b << (k + 4)) & 0x80u) ? 0xFFFFFFFFu : 0u;
    }
  }
  return t;
}();

// Eight dots of one glyph row: the innermost step of every text frame.
inline void PutEightDots(uint32_t* dots, FourDots bg, FourDots flip, const GlyphInk& ink) {
  const FourDots left = bg ^ (flip & ink.left);
  const FourDots right = bg ^ (flip & ink.right);
  std::memcpy(dots, &left, sizeof left);
  std::memcpy(dots + 4, &right, sizeof right);
}

// One line as dots before panning: up to 256 character clocks of 9 dots, and the one that
// panning brings in at the right.
constexpr uint32_t kMaxChars = 256 + 1;
constexpr size_t kMaxLineDots = kMaxChars * 9;

// The CRTC's walk down the displayed lines: the memory address of the character row or pixel
// line that each line shows, its row scan, and its panning.
struct LineWalk {
  uint32_t rowAddress = 0;
  uint32_t rowScan = 0;
  uint32_t pan = 0;

  LineWalk(const Crtc& crtc, const AttributeController& attr, uint32_t panDots)
      : rowAddress(crtc.StartAddress() + crtc.presetRowScan.bytePanning()),
        rowScan(crtc.presetRowScan.presetRowScan()),
        pan(panDots),
        maxScan_(crtc.maximumScanLine.maximumScanLine()),
        rowStep_(crtc.offset.raw * 2u),
        lineCompare_(crtc.LineCompareLine()),
        doubleScan_(crtc.maximumScanLine.scanDoubling()),
        splitUnpanned_(attr.modeControl.pixelPanningMode()) {}

  // From line `y` to the one below it.
  void Next(uint32_t y) {
    if (y == lineCompare_) {
      // The split screen: the lines below show memory from address 0, unscrolled.
      rowAddress = 0;
      rowScan = 0;
      secondOfPair_ = false;
      if (splitUnpanned_)
        pan = 0;
      return;
    }
    if (doubleScan_ && !secondOfPair_) {
      secondOfPair_ = true;
      return;
    }
    secondOfPair_ = false;
    // The row scan counter compares for equality, so a preset above the maximum runs on to 31
    // and round before the row ends.
    if (rowScan == maxScan_) {
      rowScan = 0;
      rowAddress += rowStep_;
    } else {
      rowScan = (rowScan + 1) & 0x1Fu;
    }
  }

 private:
  uint32_t maxScan_;
  uint32_t rowStep_;
  uint32_t lineCompare_;
  bool doubleScan_;
  bool splitUnpanned_;
  bool secondOfPair_ = false;
};

// One character clock of a text row as the attribute controller decodes it, the same on every
// scan line of the row: the glyph's rows (a blank glyph while the character blinks off), and its
// colours.
struct TextCell {
  FourDots background{};
  FourDots flip{};  // foreground ^ background
  const uint8_t* rows = nullptr;
  bool lineGraphics = false;  // a box-drawing code, whose ninth dot repeats its eighth
};

// The rows of a glyph that shows nothing.
constexpr std::array<uint8_t, 32> kBlankGlyph{};

class Scanner {
 public:
  explicit Scanner(const Vga& vga);
  void Run(Frame& frame);
  // Whether the blink or the cursor phase can change anything in the picture.
  bool PhaseShows() const;

 private:
  // What the row scan of a line does to display addresses (the CGA compatibility bits).
  struct LineAddressing {
    uint32_t keep = 0xFFFF;  // address bits the counter provides
    uint32_t set = 0;        // row scan bits standing in for address bits 13 and 14
  };
  LineAddressing ForRowScan(uint32_t rowScan) const;
  // The plane offset the CRTC fetches for memory address counter `counter`.
  uint32_t DisplayAddress(uint32_t counter, LineAddressing line) const {
    counter &= 0xFFFFu;
    uint32_t a = (counter << counterShift_) | ((counter >> wrapShift_) & wrapMask_);
    return (a & line.keep) | line.set;
  }
  bool IsText() const;
  // Decodes the character clocks of the row at `rowAddress` unless they are decoded already.
  void DecodeTextRow(uint32_t rowAddress, LineAddressing line);
  // The `count` character clocks of the decoded row on scan line `rowScan`.
  void TextLine(uint32_t rowAddress, uint32_t rowScan, uint32_t count, uint32_t* dots) const;
  void PlanarLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const;
  void InterleavedLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const;
  void PackedLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const;
  uint32_t PanDots() const;

  const Vga& vga_;
  const Crtc& crtc_;
  const AttributeController& attr_;
  const uint8_t* planes_[4];
  std::array<uint32_t, 256> dacRgba_{};
  std::array<uint32_t, 16> attrRgba_{};
  // Display address = counter << counterShift_, with high counter bits rotated into the low
  // address bits (word mode: bit 13 or 15 into bit 0; doubleword mode: bits 14-15 into 1-0).
  unsigned counterShift_ = 1;
  unsigned wrapShift_ = 13;
  uint32_t wrapMask_ = 1;
  uint32_t displayChars_ = 80;
  uint32_t dotsPerChar_ = 8;
  uint8_t planeEnable_ = 0x0F;

  // The text row decoded last, for the scan lines after its first.
  std::array<TextCell, kMaxChars> textCells_;
  bool textRowDecoded_ = false;
  uint32_t textRowAddress_ = 0;
  LineAddressing textRowLine_;
};

Scanner::Scanner(const Vga& vga)
    : vga_(vga),
      crtc_(vga.crtc()),
      attr_(vga.attribute()),
      planes_{vga.Plane(0), vga.Plane(1), vga.Plane(2), vga.Plane(3)} {
  for (size_t i = 0; i < dacRgba_.size(); ++i)
    dacRgba_[i] = Rgba(PixelColour(vga, static_cast<uint8_t>(i)));
  for (uint8_t i = 0; i < 16; ++i)
    attrRgba_[i] = Rgba(AttributeColour(vga, i));
  if (crtc_.underlineLocation.doubleWordAddressing()) {
    counterShift_ = 2;
    wrapShift_ = 14;
    wrapMask_ = 3;
  } else if (crtc_.modeControl.byteMode()) {
    counterShift_ = 0;
    wrapShift_ = 0;
    wrapMask_ = 0;
  } else {
    counterShift_ = 1;
    wrapShift_ = crtc_.modeControl.addressWrapSelect() ? 15 : 13;
    wrapMask_ = 1;
  }
  displayChars_ = crtc_.HorizontalDisplayChars();
  dotsPerChar_ = vga.sequencer().clockingMode.eightDotChars() ? 8 : 9;
  planeEnable_ = attr_.colorPlaneEnable.colorPlaneEnable();
}

Scanner::LineAddressing Scanner::ForRowScan(uint32_t rowScan) const {
  LineAddressing line;
  line.keep = Vga::kPlaneSize - 1;
  if (!crtc_.modeControl.mapDisplayAddress13()) {
    line.keep &= ~0x2000u;
    line.set |= (rowScan & 1u) << 13;
  }
  if (!crtc_.modeControl.mapDisplayAddress14()) {
    line.keep &= ~0x4000u;
    line.set |= (rowScan & 2u) << 13;
  }
  return line;
}

uint32_t Scanner::PanDots() const {
  const uint32_t pan = attr_.horizontalPixelPanning.pixelShift();
  if (attr_.modeControl.eightBitColor())
    return pan & 6u;  // whole pixels of two dots
  if (dotsPerChar_ == 9)
    return pan < 8 ? pan + 1 : 0;  // 8 is the unshifted position
  return pan & 7u;
}

bool Scanner::IsText() const {
  return !attr_.modeControl.graphics();
}

void Scanner::DecodeTextRow(uint32_t rowAddress, LineAddressing line) {
  if (textRowDecoded_ && rowAddress == textRowAddress_ && line.keep == textRowLine_.keep &&
      line.set == textRowLine_.set) {
    return;
  }
  textRowDecoded_ = true;
  textRowAddress_ = rowAddress;
  textRowLine_ = line;
  const TextCellDecoder decoder(vga_, BlinkPhase::kCurrent);
  const bool lineGraphics = attr_.modeControl.lineGraphicsEnable() && dotsPerChar_ == 9;
  const uint8_t* const chars = planes_[0];
  const uint8_t* const attributes = planes_[1];
  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t a = DisplayAddress(rowAddress + c, line);
    const uint8_t code = chars[a];
    const CellGlyph glyph = decoder.Glyph(code, attributes[a]);
    TextCell& cell = textCells_[c];
    cell.rows = glyph.hidden ? kBlankGlyph.data() : glyph.rows;
    const uint32_t background = attrRgba_[glyph.background];
    const uint32_t flip = attrRgba_[glyph.foreground] ^ background;
    cell.background = FourDots{background, background, background, background};
    cell.flip = FourDots{flip, flip, flip, flip};
    cell.lineGraphics = lineGraphics && code >= 0xC0 && code <= 0xDF;
  }
}

void Scanner::TextLine(uint32_t rowAddress, uint32_t rowScan, uint32_t count,
                       uint32_t* dots) const {
  const uint32_t glyphRow = rowScan & 31u;
  if (dotsPerChar_ == 8) {
    for (uint32_t c = 0; c < count; ++c) {
      const TextCell& cell = textCells_[c];
      PutEightDots(dots + 8 * c, cell.background, cell.flip, kInk[cell.rows[glyphRow]]);
    }
  } else {
    for (uint32_t c = 0; c < count; ++c) {
      const TextCell& cell = textCells_[c];
      const uint8_t glyph = cell.rows[glyphRow];
      uint32_t* const out = dots + 9 * c;
      PutEightDots(out, cell.background, cell.flip, kInk[glyph]);
      // The ninth dot is the background, or for box-drawing codes the eighth dot again.
      out[8] =
          cell.lineGraphics && (glyph & 1) ? cell.background[0] ^ cell.flip[0] : cell.background[0];
    }
  }
  // The cursor fills its cell on the scan lines from its start line to its end line, in the
  // half of its blink cycle that shows it. A start line below the end line shows no cursor.
  const uint32_t cursorFirst = crtc_.cursorStart.cursorStart();
  const uint32_t cursorLast = crtc_.cursorEnd.cursorEnd();
  if (crtc_.cursorStart.cursorDisabled() || cursorFirst > cursorLast || rowScan < cursorFirst ||
      rowScan > cursorLast || (vga_.FrameNumber() / Vga::kCursorHalfPeriodFrames) % 2 != 0) {
    return;
  }
  const uint32_t cursorCounter = (crtc_.CursorLocation() + crtc_.cursorEnd.cursorSkew()) & 0xFFFFu;
  const uint32_t c = (cursorCounter - rowAddress) & 0xFFFFu;
  if (c >= count)
    return;
  const TextCell& cell = textCells_[c];
  std::fill_n(dots + dotsPerChar_ * c, dotsPerChar_, cell.background[0] ^ cell.flip[0]);
}

bool Scanner::PhaseShows() const {
  const Sequencer& seq = vga_.sequencer();
  if (seq.clockingMode.screenOff() || !attr_.address.paletteAddressSource() || !IsText())
    return false;
  const bool blink = attr_.modeControl.blinkEnable();
  const uint32_t cursorFirst = crtc_.cursorStart.cursorStart();
  const uint32_t cursorLast = crtc_.cursorEnd.cursorEnd();
  const bool cursor = !crtc_.cursorStart.cursorDisabled() && cursorFirst <= cursorLast;
  if (!blink && !cursor)
    return false;
  const uint32_t cursorCounter = (crtc_.CursorLocation() + crtc_.cursorEnd.cursorSkew()) & 0xFFFFu;
  LineWalk walk(crtc_, attr_, PanDots());
  bool checked = false;
  uint32_t checkedAddress = 0;
  LineAddressing checkedLine;
  const uint32_t lines = crtc_.VerticalDisplayLines();
  for (uint32_t y = 0; y < lines; walk.Next(y), ++y) {
    if (cursor && walk.rowScan >= cursorFirst && walk.rowScan <= cursorLast &&
        ((cursorCounter - walk.rowAddress) & 0xFFFFu) <= displayChars_) {
      return true;
    }
    const LineAddressing line = ForRowScan(walk.rowScan);
    if (!blink || (checked && walk.rowAddress == checkedAddress && line.keep == checkedLine.keep &&
                   line.set == checkedLine.set)) {
      continue;
    }
    checked = true;
    checkedAddress = walk.rowAddress;
    checkedLine = line;
    for (uint32_t c = 0; c <= displayChars_; ++c) {
      if (planes_[1][DisplayAddress(walk.rowAddress + c, line)] & 0x80)
        return true;
    }
  }
  return false;
}

void Scanner::PlanarLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const {
  const LineAddressing line = ForRowScan(rowScan);
  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t a = DisplayAddress(rowAddress + c, line);
    const uint64_t pixels = kSpread[planes_[0][a]] | (kSpread[planes_[1][a]] << 1) |
                            (kSpread[planes_[2][a]] << 2) | (kSpread[planes_[3][a]] << 3);
    const uint64_t masked = pixels & (planeEnable_ * 0x0101010101010101u);
    dots[0] = attrRgba_[masked & 0xFF];
    dots[1] = attrRgba_[(masked >> 8) & 0xFF];
    dots[2] = attrRgba_[(masked >> 16) & 0xFF];
    dots[3] = attrRgba_[(masked >> 24) & 0xFF];
    dots[4] = attrRgba_[(masked >> 32) & 0xFF];
    dots[5] = attrRgba_[(masked >> 40) & 0xFF];
    dots[6] = attrRgba_[(masked >> 48) & 0xFF];
    dots[7] = attrRgba_[masked >> 56];
    if (dotsPerChar_ == 9)
      dots[8] = attrRgba_[0];
    dots += dotsPerChar_;
  }
}

void Scanner::InterleavedLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const {
  const LineAddressing line = ForRowScan(rowScan);
  // Two bits per pixel: planes 0 and 2 give the first four pixels of a character clock, planes 1
  // and 3 the next four, most significant pair first (the CGA's 320-dot layout).
  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t a = DisplayAddress(rowAddress + c, line);
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned low = k < 4 ? 0 : 1;
      const unsigned shift = 6 - 2 * (k & 3);
      const unsigned pixel =
          ((planes_[low][a] >> shift) & 3u) | (((planes_[low + 2][a] >> shift) & 3u) << 2);
      dots[k] = attrRgba_[pixel & planeEnable_];
    }
    if (dotsPerChar_ == 9)
      dots[8] = attrRgba_[0];
    dots += dotsPerChar_;
  }
}

void Scanner::PackedLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const {
  const LineAddressing line = ForRowScan(rowScan);
  // Each character clock sends one byte from each plane in turn, every byte one pixel two dots
  // wide. The byte selects the DAC entry; the mode set leaves the sixteen palette registers at
  // the identity, so they play no part here.
  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t a = DisplayAddress(rowAddress + c, line);
    for (unsigned p = 0; p < 4; ++p) {
      dots[2 * p] = dots[2 * p + 1] = dacRgba_[planes_[p][a]];
    }
    if (dotsPerChar_ == 9)
      dots[8] = dacRgba_[0];
    dots += dotsPerChar_;
  }
}

void Scanner::Run(Frame& frame) {
  const Sequencer& seq = vga_.sequencer();
  const bool halved = seq.clockingMode.dotClockHalved();
  const uint32_t lineDots = displayChars_ * dotsPerChar_;
  frame.width = static_cast<int>(lineDots * (halved ? 2 : 1));
  frame.height = static_cast<int>(crtc_.VerticalDisplayLines());
  frame.number = vga_.FrameNumber();
  frame.rgba.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));

  if (seq.clockingMode.screenOff()) {
    std::fill(frame.rgba.begin(), frame.rgba.end(), kOpaqueBlack);
    return;
  }
  if (!attr_.address.paletteAddressSource()) {
    // The CPU holds the palette: the whole screen shows the border colour.
    std::fill(frame.rgba.begin(), frame.rgba.end(), dacRgba_[attr_.overscanColor.raw]);
    return;
  }

  const bool text = IsText();
  void (Scanner::*drawLine)(uint32_t, uint32_t, uint32_t*) const = &Scanner::PlanarLine;
  if (!text) {
    const GraphicsController::GraphicsMode mode = vga_.graphics().graphicsMode;
    if (attr_.modeControl.eightBitColor()) {
      drawLine = &Scanner::PackedLine;
    } else if (mode.shiftRegisterInterleave()) {
      drawLine = &Scanner::InterleavedLine;
    }
  }

  LineWalk walk(crtc_, attr_, PanDots());

  // A graphics line is a function of its start address, the row scan bits that stand in for
  // address bits and the pan alone, so a line that repeats the one above (the doubled lines of
  // the 200-line modes) is a copy of it. A text line also depends on the row scan.
  bool haveLast = false;
  uint32_t lastAddress = 0;
  uint32_t lastPan = 0;
  LineAddressing lastLine;

  std::array<uint32_t, kMaxLineDots> dots;
  const auto width = static_cast<size_t>(frame.width);
  for (int y = 0; y < frame.height; walk.Next(static_cast<uint32_t>(y)), ++y) {
    uint32_t* out = &frame.rgba[static_cast<size_t>(y) * width];
    const LineAddressing line = ForRowScan(walk.rowScan);
    if (text) {
      DecodeTextRow(walk.rowAddress, line);
      if (walk.pan == 0 && !halved) {
        // Without panning or doubled dots, a text line goes straight into the frame.
        TextLine(walk.rowAddress, walk.rowScan, displayChars_, out);
        continue;
      }
      // Panning brings in dots of the character clock past the last.
      TextLine(walk.rowAddress, walk.rowScan, displayChars_ + 1, dots.data());
    } else if (haveLast && walk.rowAddress == lastAddress && walk.pan == lastPan &&
               line.keep == lastLine.keep && line.set == lastLine.set) {
      std::memcpy(out, out - width, width * sizeof(uint32_t));
      continue;
    } else {
      (this->*drawLine)(walk.rowAddress, walk.rowScan, dots.data());
    }
    const uint32_t* in = dots.data() + walk.pan;
    if (halved) {
      for (uint32_t x = 0; x < lineDots; ++x)
        out[2 * x] = out[2 * x + 1] = in[x];
    } else {
      std::memcpy(out, in, lineDots * sizeof(uint32_t));
    }
    haveLast = true;
    lastAddress = walk.rowAddress;
    lastPan = walk.pan;
    lastLine = line;
  }
}

}  // namespace

void Vga::ScanOut(Frame& frame) const {
  Scanner(*this).Run(frame);
}

bool Vga::PhaseShows() const {
  return Scanner(*this).PhaseShows();
}

}  // namespace zentil::machine
