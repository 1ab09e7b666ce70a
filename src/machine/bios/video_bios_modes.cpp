// The mode set (INT 10h AH=00h) and the video parameter table behind it.
//
// The register values are those of the IBM VGA BIOS. The text modes come in three variants, chosen
// by the scan-line selection of AH=12h BL=30h kept in the BIOS data area: 200 lines (the CGA
// timing, 8 x 8 characters, each scan line shown twice), 350 lines (the EGA timing, 8 x 14) and
// 400 lines (the VGA's own, 8 x 16).
//
// One departure: the 400-line modes use 8-dot character clocks at the 25 MHz dot clock, as the
// other two timings do, where the IBM tables have 9-dot cells at 28 MHz. Every text screen is
// then 640 (or 320) dots wide, a cell is 8 pixels, and horizontal pixel panning by 0-7 moves the
// picture by that many pixels, which is how the viewer's smooth scrolling counts.

#include <vector>

#include "machine/bios/bda.h"
#include "machine/bios/video_bios.h"
#include "machine/bios/video_bios_modes.h"
#include "machine/fonts/rom_fonts.h"
#include "machine/machine.h"

namespace zentil::machine {

namespace video {

namespace {

// The attribute palette of the 16-colour modes maps the 16 colours onto the EGA's 64, with brown
// (6) taken from the dark yellow 14h, as the EGA monitor showed it.
constexpr std::array<uint8_t, 20> TextAttributes(uint8_t modeControl, uint8_t panning) {
  return {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14,        0x07, 0x38, 0x39,
          0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, modeControl, 0x00, 0x0F, panning};
}

constexpr std::array<uint8_t, 9> kTextGraphics = {0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x10, 0x0E, 0x00, 0xFF};

// CRTC values of the three text timings; the 40-column variants differ only in the horizontal
// registers and the offset.
constexpr std::array<uint8_t, 25> TextCrtc(bool wide, TextScanLines lines) {
  std::array<uint8_t, 25> r{};
  const std::array<uint8_t, 6> horizontal80 = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81};
  const std::array<uint8_t, 6> horizontal40 = {0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0};
  for (int i = 0; i < 6; ++i)
    r[i] = wide ? horizontal80[i] : horizontal40[i];
  r[0x06] = 0xBF;                // Vertical Total
  r[0x07] = 0x1F;                // Overflow
  r[0x13] = wide ? 0x28 : 0x14;  // Offset: words per character row
  r[0x14] = 0x1F;                // Underline Location: past the cell, so colour text has none
  r[0x17] = 0xA3;                // CRTC Mode Control: word mode, byte refresh
  r[0x18] = 0xFF;                // Line Compare
  switch (lines) {
    case TextScanLines::k400:
      r[0x09] = 0x4F;  // 16 scan lines per row
      r[0x0A] = 0x0D;
      r[0x0B] = 0x0E;
      r[0x10] = 0x9C;
      r[0x11] = 0x8E;
      r[0x12] = 0x8F;  // 400 lines displayed
      r[0x15] = 0x96;
      r[0x16] = 0xB9;
      break;
    case TextScanLines::k350:
      r[0x09] = 0x4D;  // 14 scan lines per row
      r[0x0A] = 0x0B;
      r[0x0B] = 0x0C;
      r[0x10] = 0x83;
      r[0x11] = 0x85;
      r[0x12] = 0x5D;  // 350 lines displayed
      r[0x15] = 0x63;
      r[0x16] = 0xBA;
      break;
    case TextScanLines::k200:
      r[0x09] = 0xC7;  // 8 scan lines per row, each shown twice
      r[0x0A] = 0x06;
      r[0x0B] = 0x07;
      r[0x10] = 0x9C;
      r[0x11] = 0x8E;
      r[0x12] = 0x8F;  // 400 lines on the monitor, 200 of them distinct
      r[0x15] = 0x96;
      r[0x16] = 0xB9;
      break;
  }
  return r;
}

constexpr ModeParameters TextMode(uint8_t mode, TextScanLines lines) {
  const bool wide = mode >= 2;
  ModeParameters p;
  p.mode = mode;
  p.layout = MemoryLayout::kText;
  p.columns = wide ? 80 : 40;
  p.rows = 25;
  p.pageSize = wide ? 0x1000 : 0x0800;
  // CGA mode register: 80 columns (bit 0), colour burst off (bit 2), video on (bit 3), blink
  // (bit 5).
  constexpr std::array<uint8_t, 4> cga = {0x2C, 0x28, 0x2D, 0x29};
  p.cgaModeControl = cga[mode];
  p.crtc = TextCrtc(wide, lines);
  p.graphics = kTextGraphics;
  switch (lines) {
    case TextScanLines::k400:
      p.misc = 0x63;  // 25 MHz, 400-line sync polarity
      p.charHeight = 16;
      p.cursorShape = 0x0D0E;
      p.sequencer = {static_cast<uint8_t>(wide ? 0x01 : 0x09), 0x03, 0x00, 0x02};
      // Line graphics stay enabled as in the IBM table, for a program that turns 9-dot cells on.
      p.attribute = TextAttributes(0x0C, 0x00);
      break;
    case TextScanLines::k350:
      p.misc = 0xA3;  // 25 MHz, 350-line sync polarity
      p.charHeight = 14;
      p.cursorShape = 0x0B0C;
      p.sequencer = {static_cast<uint8_t>(wide ? 0x01 : 0x09), 0x03, 0x00, 0x02};
      p.attribute = TextAttributes(0x08, 0x00);
      break;
    case TextScanLines::k200:
      p.misc = 0x63;  // 25 MHz, 400-line sync polarity (double scanned)
      p.charHeight = 8;
      p.cursorShape = 0x0607;
      p.sequencer = {static_cast<uint8_t>(wide ? 0x01 : 0x09), 0x03, 0x00, 0x02};
      p.attribute = TextAttributes(0x08, 0x00);
      break;
  }
  return p;
}

constexpr ModeParameters Mode12h() {
  ModeParameters p;
  p.mode = 0x12;
  p.layout = MemoryLayout::kPlanar;
  p.columns = 80;
  p.rows = 30;
  p.charHeight = 16;
  p.pageSize = 0xA000;
  p.cgaModeControl = 0x09;
  p.misc = 0xE3;  // 25 MHz, 480-line sync polarity
  p.sequencer = {0x01, 0x0F, 0x00, 0x06};
  p.crtc = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF};
  p.attribute = TextAttributes(0x01, 0x00);
  p.graphics = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
  return p;
}

constexpr ModeParameters Mode13h() {
  ModeParameters p;
  p.mode = 0x13;
  p.layout = MemoryLayout::kChained;
  p.columns = 40;
  p.rows = 25;
  p.charHeight = 8;
  p.pageSize = 0xFA00;
  p.cgaModeControl = 0x09;
  p.misc = 0x63;
  p.sequencer = {0x01, 0x0F, 0x00, 0x0E};
  p.crtc = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
  p.attribute = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00};
  p.graphics = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
  return p;
}

