#include <gtest/gtest.h>

#include <cstdint>

#include "machine/vga/vga.h"
#include "vga_test_support.h"

namespace zentil::machine {
namespace {

using testing::VgaMachine;

using VgaCrtcTest = VgaMachine;

TEST_F(VgaCrtcTest, EveryRegisterReadsBackWhatWasWritten) {
  Crtc(0x11, 0x0E);  // protection off
  for (uint8_t i = 0; i <= 0x18; ++i) {
    if (i == 0x11)
      continue;
    const uint8_t value = static_cast<uint8_t>(0x5A ^ (i * 13));
    Crtc(i, value);
    EXPECT_EQ(ReadCrtc(i), value) << "register " << int{i};
  }
  EXPECT_EQ(ReadCrtc(0x11), 0x0E);
}

TEST_F(VgaCrtcTest, IndexReadsBack) {
  pc.Out8(0x3D4, 0x0A);
  EXPECT_EQ(pc.In8(0x3D4), 0x0A);
}

TEST_F(VgaCrtcTest, ProtectBitGuardsTimingRegistersButNotLineCompareBit8) {
  Crtc(0x11, 0x0E);
  for (uint8_t i = 0; i <= 0x07; ++i)
    Crtc(i, 0x00);
  Crtc(0x11, 0x8E);
  for (uint8_t i = 0; i <= 0x07; ++i)
    Crtc(i, 0xFF);
  for (uint8_t i = 0; i <= 0x06; ++i)
    EXPECT_EQ(ReadCrtc(i), 0x00) << "register " << int{i};
  EXPECT_EQ(ReadCrtc(0x07), 0x10);
  // Registers above 07h stay writable.
  Crtc(0x08, 0x03);
  EXPECT_EQ(ReadCrtc(0x08), 0x03);
  Crtc(0x11, 0x0E);
  Crtc(0x00, 0x5F);
  EXPECT_EQ(ReadCrtc(0x00), 0x5F);
}

TEST_F(VgaCrtcTest, MonochromeAddressingMovesTheCrtcTo3B4) {
  Crtc(0x0E, 0x12);
  pc.Out8(0x3C2, 0x62);  // I/O address select 0
  EXPECT_EQ(pc.In8(0x3CC), 0x62);
  pc.Out8(0x3D4, 0x0E);
  pc.Out8(0x3D5, 0x34);
  EXPECT_EQ(pc.In8(0x3D5), 0xFF);
  EXPECT_EQ(pc.In8(0x3DA), 0xFF);
  pc.Out8(0x3B4, 0x0E);
  EXPECT_EQ(pc.In8(0x3B5), 0x12);
  pc.Out8(0x3B5, 0x56);
  EXPECT_EQ(vga.crtc().cursorLocationHigh.raw, 0x56);
  EXPECT_NE(pc.In8(0x3BA), 0xFF);
}

TEST_F(VgaCrtcTest, CursorStartAndEndFields) {
  Crtc(0x0A, 0x2D);
  Crtc(0x0B, 0x4E);
  EXPECT_TRUE(vga.crtc().cursorStart.cursorDisabled());
  EXPECT_EQ(vga.crtc().cursorStart.cursorStart(), 0x0D);
  EXPECT_EQ(vga.crtc().cursorEnd.cursorEnd(), 0x0E);
  EXPECT_EQ(vga.crtc().cursorEnd.cursorSkew(), 2);
}

TEST_F(VgaCrtcTest, WideCountsGatherTheirOverflowBits) {
  struct Case {
    const testing::VgaModeRegisters* mode;
    uint32_t totalLines;
    uint32_t displayLines;
    uint32_t retraceStart;
    uint32_t lineCompare;
    uint32_t displayChars;
  };
  const Case cases[] = {
      {&testing::kText400, 449, 400, 412, 1023, 80},
      {&testing::kText350, 449, 350, 387, 1023, 80},
      {&testing::kMode12, 525, 480, 490, 1023, 80},
      {&testing::kText40Columns, 449, 400, 412, 1023, 40},
  };
  for (const Case& c : cases) {
    Program(*c.mode);
    SCOPED_TRACE(c.mode->name);
    EXPECT_EQ(vga.crtc().VerticalTotalLines(), c.totalLines);
    EXPECT_EQ(vga.crtc().VerticalDisplayLines(), c.displayLines);
    EXPECT_EQ(vga.crtc().VerticalRetraceStartLine(), c.retraceStart);
    EXPECT_EQ(vga.crtc().LineCompareLine(), c.lineCompare);
    EXPECT_EQ(vga.crtc().HorizontalDisplayChars(), c.displayChars);
  }
}

TEST_F(VgaCrtcTest, StartAddressAndCursorLocationSpanTwoRegisters) {
  Crtc(0x0C, 0x12);
  Crtc(0x0D, 0x34);
  Crtc(0x0E, 0x07);
  Crtc(0x0F, 0xD0);
  EXPECT_EQ(vga.crtc().StartAddress(), 0x1234);
  EXPECT_EQ(vga.crtc().CursorLocation(), 0x07D0);
}

}  // namespace
}  // namespace zentil::machine
