// The scan-out: what the CRTC, the attribute controller and the DAC make of the planes, one scan
// line at a time, as the monitor shows it at the end of a frame.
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

// kInk[b][k] is all ones where dot k of glyph row b is set, so a dot is bg ^ ((fg ^ bg) & ink)
// with no branch per dot.
constexpr std::array<std::array<uint32_t, 8>, 256> kInk = [] {
  std::array<std::array<uint32_t, 8>, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned k = 0; k < 8; ++k)
      t[b][k] = ((b << k) & 0x80u) ? 0xFFFFFFFFu : 0u;
  }
  return t;
}();

// Eight dots of one glyph row, written out in full: the loop form is not unrolled at -O2, and
// this is the innermost step of every text frame.
inline void PutEightDots(uint32_t* dots, uint32_t bg, uint32_t flip,
                         const std::array<uint32_t, 8>& ink) {
  dots[0] = bg ^ (flip & ink[0]);
  dots[1] = bg ^ (flip & ink[1]);
  dots[2] = bg ^ (flip & ink[2]);
  dots[3] = bg ^ (flip & ink[3]);
  dots[4] = bg ^ (flip & ink[4]);
  dots[5] = bg ^ (flip & ink[5]);
  dots[6] = bg ^ (flip & ink[6]);
  dots[7] = bg ^ (flip & ink[7]);
}

// One line as dots before panning: up to 256 character clocks of 9 dots, and the one that
// panning brings in at the right.
constexpr uint32_t kMaxChars = 256 + 1;
constexpr size_t kMaxLineDots = kMaxChars * 9;

class Scanner {
 public:
  explicit Scanner(const Vga& vga);
  void Run(Frame& frame) const;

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
  void TextLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const;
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

void Scanner::TextLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const {
  const TextCellDecoder cells(vga_, BlinkPhase::kCurrent);
  const uint64_t frame = vga_.FrameNumber();
  const bool lineGraphics = attr_.modeControl.lineGraphicsEnable();
  const uint32_t cursorFirst = crtc_.cursorStart.cursorStart();
  const uint32_t cursorLast = crtc_.cursorEnd.cursorEnd();
  // A start line below the end line shows no cursor at all.
  const bool cursorOnLine = !crtc_.cursorStart.cursorDisabled() && cursorFirst <= cursorLast &&
                            rowScan >= cursorFirst && rowScan <= cursorLast &&
                            (frame / Vga::kCursorHalfPeriodFrames) % 2 == 0;
  const uint32_t cursorCounter = (crtc_.CursorLocation() + crtc_.cursorEnd.cursorSkew()) & 0xFFFFu;

  const LineAddressing line = ForRowScan(rowScan);
  const uint8_t* const chars = planes_[0];
  const uint8_t* const attributes = planes_[1];
  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t counter = (rowAddress + c) & 0xFFFFu;
    const uint32_t a = DisplayAddress(counter, line);
    const uint8_t code = chars[a];
    CellLine cell = cells.Decode(code, attributes[a], rowScan);
    const bool cursor = cursorOnLine && counter == cursorCounter;
    if (cursor)
      cell.glyph = 0xFF;
    const uint32_t fg = attrRgba_[cell.foreground];
    const uint32_t bg = attrRgba_[cell.background];
    const uint32_t flip = fg ^ bg;
    PutEightDots(dots, bg, flip, kInk[cell.glyph]);
    if (dotsPerChar_ == 9) {
      const bool boxDrawing = lineGraphics && code >= 0xC0 && code <= 0xDF;
      dots[8] = cursor || (boxDrawing && (cell.glyph & 1)) ? fg : bg;
    }
    dots += dotsPerChar_;
  }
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

void Scanner::Run(Frame& frame) const {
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

  void (Scanner::*drawLine)(uint32_t, uint32_t, uint32_t*) const = &Scanner::TextLine;
  if (attr_.modeControl.graphics()) {
    const GraphicsController::GraphicsMode mode = vga_.graphics().graphicsMode;
    if (attr_.modeControl.eightBitColor()) {
      drawLine = &Scanner::PackedLine;
    } else if (mode.shiftRegisterInterleave()) {
      drawLine = &Scanner::InterleavedLine;
    } else {
      drawLine = &Scanner::PlanarLine;
    }
  }

  const uint32_t maxScan = crtc_.maximumScanLine.maximumScanLine();
  const bool doubleScan = crtc_.maximumScanLine.scanDoubling();
  const uint32_t rowStep = crtc_.offset.raw * 2u;
  const uint32_t lineCompare = crtc_.LineCompareLine();
  const uint32_t panDots = PanDots();
  uint32_t pan = panDots;
  uint32_t rowAddress = crtc_.StartAddress() + crtc_.presetRowScan.bytePanning();
  uint32_t rowScan = crtc_.presetRowScan.presetRowScan();
  bool secondOfPair = false;

  // A graphics line is a function of its start address, the row scan bits that stand in for
  // address bits and the pan alone, so a line that repeats the one above (the doubled lines of
  // the 200-line modes) is a copy of it. A text line also depends on the row scan.
  const bool graphicsLines = drawLine != &Scanner::TextLine;
  bool haveLast = false;
  uint32_t lastAddress = 0;
  uint32_t lastPan = 0;
  LineAddressing lastLine;

  std::array<uint32_t, kMaxLineDots> dots;
  const auto width = static_cast<size_t>(frame.width);
  for (int y = 0; y < frame.height; ++y) {
    uint32_t* out = &frame.rgba[static_cast<size_t>(y) * width];
    const LineAddressing line = ForRowScan(rowScan);
    if (graphicsLines && haveLast && rowAddress == lastAddress && pan == lastPan &&
        line.keep == lastLine.keep && line.set == lastLine.set) {
      std::memcpy(out, out - width, width * sizeof(uint32_t));
    } else {
      (this->*drawLine)(rowAddress, rowScan, dots.data());
      const uint32_t* in = dots.data() + pan;
      if (halved) {
        for (uint32_t x = 0; x < lineDots; ++x)
          out[2 * x] = out[2 * x + 1] = in[x];
      } else {
        std::memcpy(out, in, lineDots * sizeof(uint32_t));
      }
      haveLast = true;
      lastAddress = rowAddress;
      lastPan = pan;
      lastLine = line;
    }

    if (static_cast<uint32_t>(y) == lineCompare) {
      // The split screen: the lines below show memory from address 0, unscrolled.
      rowAddress = 0;
      rowScan = 0;
      secondOfPair = false;
      if (attr_.modeControl.pixelPanningMode())
        pan = 0;
      continue;
    }
    if (doubleScan && !secondOfPair) {
      secondOfPair = true;
      continue;
    }
    secondOfPair = false;
    // The row scan counter compares for equality, so a preset above the maximum runs on to 31
    // and round before the row ends.
    if (rowScan == maxScan) {
      rowScan = 0;
      rowAddress += rowStep;
    } else {
      rowScan = (rowScan + 1) & 0x1Fu;
    }
  }
}

}  // namespace

void Vga::ScanOut(Frame& frame) const {
  Scanner(*this).Run(frame);
}

}  // namespace zentil::machine