constexpr std::array<ModeParameters, 14> kModes = {TextMode(0, TextScanLines::k200),
                                                   TextMode(1, TextScanLines::k200),
                                                   TextMode(2, TextScanLines::k200),
                                                   TextMode(3, TextScanLines::k200),
                                                   TextMode(0, TextScanLines::k350),
                                                   TextMode(1, TextScanLines::k350),
                                                   TextMode(2, TextScanLines::k350),
                                                   TextMode(3, TextScanLines::k350),
                                                   TextMode(0, TextScanLines::k400),
                                                   TextMode(1, TextScanLines::k400),
                                                   TextMode(2, TextScanLines::k400),
                                                   TextMode(3, TextScanLines::k400),
                                                   Mode12h(),
                                                   Mode13h()};

constexpr std::array<uint8_t, 64 * 3> MakeEgaColours() {
  std::array<uint8_t, 64 * 3> c{};
  for (int i = 0; i < 64; ++i) {
    // Primary bits 2-0 (R, G, B) give two thirds of full intensity, secondary bits 5-3 one third.
    const int bits[3][2] = {{2, 5}, {1, 4}, {0, 3}};
    for (int k = 0; k < 3; ++k) {
      c[i * 3 + k] =
          static_cast<uint8_t>(((i >> bits[k][0]) & 1) * 0x2A + ((i >> bits[k][1]) & 1) * 0x15);
    }
  }
  return c;
}

