// The scan-out: what the CRTC, the attribute controller and the DAC make of the planes, one scan
// line at a time, as the monitor shows it at the end of a frame.
#include <array>
#include <cstring>

#include "machine/vga/vga.h"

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

// One line as dots before panning: up to 256 character clocks of 9 dots, and the one that
// panning brings in at the right.
constexpr uint32_t kMaxChars = 256 + 1;
constexpr size_t kMaxLineDots = kMaxChars * 9;

enum class Addressing { kByte, kWord, kDoubleWord };

class Scanner {
 public:
  explicit Scanner(const Vga& vga);
  void Run(Frame& frame) const;

 private:
  uint32_t DisplayAddress(uint32_t counter, uint32_t rowScan) const;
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
  Addressing addressing_ = Addressing::kWord;
  uint32_t displayChars_ = 80;
  uint32_t dotsPerChar_ = 8;
  uint8_t planeEnable_ = 0x0F;
};

Scanner::Scanner(const Vga& vga)
    : vga_(vga),
      crtc_(vga.crtc()),
      attr_(vga.attribute()),
      planes_{vga.Plane(0), vga.Plane(1), vga.Plane(2), vga.Plane(3)} {
  const Dac& dac = vga.dac();
  for (size_t i = 0; i < dacRgba_.size(); ++i)
    dacRgba_[i] = Rgba(dac.entries[i & dac.pelMask]);
  for (uint8_t i = 0; i < 16; ++i)
    attrRgba_[i] = dacRgba_[attr_.DacIndex(i)];
  if (crtc_.underlineLocation.doubleWordAddressing()) {
    addressing_ = Addressing::kDoubleWord;
  } else {
    addressing_ = crtc_.modeControl.byteMode() ? Addressing::kByte : Addressing::kWord;
  }
  displayChars_ = crtc_.HorizontalDisplayChars();
  dotsPerChar_ = vga.sequencer().clockingMode.eightDotChars() ? 8 : 9;
  planeEnable_ = attr_.colorPlaneEnable.colorPlaneEnable();
}

uint32_t Scanner::DisplayAddress(uint32_t counter, uint32_t rowScan) const {
  counter &= 0xFFFF;
  uint32_t a = counter;
  switch (addressing_) {
    case Addressing::kDoubleWord:
      a = (counter << 2) | ((counter >> 14) & 3u);
      break;
    case Addressing::kWord:
      a = (counter << 1) | ((counter >> (crtc_.modeControl.addressWrapSelect() ? 15 : 13)) & 1u);
      break;
    case Addressing::kByte:
      break;
  }
  if (!crtc_.modeControl.mapDisplayAddress13())
    a = (a & ~0x2000u) | ((rowScan & 1u) << 13);
  if (!crtc_.modeControl.mapDisplayAddress14())
    a = (a & ~0x4000u) | ((rowScan & 2u) << 13);
  return a & (Vga::kPlaneSize - 1);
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
  const Sequencer& seq = vga_.sequencer();
  const uint32_t fontA = FontMapOffset(seq.characterMapSelect.mapA());
  const uint32_t fontB = FontMapOffset(seq.characterMapSelect.mapB());
  const uint64_t frame = vga_.FrameNumber();
  const bool blinkEnable = attr_.modeControl.blinkEnable();
  const bool blinkVisible = (frame / Vga::kBlinkHalfPeriodFrames) % 2 == 0;
  const bool lineGraphics = attr_.modeControl.lineGraphicsEnable();
  const uint32_t cursorFirst = crtc_.cursorStart.cursorStart();
  const uint32_t cursorLast = crtc_.cursorEnd.cursorEnd();
  // A start line below the end line shows no cursor at all.
  const bool cursorOnLine = !crtc_.cursorStart.cursorDisabled() && cursorFirst <= cursorLast &&
                            rowScan >= cursorFirst && rowScan <= cursorLast &&
                            (frame / Vga::kCursorHalfPeriodFrames) % 2 == 0;
  const uint32_t cursorCounter = (crtc_.CursorLocation() + crtc_.cursorEnd.cursorSkew()) & 0xFFFFu;

  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t counter = (rowAddress + c) & 0xFFFFu;
    const uint32_t a = DisplayAddress(counter, rowScan);
    const uint8_t code = planes_[0][a];
    const uint8_t attribute = planes_[1][a];
    const uint32_t glyphAddress = ((attribute & 0x08) ? fontA : fontB) + code * 32u + rowScan;
    uint8_t glyph = planes_[2][glyphAddress & (Vga::kPlaneSize - 1)];
    uint8_t background = static_cast<uint8_t>(attribute >> 4);
    if (blinkEnable) {
      background &= 0x07;
      if ((attribute & 0x80) && !blinkVisible)
        glyph = 0;
    }
    const bool cursor = cursorOnLine && counter == cursorCounter;
    if (cursor)
      glyph = 0xFF;
    const uint32_t fg = attrRgba_[attribute & 0x0F & planeEnable_];
    const uint32_t bg = attrRgba_[background & planeEnable_];
    for (unsigned k = 0; k < 8; ++k)
      dots[k] = ((glyph << k) & 0x80) ? fg : bg;
    if (dotsPerChar_ == 9) {
      const bool boxDrawing = lineGraphics && code >= 0xC0 && code <= 0xDF;
      dots[8] = cursor || (boxDrawing && (glyph & 1)) ? fg : bg;
    }
    dots += dotsPerChar_;
  }
}

void Scanner::PlanarLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const {
  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t a = DisplayAddress(rowAddress + c, rowScan);
    const uint64_t pixels = kSpread[planes_[0][a]] | (kSpread[planes_[1][a]] << 1) |
                            (kSpread[planes_[2][a]] << 2) | (kSpread[planes_[3][a]] << 3);
    for (unsigned k = 0; k < 8; ++k)
      dots[k] = attrRgba_[(pixels >> (8 * k)) & planeEnable_];
    if (dotsPerChar_ == 9)
      dots[8] = attrRgba_[0];
    dots += dotsPerChar_;
  }
}

void Scanner::InterleavedLine(uint32_t rowAddress, uint32_t rowScan, uint32_t* dots) const {
  // Two bits per pixel: planes 0 and 2 give the first four pixels of a character clock, planes 1
  // and 3 the next four, most significant pair first (the CGA's 320-dot layout).
  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t a = DisplayAddress(rowAddress + c, rowScan);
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
  // Each character clock sends one byte from each plane in turn, every byte one pixel two dots
  // wide. The byte selects the DAC entry; the mode set leaves the sixteen palette registers at
  // the identity, so they play no part here.
  for (uint32_t c = 0; c <= displayChars_; ++c) {
    const uint32_t a = DisplayAddress(rowAddress + c, rowScan);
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

  std::array<uint32_t, kMaxLineDots> dots;
  for (int y = 0; y < frame.height; ++y) {
    (this->*drawLine)(rowAddress, rowScan, dots.data());
    uint32_t* out = &frame.rgba[static_cast<size_t>(y) * static_cast<size_t>(frame.width)];
    const uint32_t* in = dots.data() + pan;
    if (halved) {
      for (uint32_t x = 0; x < lineDots; ++x)
        out[2 * x] = out[2 * x + 1] = in[x];
    } else {
      std::memcpy(out, in, lineDots * sizeof(uint32_t));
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
