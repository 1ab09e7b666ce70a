#include "platform/vga.h"

#include <gtest/gtest.h>

#include "platform/attached_machine.h"

#include <array>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/pc.h"

namespace zentil {
namespace {

struct VgaUnitTest : testing::AttachedMachineTest {
  std::array<uint8_t, 3> Entry(uint8_t index) {
    std::array<uint8_t, 3> c{};
    ReadDacEntry(index, c[0], c[1], c[2]);
    return c;
  }
};

TEST_F(VgaUnitTest, DacEntryWriteAndRead) {
  WriteDacEntry(0x80, 1, 32, 63);
  EXPECT_EQ(Entry(0x80), (std::array<uint8_t, 3>{1, 32, 63}));
  EXPECT_EQ(pc.vga().dac().entries[0x80].red, 1);
  EXPECT_EQ(Entry(0x7F), (std::array<uint8_t, 3>{0, 0, 0})) << "neighbours untouched";
  EXPECT_EQ(Entry(0x81), (std::array<uint8_t, 3>{0, 0, 0}));
}

struct StepCase {
  std::array<uint8_t, 3> from;
  std::array<uint8_t, 3> target;
  int calls;  // calls until the entry equals its target
};

TEST_F(VgaUnitTest, StepDacEntryTowardMovesOneUnitPerCallAndStops) {
  const StepCase cases[] = {
      {{0, 0, 0}, {21, 21, 21}, 21},   {{63, 63, 63}, {0, 0, 0}, 63},
      {{0, 63, 30}, {63, 0, 30}, 63},  // up, down and equal at once
      {{10, 20, 30}, {12, 19, 30}, 2}, {{5, 5, 5}, {5, 5, 5}, 0},
  };
  for (const StepCase& c : cases) {
    WriteDacEntry(9, c.from[0], c.from[1], c.from[2]);
    std::array<uint8_t, 3> last = c.from;
    for (int i = 1; i <= c.calls; ++i) {
      StepDacEntryToward(9, c.target[0], c.target[1], c.target[2]);
      const std::array<uint8_t, 3> now = Entry(9);
      for (int k = 0; k < 3; ++k) {
        const int moved = now[k] - last[k];
        const int wanted = c.target[k] > last[k] ? 1 : c.target[k] < last[k] ? -1 : 0;
        ASSERT_EQ(moved, wanted) << "call " << i << " component " << k;
      }
      last = now;
    }
    EXPECT_EQ(Entry(9), c.target);
    // At the target it stays.
    for (int i = 0; i < 3; ++i)
      StepDacEntryToward(9, c.target[0], c.target[1], c.target[2]);
    EXPECT_EQ(Entry(9), c.target);
  }
}

TEST_F(VgaUnitTest, DacTableRoundTrip) {
  DacTable table{};
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<uint8_t>((i * 37 + 11) % 64);
  WriteDacTable(table);
  DacTable back{};
  back.fill(0xEE);
  ReadDacTable(back);
  EXPECT_EQ(back, table);
  EXPECT_EQ(Entry(255), (std::array<uint8_t, 3>{table[765], table[766], table[767]}));
}

TEST_F(VgaUnitTest, PutPlanarPixelChangesOnlyItsBitInEveryPlane) {
  SetVideoMode(0x12);
  // A pattern in every plane, so that a bit that should stay can be seen to stay.
  std::vector<uint8_t> pattern(0x10000, 0x5A);
  pc.WriteBlock(0xA0000, pattern.data(), pattern.size());
  std::array<std::vector<uint8_t>, 4> before;
  for (int p = 0; p < 4; ++p)
    before[p].assign(pc.vga().Plane(p), pc.vga().Plane(p) + 0x10000);

  for (const uint8_t colour : {uint8_t{0x0F}, uint8_t{0x00}, uint8_t{0x09}}) {
    PutPlanarPixel(639, 479, colour);
    for (int p = 0; p < 4; ++p) {
      const uint8_t* plane = pc.vga().Plane(p);
      const uint8_t bit = (colour >> p) & 1;
      ASSERT_EQ(plane[0x95FF], (before[p][0x95FF] & 0xFE) | bit) << int{colour} << " plane " << p;
      for (uint32_t i = 0; i < 0x10000; ++i) {
        if (i != 0x95FF) {
          ASSERT_EQ(plane[i], before[p][i]) << "plane " << p << " at " << i;
        }
      }
    }
  }
  // The leftmost pixel of a byte is bit 7; registers 1 and 8 stay as the call set them.
  PutPlanarPixel(8, 0, 0x06);
  EXPECT_EQ(pc.vga().Plane(0)[1], 0x5A & 0x7F);
  EXPECT_EQ(pc.vga().Plane(1)[1], 0x5A | 0x80);
  EXPECT_EQ(pc.vga().Plane(2)[1], 0x5A | 0x80);
  EXPECT_EQ(pc.vga().Plane(3)[1], 0x5A & 0x7F);
  EXPECT_EQ(pc.vga().graphics().enableSetReset.raw, 0x0F);
  EXPECT_EQ(pc.vga().graphics().bitMask.raw, 0x80);
}

TEST_F(VgaUnitTest, LastColumnIndexFollowsTheMode) {
  const std::array<std::pair<uint8_t, uint16_t>, 5> cases = {
      {{0x01, 39}, {0x03, 79}, {0x00, 39}, {0x12, 79}, {0x02, 79}}};
  for (const auto& [mode, last] : cases) {
    SetVideoMode(mode);
    EXPECT_EQ(LastColumnIndex(), last) << int{mode};
  }
}

TEST_F(VgaUnitTest, SetVideoModeClearsTheScreen) {
  pc.Write8(0xB8000, 'X');
  SetVideoMode(3);
  EXPECT_EQ(pc.Read8(0xB8000), ' ');
  EXPECT_EQ(pc.Read8(0x449), 3);
}

TEST_F(VgaUnitTest, WaitVerticalRetraceReturnsAtTheStartOfEachRetrace) {
  WaitVerticalRetrace();
  const uint64_t first = pc.Now();
  // Right at the start: the retrace bit is on, and it began only a few bus accesses ago.
  EXPECT_EQ(pc.In8(0x3DA) & 0x08, 0x08);
  EXPECT_LE(pc.Now() - pc.vga().RetraceStartTick(), 4u);
  const uint64_t frame = pc.vga().FrameNumber();
  // A call during the retrace waits for the next one: one frame of about 1/70 s later.
  WaitVerticalRetrace();
  EXPECT_EQ(pc.vga().FrameNumber(), frame + 1);
  EXPECT_NEAR(static_cast<double>(pc.Now() - first), machine::kTicksPerSecond / 70.09, 10.0);
  EXPECT_LE(pc.Now() - pc.vga().RetraceStartTick(), 4u);
  // The read left the attribute flip-flop at the index: the next write to 3C0h is an index.
  pc.Out8(0x3C0, 0x33);
  EXPECT_EQ(pc.In8(0x3C0), 0x33);
}

TEST_F(VgaUnitTest, PanningAndPresetRowScan) {
  WaitVerticalRetrace();
  SetHorizontalPanning(5);
  EXPECT_EQ(pc.vga().attribute().horizontalPixelPanning.raw, 5);
  EXPECT_TRUE(pc.vga().attribute().address.paletteAddressSource()) << "display stays on";
  SetPresetRowScan(11);
  EXPECT_EQ(pc.vga().crtc().presetRowScan.raw, 11);
  SetPresetRowScan(0);
  EXPECT_EQ(pc.vga().crtc().presetRowScan.raw, 0);
}

TEST_F(VgaUnitTest, PaletteRegistersReadBackAndTheDisplayStaysOn) {
  SetVideoMode(0x03);
  const uint8_t expected[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (uint8_t i = 0; i < 16; ++i)
    EXPECT_EQ(ReadPaletteRegister(i), expected[i]) << int{i};
  EXPECT_TRUE(pc.vga().attribute().address.paletteAddressSource());
  EXPECT_FALSE(pc.vga().attribute().expectData) << "the flip-flop is left at the index";
}

TEST_F(VgaUnitTest, ColourPlaneEnable) {
  SetVideoMode(0x03);
  pc.Out8(0x3C0, 0x10);  // a write left half done: the unit resets the flip-flop first
  SetColourPlaneEnable(0x07);
  EXPECT_EQ(pc.vga().attribute().colorPlaneEnable.colorPlaneEnable(), 0x07);
  EXPECT_FALSE(pc.vga().attribute().expectData);
  EXPECT_TRUE(pc.vga().attribute().address.paletteAddressSource());
  SetColourPlaneEnable(0x0F);
  EXPECT_EQ(pc.vga().attribute().colorPlaneEnable.colorPlaneEnable(), 0x0F);
}

}  // namespace
}  // namespace zentil