constexpr std::array<uint8_t, 64 * 3> kEgaColours = MakeEgaColours();

// Entries 0-15 are the 16 text colours, 16-31 a grey ramp, 32-247 nine rings of 24 hues (three
// intensities, each at high, medium and low saturation) and 248-255 black.
constexpr std::array<uint8_t, 256 * 3> MakeStandardColours256() {
  std::array<uint8_t, 256 * 3> c{};
  constexpr std::array<uint8_t, 16> textColours = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                   0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 3; ++k)
      c[i * 3 + k] = kEgaColours[textColours[i] * 3 + k];
  }
  constexpr std::array<uint8_t, 16> grey = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                            0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 3; ++k)
      c[(16 + i) * 3 + k] = grey[i];
  }
  // Five steps from the ring's low to its high component, for each of the nine rings.
  constexpr uint8_t ramps[9][5] = {{0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F},
                                   {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
                                   {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
                                   {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10},
                                   {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  // Around the ring from blue through magenta, red, yellow, green and cyan: the step of red,
  // green and blue at each of the 24 hues.
  constexpr uint8_t hues[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int ring = 0; ring < 9; ++ring) {
    for (int h = 0; h < 24; ++h) {
      const int entry = 32 + ring * 24 + h;
      for (int k = 0; k < 3; ++k)
        c[entry * 3 + k] = ramps[ring][hues[h][k]];
    }
  }
  return c;
}

constexpr std::array<uint8_t, 256 * 3> kStandardColours256 = MakeStandardColours256();

}  // namespace

const ModeParameters* FindMode(uint8_t mode, TextScanLines scanLines) {
  for (const ModeParameters& p : kModes) {
    if (p.mode != mode)
      continue;
    if (p.layout != MemoryLayout::kText)
      return &p;
    const TextScanLines lines = p.charHeight == 16   ? TextScanLines::k400
                                : p.charHeight == 14 ? TextScanLines::k350
                                                     : TextScanLines::k200;
    if (lines == scanLines)
      return &p;
  }
  return nullptr;
}

const std::array<uint8_t, 64 * 3>& EgaColours() {
  return kEgaColours;
}
const std::array<uint8_t, 256 * 3>& StandardColours256() {
  return kStandardColours256;
}

const uint8_t* RomFont(uint8_t charHeight) {
  switch (charHeight) {
    case 8:
      return kRomFont8x8;
    case 14:
      return kRomFont8x14;
    default:
      return kRomFont8x16;
  }
}

}  // namespace video

namespace {

constexpr uint32_t kGraphicsWindow = 0xA0000;
constexpr uint32_t kTextWindow = 0xB8000;

// BIOS data area 0489h: bits 7 and 4 hold the scan-line selection for the next text mode set.
video::TextScanLines SelectedScanLines(uint8_t vgaFlags) {
  if (vgaFlags & 0x10)
    return video::TextScanLines::k400;
  if (vgaFlags & 0x80)
    return video::TextScanLines::k200;
  return video::TextScanLines::k350;
}

}  // namespace

void VideoBios::SetMode(uint8_t modeAndFlags) {
  const uint8_t mode = modeAndFlags & 0x7F;
  const bool keepMemory = (modeAndFlags & 0x80) != 0;
  const video::ModeParameters* p =
      video::FindMode(mode, SelectedScanLines(machine_.Read8(bda::kVgaFlags)));
  if (p == nullptr)
    return;

  // Blank the screen while the timing changes: palette address source off, screen off.
  machine_.In8(0x3DA);
  machine_.Out8(0x3C0, 0x00);

  // The sequencer is held in synchronous reset while the clock changes, or display memory may be
  // lost.
  WriteSequencer(0x00, 0x01);
  WriteSequencer(0x01, static_cast<uint8_t>(p->sequencer[0] | 0x20));
  for (uint8_t i = 1; i < 4; ++i)
    WriteSequencer(static_cast<uint8_t>(i + 1), p->sequencer[i]);
  machine_.Out8(0x3C2, p->misc);
  WriteSequencer(0x00, 0x03);

  // Registers 00h-07h are write-protected by bit 7 of register 11h; the table's 11h sets the
  // protection again after them.
  WriteCrtc(0x11, static_cast<uint8_t>(ReadCrtc(0x11) & 0x7F));
  for (uint8_t i = 0; i < p->crtc.size(); ++i)
    WriteCrtc(i, p->crtc[i]);

  machine_.In8(0x3DA);
  for (uint8_t i = 0; i < p->attribute.size(); ++i) {
    machine_.Out8(0x3C0, i);
    machine_.Out8(0x3C0, p->attribute[i]);
  }
  machine_.Out8(0x3C0, 0x14);  // Color Select
  machine_.Out8(0x3C0, 0x00);

  for (uint8_t i = 0; i < p->graphics.size(); ++i)
    WriteGraphics(i, p->graphics[i]);

  // Bit 3 of 0489h turns the loading of the default colours off (AH=12h BL=31h).
  if ((machine_.Read8(bda::kVgaFlags) & 0x08) == 0)
    LoadDefaultDac(mode);

  if (!keepMemory)
    ClearDisplayMemory(mode);

  machine_.Write8(bda::kVideoMode, mode);
  machine_.Write16(bda::kColumns, p->columns);
  machine_.Write16(bda::kPageSize, p->pageSize);
  machine_.Write16(bda::kPageStart, 0);
  for (uint32_t page = 0; page < 8; ++page)
    machine_.Write16(bda::kCursorPositions + page * 2, 0);
  machine_.Write16(bda::kCursorShape, p->cursorShape);
  machine_.Write8(bda::kActivePage, 0);
  machine_.Write16(bda::kCrtcBase, 0x3D4);
  machine_.Write8(bda::kModeControl, p->cgaModeControl);
  machine_.Write8(bda::kPalette, 0x30);
  machine_.Write8(bda::kRowsMinusOne, static_cast<uint8_t>(p->rows - 1));
  machine_.Write16(bda::kCharHeight, p->charHeight);
  // 0487h: 256 KB of display memory (bits 6-5), bit 7 the memory kept by this mode set.
  machine_.Write8(bda::kEgaMisc, static_cast<uint8_t>(0x60 | (keepMemory ? 0x80 : 0x00)));

  // A text mode always brings its ROM font back into block 0, whether or not memory is kept;
  // the font lives in plane 2, apart from the text.
  if (p->layout == video::MemoryLayout::kText) {
    LoadFont(video::RomFont(p->charHeight), p->charHeight, 0, 256, 0);
  }

  WriteSequencer(0x01, p->sequencer[0]);
  EnableDisplay();
}

void VideoBios::ClearDisplayMemory(uint8_t mode) {
  if (mode <= 3) {
    // The 32 KB text window, all blanks in light grey on black.
    static const std::vector<uint8_t> blanks = [] {
      std::vector<uint8_t> b(0x8000);
      for (size_t i = 0; i < b.size(); i += 2) {
        b[i] = 0x20;
        b[i + 1] = 0x07;
      }
      return b;
    }();
    machine_.WriteBlock(kTextWindow, blanks.data(), blanks.size());
    return;
  }
  // The 64 KB graphics window with every plane enabled by the map mask (mode 12h), or all four
  // planes through chain 4 (mode 13h).
  static const std::vector<uint8_t> zeros(0x10000, 0);
  machine_.WriteBlock(kGraphicsWindow, zeros.data(), zeros.size());
}

void VideoBios::LoadDefaultDac(uint8_t mode) {
  machine_.Out8(0x3C6, 0xFF);  // PEL mask: all bits of the index reach the DAC
  machine_.Out8(0x3C8, 0x00);
  const uint8_t* colours =
      mode == 0x13 ? video::StandardColours256().data() : video::EgaColours().data();
  const int count = mode == 0x13 ? 256 : 64;
  for (int i = 0; i < 256 * 3; ++i) {
    machine_.Out8(0x3C9, i < count * 3 ? colours[i] : uint8_t{0});
  }
}

}  // namespace zentil::machine
