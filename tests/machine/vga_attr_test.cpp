#include <gtest/gtest.h>

#include <cstdint>

#include "machine/vga/vga.h"
#include "vga_test_support.h"

namespace zentil::machine {
namespace {

using testing::VgaMachine;

using VgaAttrTest = VgaMachine;

TEST_F(VgaAttrTest, WritesAlternateBetweenIndexAndData) {
  pc.In8(0x3DA);
  pc.Out8(0x3C0, 0x33);  // index 13h, display enabled
  pc.Out8(0x3C0, 0x05);
  EXPECT_EQ(vga.attribute().horizontalPixelPanning.raw, 0x05);
  // The flip-flop is back at the index: this write selects register 10h.
  pc.Out8(0x3C0, 0x30);
  pc.Out8(0x3C0, 0x04);
  EXPECT_EQ(vga.attribute().modeControl.raw, 0x04);
  EXPECT_EQ(vga.attribute().horizontalPixelPanning.raw, 0x05);
}

TEST_F(VgaAttrTest, InputStatusReadPutsFlipFlopAtIndex) {
  pc.In8(0x3DA);
  pc.Out8(0x3C0, 0x33);  // the flip-flop now expects data
  pc.In8(0x3DA);
  pc.Out8(0x3C0, 0x33);  // taken as an index again
  pc.Out8(0x3C0, 0x03);
  EXPECT_EQ(vga.attribute().horizontalPixelPanning.raw, 0x03);
  EXPECT_EQ(vga.attribute().address.raw, 0x33);
}

TEST_F(VgaAttrTest, MonochromeStatusPortDoesNotTouchFlipFlopInColourAddressing) {
  pc.In8(0x3DA);
  pc.Out8(0x3C0, 0x33);
  EXPECT_EQ(pc.In8(0x3BA), 0xFF);
  pc.Out8(0x3C0, 0x06);  // still data
  EXPECT_EQ(vga.attribute().horizontalPixelPanning.raw, 0x06);
}

TEST_F(VgaAttrTest, AddressReadsBackWithDisplayEnableBit) {
  pc.In8(0x3DA);
  pc.Out8(0x3C0, 0x32);
  EXPECT_EQ(pc.In8(0x3C0), 0x32);
  EXPECT_TRUE(vga.attribute().address.paletteAddressSource());
  EXPECT_EQ(vga.attribute().address.index(), 0x12);
}

TEST_F(VgaAttrTest, PaletteRegistersTakeSixBitsWhileOffTheDisplay) {
  for (uint8_t i = 0; i < 16; ++i)
    Palette(i, static_cast<uint8_t>(0xC0 | (i * 3)));
  for (uint8_t i = 0; i < 16; ++i) {
    pc.In8(0x3DA);
    pc.Out8(0x3C0, static_cast<uint8_t>(0x20 | i));
    EXPECT_EQ(pc.In8(0x3C1), i * 3) << int{i};
  }
}

TEST_F(VgaAttrTest, PaletteRegistersIgnoreWritesWhileTheDisplayUsesThem) {
  Palette(3, 0x11);
  Attr(3, 0x22, /*enableDisplay=*/true);
  EXPECT_EQ(vga.attribute().palette[3], 0x11);
}

TEST_F(VgaAttrTest, ControlRegistersReadBack) {
  struct Case {
    uint8_t index;
    uint8_t value;
  };
  for (const Case& c :
       {Case{0x10, 0x08}, Case{0x11, 0x15}, Case{0x12, 0x07}, Case{0x13, 0x04}, Case{0x14, 0x0C}}) {
    Attr(c.index, c.value);
    pc.In8(0x3DA);
    pc.Out8(0x3C0, static_cast<uint8_t>(0x20 | c.index));
    EXPECT_EQ(pc.In8(0x3C1), c.value) << int{c.index};
  }
}

TEST_F(VgaAttrTest, BlinkBitOfModeControl) {
  Attr(0x10, 0x0C);
  EXPECT_TRUE(vga.attribute().modeControl.blinkEnable());
  Attr(0x10, 0x04);
  EXPECT_FALSE(vga.attribute().modeControl.blinkEnable());
}

TEST(VgaAttrDacIndex, PaletteAndColourSelect) {
  struct Case {
    uint8_t mode;
    uint8_t colourSelect;
    uint8_t palette;
    uint8_t dacIndex;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x3F, 0x3F},  // the palette register as it stands
      {0x00, 0x0C, 0x15, 0xD5},  // colour select bits 3-2 give DAC bits 7-6
      {0x80, 0x02, 0x3A, 0x2A},  // P5-4 select: bits 5-4 from colour select bits 1-0
      {0x80, 0x0F, 0x05, 0xF5},
  };
  for (const Case& c : cases) {
    AttributeController attr;
    attr.modeControl.raw = c.mode;
    attr.colorSelect.raw = c.colourSelect;
    attr.palette[9] = c.palette;
    EXPECT_EQ(attr.DacIndex(9), c.dacIndex) << int{c.mode} << " " << int{c.colourSelect};
  }
}

}  // namespace
}  // namespace zentil::machine
