#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "machine/vga/vga.h"
#include "vga_test_support.h"

namespace zentil::machine {
namespace {

using testing::VgaMachine;

class VgaMemoryTest : public VgaMachine {
 protected:
  std::array<uint8_t, 4> PlanesAt(uint32_t address) const {
    return {vga.Plane(0)[address], vga.Plane(1)[address], vga.Plane(2)[address],
            vga.Plane(3)[address]};
  }
  // Puts distinct bytes into the four planes at `address` through map mask writes.
  void SetPlanes(uint32_t address, std::array<uint8_t, 4> bytes) {
    Seq(0x04, 0x06);
    Gc(0x05, 0x00);
    Gc(0x06, 0x05);
    Gc(0x01, 0x00);
    Gc(0x03, 0x00);
    Gc(0x08, 0xFF);
    for (int p = 0; p < 4; ++p) {
      Seq(0x02, static_cast<uint8_t>(1 << p));
      pc.Write8(0xA0000 + address, bytes[p]);
    }
    Seq(0x02, 0x0F);
  }
  // The pixel plot of the 16-colour mode: set/reset for all planes, one bit of the mask, a read
  // to load the latches and a write.
  void PutPlanarPixel(int x, int y, uint8_t colour) {
    Gc(0x01, 0x0F);
    Gc(0x00, colour);
    Gc(0x08, static_cast<uint8_t>(0x80 >> (x % 8)));
    const uint32_t a = 0xA0000 + static_cast<uint32_t>(y * 80 + x / 8);
    pc.Write8(a, pc.Read8(a));
  }
};

TEST_F(VgaMemoryTest, PlanarPixelAtBottomRightChangesOnlyBit0Of95FFh) {
  Program(testing::kMode12);
  for (uint8_t colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(int{colour});
    const std::array<uint8_t, 4> before = {0xA5, 0x5A, 0xF0, 0x0F};
    SetPlanes(0x95FF, before);
    SetPlanes(0x95FE, before);
    PutPlanarPixel(639, 479, colour);
    const std::array<uint8_t, 4> after = PlanesAt(0x95FF);
    for (int p = 0; p < 4; ++p) {
      const uint8_t expected = static_cast<uint8_t>((before[p] & 0xFE) | ((colour >> p) & 1));
      EXPECT_EQ(after[p], expected) << "plane " << p;
    }
    EXPECT_EQ(PlanesAt(0x95FE), before);
  }
}

TEST_F(VgaMemoryTest, WriteModesThroughLatchesAndBitMask) {
  // Latches hold 0xF0/0x0F/0xCC/0x33 from a read of address 0; CPU data is 0x96.
  struct Case {
    const char* name;
    uint8_t mode;
    uint8_t setReset;
    uint8_t enableSetReset;
    uint8_t rotate;  // data rotate register: count and function
    uint8_t bitMask;
    std::array<uint8_t, 4> planes;
  };
  const Case cases[] = {
      {"mode 0 data", 0x00, 0x00, 0x00, 0x00, 0xFF, {0x96, 0x96, 0x96, 0x96}},
      {"mode 0 masked", 0x00, 0x00, 0x00, 0x00, 0x0F, {0xF6, 0x06, 0xC6, 0x36}},
      {"mode 0 set/reset", 0x00, 0x05, 0x0F, 0x00, 0xFF, {0xFF, 0x00, 0xFF, 0x00}},
      {"mode 0 partly set/reset", 0x00, 0x01, 0x03, 0x00, 0xFF, {0xFF, 0x00, 0x96, 0x96}},
      {"mode 0 set/reset masked", 0x00, 0x0F, 0x0F, 0x00, 0x81, {0xF1, 0x8F, 0xCD, 0xB3}},
      {"mode 0 set/reset xor", 0x00, 0x05, 0x0F, 0x18, 0xFF, {0x0F, 0x0F, 0x33, 0x33}},
      {"mode 0 rotated by 4", 0x00, 0x00, 0x00, 0x04, 0xFF, {0x69, 0x69, 0x69, 0x69}},
      {"mode 0 and", 0x00, 0x00, 0x00, 0x08, 0xFF, {0x90, 0x06, 0x84, 0x12}},
      {"mode 0 or", 0x00, 0x00, 0x00, 0x10, 0xFF, {0xF6, 0x9F, 0xDE, 0xB7}},
      {"mode 0 xor", 0x00, 0x00, 0x00, 0x18, 0xFF, {0x66, 0x99, 0x5A, 0xA5}},
      {"mode 1 copies the latches", 0x01, 0x0F, 0x0F, 0x18, 0x00, {0xF0, 0x0F, 0xCC, 0x33}},
      {"mode 2 colour from data", 0x02, 0x00, 0x00, 0x00, 0x3C, {0xC0, 0x3F, 0xFC, 0x03}},
      {"mode 3 data narrows mask", 0x03, 0x0A, 0x00, 0x00, 0xF0, {0x60, 0x9F, 0x4C, 0xB3}},
  };
  Program(testing::kMode12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPlanes(0, {0xF0, 0x0F, 0xCC, 0x33});
    Gc(0x05, c.mode);
    Gc(0x00, c.setReset);
    Gc(0x01, c.enableSetReset);
    Gc(0x03, c.rotate);
    Gc(0x08, c.bitMask);
    pc.Read8(0xA0000);  // loads the latches
    pc.Write8(0xA0000, 0x96);
    EXPECT_EQ(PlanesAt(0), c.planes);
    Gc(0x03, 0x00);
  }
}

TEST_F(VgaMemoryTest, ReadModesPickAPlaneOrCompareColours) {
  Program(testing::kMode12);
  SetPlanes(0x100, {0xF0, 0xCC, 0xAA, 0x00});
  for (uint8_t plane = 0; plane < 4; ++plane) {
    Gc(0x04, plane);
    EXPECT_EQ(pc.Read8(0xA0100), PlanesAt(0x100)[plane]) << int{plane};
  }
  // Read mode 1: pixels equal to colour 7 (planes 0-2 set, plane 3 clear).
  Gc(0x05, 0x08);
  Gc(0x02, 0x07);
  Gc(0x07, 0x0F);
  EXPECT_EQ(pc.Read8(0xA0100), 0x80);
  // Plane 2 don't care: colours 3 and 7 both match.
  Gc(0x07, 0x0B);
  EXPECT_EQ(pc.Read8(0xA0100), 0xC0);
  Gc(0x07, 0x00);
  EXPECT_EQ(pc.Read8(0xA0100), 0xFF);
}

TEST_F(VgaMemoryTest, ReadLoadsAllFourLatches) {
  Program(testing::kMode12);
  SetPlanes(0x2000, {1, 2, 3, 4});
  pc.Read8(0xA2000);
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(vga.Latch(p), p + 1);
}

TEST_F(VgaMemoryTest, Chain4SpreadsConsecutiveBytesOverThePlanes) {
  Program(testing::kMode13);
  for (uint32_t a = 0; a < 8; ++a)
    pc.Write8(0xA0000 + 0x1230 + a, static_cast<uint8_t>(0x40 + a));
  for (uint32_t a = 0; a < 8; ++a) {
    const uint32_t plane = (0x1230 + a) & 3, offset = (0x1230 + a) & ~3u;
    EXPECT_EQ(vga.Plane(static_cast<int>(plane))[offset], 0x40 + a) << a;
    EXPECT_EQ(pc.Read8(0xA0000 + 0x1230 + a), 0x40 + a) << a;
  }
  // Pixel 320 x 200 - 1 is the last byte of the first 64000.
  pc.Write8(0xA0000 + 63999, 0x77);
  EXPECT_EQ(vga.Plane(3)[63996], 0x77);
  // The map mask still filters: plane 1 off, so byte 1 is not written.
  Seq(0x02, 0x0D);
  pc.Write8(0xA0001, 0x99);
  EXPECT_NE(vga.Plane(1)[0], 0x99);
}

TEST_F(VgaMemoryTest, OddEvenPutsCharactersInPlane0AndAttributesInPlane1) {
  Program(testing::kText400);
  pc.Write8(0xB8000, 'A');
  pc.Write8(0xB8001, 0x1F);
  pc.Write8(0xB8002, 'B');
  pc.Write8(0xB8003, 0x2E);
  EXPECT_EQ(vga.Plane(0)[0], 'A');
  EXPECT_EQ(vga.Plane(1)[0], 0x1F);
  EXPECT_EQ(vga.Plane(0)[2], 'B');
  EXPECT_EQ(vga.Plane(1)[2], 0x2E);
  EXPECT_NE(vga.Plane(0)[1], 0x1F);
  EXPECT_EQ(pc.Read8(0xB8000), 'A');
  EXPECT_EQ(pc.Read8(0xB8001), 0x1F);
  EXPECT_EQ(pc.Read8(0xB8003), 0x2E);
  EXPECT_EQ(pc.Read16(0xB8002), 0x2E42);
}

TEST_F(VgaMemoryTest, FontLoadReachesPlane2Sequentially) {
  Program(testing::kText400);
  pc.Write8(0xB8000 + 'Z' * 32, 'T');
  pc.Write8(0xB8000 + 'Z' * 32 + 1, 0x4E);
  const uint8_t glyph[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  LoadFont(glyph, 16, 1, 'Z');
  for (int row = 0; row < 16; ++row)
    EXPECT_EQ(vga.Plane(2)['Z' * 32 + row], row + 1);
  for (int row = 16; row < 32; ++row)
    EXPECT_EQ(vga.Plane(2)['Z' * 32 + row], 0);
  // Text memory in planes 0 and 1 is untouched by it.
  EXPECT_EQ(vga.Plane(0)['Z' * 32], 'T');
  EXPECT_EQ(vga.Plane(1)['Z' * 32], 0x4E);
}

TEST_F(VgaMemoryTest, MemoryMapSelectDecidesWhichWindowAnswers) {
  struct Case {
    uint8_t misc;     // graphics controller register 06h
    uint32_t linear;  // CPU address written and read
    bool mapped;
    uint32_t planeOffset;  // where the byte lands when mapped
  };
  const Case cases[] = {
      {0x01, 0xA0010, true, 0x0010}, {0x01, 0xB0010, true, 0x0010}, {0x01, 0xB8010, true, 0x8010},
      {0x05, 0xA0010, true, 0x0010}, {0x05, 0xB0010, false, 0},     {0x05, 0xB8010, false, 0},
      {0x09, 0xA0010, false, 0},     {0x09, 0xB0010, true, 0x0010}, {0x09, 0xB8010, false, 0},
      {0x0D, 0xA0010, false, 0},     {0x0D, 0xB0010, false, 0},     {0x0D, 0xB8010, true, 0x0010},
  };
  Program(testing::kMode12);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.misc} << " " << c.linear);
    SetPlanes(0x0010, {0x11, 0x11, 0x11, 0x11});
    SetPlanes(0x8010, {0x11, 0x11, 0x11, 0x11});
    Gc(0x06, c.misc);
    Gc(0x04, 0x00);
    pc.Write8(c.linear, 0x5C);
    if (c.mapped) {
      EXPECT_EQ(vga.Plane(0)[c.planeOffset], 0x5C);
      EXPECT_EQ(pc.Read8(c.linear), 0x5C);
    } else {
      EXPECT_EQ(vga.Plane(0)[0x0010], 0x11);
      EXPECT_EQ(vga.Plane(0)[0x8010], 0x11);
      EXPECT_EQ(pc.Read8(c.linear), 0xFF);
    }
    Gc(0x06, 0x05);
  }
}

TEST_F(VgaMemoryTest, RamEnableOffCutsTheCpuOff) {
  Program(testing::kMode12);
  SetPlanes(0, {0x42, 0x42, 0x42, 0x42});
  pc.Out8(0x3C2, 0xE1);
  pc.Write8(0xA0000, 0x00);
  EXPECT_EQ(pc.Read8(0xA0000), 0xFF);
  EXPECT_EQ(vga.Plane(0)[0], 0x42);
}

}  // namespace
}  // namespace zentil::machine
