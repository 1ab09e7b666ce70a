// A fresh machine with the VGA programmed through its ports, for the VGA tests: register tables
// of the standard modes, font and text loads the way a BIOS does them, and frame helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace zentil::machine::testing {

// The registers one mode set writes.
struct VgaModeRegisters {
  const char* name;
  uint8_t misc;
  std::array<uint8_t, 4> seq;    // sequencer 01h-04h
  std::array<uint8_t, 25> crtc;  // CRTC 00h-18h
  std::array<uint8_t, 9> gc;     // graphics controller 00h-08h
  std::array<uint8_t, 21> attr;  // attribute controller 00h-14h
};

inline constexpr std::array<uint8_t, 21> kTextAttributes = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x00, 0x00};
inline constexpr std::array<uint8_t, 9> kTextGraphics = {0x00, 0x00, 0x00, 0x00, 0x00,
                                                         0x10, 0x0E, 0x00, 0xFF};

// 80 x 25 text, 8 x 16 cells of 8 dots, 400 lines at the 25 MHz clock.
inline constexpr VgaModeRegisters kText400 = {
    "text400",
    0x63,
    {0x01, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    kTextGraphics,
    kTextAttributes};

// The same with 9-dot cells at the 28 MHz clock: 720 dots wide.
inline constexpr VgaModeRegisters kText400NineDot = {
    "text400_9dot",
    0x67,
    {0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    kTextGraphics,
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}};

// 80 x 25 text, 8 x 14 cells, 350 lines.
inline constexpr VgaModeRegisters kText350 = {
    "text350",
    0xA3,
    {0x01, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4D, 0x0B, 0x0C, 0x00,
     0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x1F, 0x63, 0xBA, 0xA3, 0xFF},
    kTextGraphics,
    kTextAttributes};

// 80 x 50 text, 8 x 8 cells, 400 lines.
inline constexpr VgaModeRegisters kText400Cells8 = {
    "text400_8x8",
    0x63,
    {0x01, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x47, 0x06, 0x07, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    kTextGraphics,
    kTextAttributes};

// 40 x 25 text, 8 x 16 cells, the dot clock halved.
inline constexpr VgaModeRegisters kText40Columns = {
    "text40",
    0x63,
    {0x09, 0x03, 0x00, 0x02},
    {0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    kTextGraphics,
    kTextAttributes};

// 640 x 480 in 16 colours, four planes.
inline constexpr VgaModeRegisters kMode12 = {
    "mode12",
    0xE3,
    {0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}};

// 320 x 200 in 256 colours, chained.
inline constexpr VgaModeRegisters kMode13 = {
    "mode13",
    0x63,
    {0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}};

// A frame pixel from 8-bit red, green and blue.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return r | (uint32_t{g} << 8) | (uint32_t{b} << 16) | 0xFF000000u;
}

// A frame pixel from 6-bit DAC intensities.
constexpr uint32_t Rgb6(uint8_t r, uint8_t g, uint8_t b) {
  return Rgb(Dac::Expand(r), Dac::Expand(g), Dac::Expand(b));
}

// The frame pixel of an EGA colour 0..15 through the default palette registers and DAC.
inline uint32_t EgaPixel(int colour) {
  static constexpr uint8_t kPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  const DacColour c = Dac::DefaultEntries()[kPalette[colour & 15]];
  return Rgb6(c.red, c.green, c.blue);
}

class VgaMachine : public ::testing::Test {
 protected:
  static MachineConfig Config() {
    MachineConfig c;
    c.useMountTable = false;
    return c;
  }

  void Seq(uint8_t index, uint8_t value) {
    pc.Out8(0x3C4, index);
    pc.Out8(0x3C5, value);
  }
  void Crtc(uint8_t index, uint8_t value) {
    pc.Out8(0x3D4, index);
    pc.Out8(0x3D5, value);
  }
  uint8_t ReadCrtc(uint8_t index) {
    pc.Out8(0x3D4, index);
    return pc.In8(0x3D5);
  }
  void Gc(uint8_t index, uint8_t value) {
    pc.Out8(0x3CE, index);
    pc.Out8(0x3CF, value);
  }
  // Writes an attribute register the safe way: flip-flop reset, index with the palette address
  // source bit as `enableDisplay` says, value.
  void Attr(uint8_t index, uint8_t value, bool enableDisplay = true) {
    pc.In8(0x3DA);
    pc.Out8(0x3C0, static_cast<uint8_t>(index | (enableDisplay ? 0x20 : 0x00)));
    pc.Out8(0x3C0, value);
  }
  // A palette register: written with the palette off the display, then the display back on.
  void Palette(uint8_t index, uint8_t value) {
    Attr(index, value, false);
    pc.In8(0x3DA);
    pc.Out8(0x3C0, 0x20);
  }
  void Dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    pc.Out8(0x3C8, index);
    pc.Out8(0x3C9, r);
    pc.Out8(0x3C9, g);
    pc.Out8(0x3C9, b);
  }

  // The power-on colours in all 256 DAC entries.
  void LoadDefaultDac() {
    pc.Out8(0x3C6, 0xFF);
    pc.Out8(0x3C8, 0);
    for (const DacColour& c : Dac::DefaultEntries()) {
      pc.Out8(0x3C9, c.red);
      pc.Out8(0x3C9, c.green);
      pc.Out8(0x3C9, c.blue);
    }
  }

  // A whole mode set, in the order a BIOS does it, without touching display memory.
  void Program(const VgaModeRegisters& m) {
    Seq(0x00, 0x01);
    for (uint8_t i = 0; i < 4; ++i)
      Seq(static_cast<uint8_t>(i + 1), m.seq[i]);
    pc.Out8(0x3C2, m.misc);
    Seq(0x00, 0x03);
    Crtc(0x11, static_cast<uint8_t>(ReadCrtc(0x11) & 0x7F));
    for (uint8_t i = 0; i < m.crtc.size(); ++i)
      Crtc(i, m.crtc[i]);
    for (uint8_t i = 0; i < m.gc.size(); ++i)
      Gc(i, m.gc[i]);
    pc.In8(0x3DA);
    for (uint8_t i = 0; i < m.attr.size(); ++i) {
      pc.Out8(0x3C0, i);
      pc.Out8(0x3C0, m.attr[i]);
    }
    pc.Out8(0x3C0, 0x20);
  }

  // Every byte of all four planes set to `value`, through the planar path.
  void FillPlanes(uint8_t value) {
    Seq(0x02, 0x0F);
    Seq(0x04, 0x06);
    Gc(0x05, 0x00);
    Gc(0x06, 0x05);
    Gc(0x01, 0x00);
    Gc(0x03, 0x00);
    Gc(0x08, 0xFF);
    for (uint32_t a = 0; a < Vga::kPlaneSize; ++a)
      pc.Write8(0xA0000 + a, value);
  }

  // Loads glyphs into character map `map` of plane 2 as a BIOS font load does: plane 2 alone,
  // sequential addressing, then the text-mode settings back. Glyphs are 32 bytes apart.
  void LoadFont(const uint8_t* glyphs, int height, int count = 256, int first = 0, int map = 0) {
    Seq(0x02, 0x04);
    Seq(0x04, 0x07);
    Gc(0x04, 0x02);
    Gc(0x05, 0x00);
    Gc(0x06, 0x04);
    const uint32_t base = 0xA0000 + FontMapOffset(static_cast<uint8_t>(map));
    for (int g = 0; g < count; ++g) {
      for (int row = 0; row < 32; ++row) {
        const uint8_t bits = row < height ? glyphs[g * height + row] : uint8_t{0};
        pc.Write8(base + static_cast<uint32_t>((first + g) * 32 + row), bits);
      }
    }
    Seq(0x02, 0x03);
    Seq(0x04, 0x02);
    Gc(0x04, 0x00);
    Gc(0x05, 0x10);
    Gc(0x06, 0x0E);
  }

  // A character and attribute at text position (`column`, `row`) of a `columns`-wide screen.
  void PutCell(int column, int row, uint8_t code, uint8_t attribute, int columns = 80) {
    const uint32_t a = 0xB8000 + static_cast<uint32_t>((row * columns + column) * 2);
    pc.Write8(a, code);
    pc.Write8(a + 1, attribute);
  }
  void ClearText(uint8_t code = 0x00, uint8_t attribute = 0x07) {
    for (uint32_t a = 0; a < 0x8000; a += 2) {
      pc.Write8(0xB8000 + a, code);
      pc.Write8(0xB8000 + a + 1, attribute);
    }
  }

  // Halts until the card has started retrace `number`.
  void RunToFrame(uint64_t number) {
    while (vga.FrameNumber() < number)
      pc.Halt();
  }

  Frame Scan() const {
    Frame f;
    vga.ScanOut(f);
    return f;
  }

  Host host;
  MachineConfig config = Config();
  Machine pc{config, host};
  Vga& vga = pc.vga();
};

// The pixels of `frame` in the rectangle (x, y, w, h), row by row.
inline std::vector<uint32_t> Crop(const Frame& frame, int x, int y, int w, int h) {
  std::vector<uint32_t> out;
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i)
      out.push_back(frame.At(i, j));
  }
  return out;
}

}  // namespace zentil::machine::testing
