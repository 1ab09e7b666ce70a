#include "platform/text_rows.h"

#include <gtest/gtest.h>

#include "platform/attached_machine.h"

#include <cstdint>

#include "machine/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace zentil {
namespace {

struct TextRowsTest : testing::AttachedMachineTest {
  uint8_t Crtc(uint8_t index) {
    pc.Out8(0x3D4, index);
    return pc.In8(0x3D5);
  }
  int Rows() { return pc.Read8(0x484) + 1; }
  int CharHeight() { return pc.Read16(0x485); }
  int CellHeight() { return (Crtc(0x09) & 0x1F) + 1; }
  // Lines the card shows: the sync polarity, halved when each line is scanned twice.
  int ScanLines() {
    const int polarity = pc.In8(0x3CC) >> 6;
    const int lines = polarity == 2 ? 350 : polarity == 3 ? 480 : 400;
    return Crtc(0x09) & 0x80 ? lines / 2 : lines;
  }
};

struct RowsCase {
  uint8_t rows;
  int scanLines;
  int height;
  int resultRows;
};

TEST_F(TextRowsTest, TwoCallsGiveTheRowsWithTheirScanLinesAndFont) {
  const RowsCase cases[] = {
      {12, 200, 16, 12},
      {14, 200, 14, 14},
      {21, 350, 16, 21},
      {25, 400, 16, 25},
      {28, 400, 14, 28},
      {43, 350, 8, 43},
      {50, 400, 8, 50},
      // Any other number: 400 lines and the 8 x 16 font.
      {30, 400, 16, 25},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(int{c.rows});
    SetTextRows(c.rows);
    SetTextRows(c.rows);
    EXPECT_EQ(pc.Read8(0x449), 3);
    EXPECT_EQ(ScanLines(), c.scanLines);
    EXPECT_EQ(CellHeight(), c.height);
    EXPECT_EQ(CharHeight(), c.height);
    EXPECT_EQ(Rows(), c.resultRows);
  }
}

TEST_F(TextRowsTest, OneCallFollowsTheScanLinesSelectedBefore) {
  // From the 400-line start: 43 rows asks for 350 lines, which the next mode set brings.
  SetTextRows(43);
  EXPECT_EQ(ScanLines(), 400);
  EXPECT_EQ(CellHeight(), 8);
  EXPECT_EQ(Rows(), 50);
  SetTextRows(43);
  EXPECT_EQ(ScanLines(), 350);
  EXPECT_EQ(Rows(), 43);
  // From 350 lines, one call for 25 rows gives 21 rows of 8 x 16; the second gives 25.
  SetTextRows(25);
  EXPECT_EQ(ScanLines(), 350);
  EXPECT_EQ(Rows(), 21);
  SetTextRows(25);
  EXPECT_EQ(ScanLines(), 400);
  EXPECT_EQ(Rows(), 25);
}

TEST_F(TextRowsTest, TheViewerSetUps) {
  // EGA25: 43 rows, then mode 3 again.
  SetTextRows(43);
  SetVideoMode(3);
  EXPECT_EQ(ScanLines(), 350);
  EXPECT_EQ(CellHeight(), 14);
  EXPECT_EQ(Rows(), 25);
  // VGA25: 50 rows, then 25 rows.
  SetTextRows(50);
  SetTextRows(25);
  EXPECT_EQ(ScanLines(), 400);
  EXPECT_EQ(CellHeight(), 16);
  EXPECT_EQ(Rows(), 25);
  // EGA43: 50, 25, 43, 43.
  for (int rows : {50, 25, 43, 43})
    SetTextRows(static_cast<uint8_t>(rows));
  EXPECT_EQ(ScanLines(), 350);
  EXPECT_EQ(CellHeight(), 8);
  EXPECT_EQ(Rows(), 43);
  // VGA50: 50, 25, 50.
  for (int rows : {50, 25, 50})
    SetTextRows(static_cast<uint8_t>(rows));
  EXPECT_EQ(ScanLines(), 400);
  EXPECT_EQ(CellHeight(), 8);
  EXPECT_EQ(Rows(), 50);
}

TEST_F(TextRowsTest, ScreenContentsSurvive) {
  pc.Write8(0xB8000 + 2 * 1234, 'w');
  pc.Write8(0xB8000 + 2 * 1234 + 1, 0x3B);
  for (int rows : {43, 43, 50, 25, 14})
    SetTextRows(static_cast<uint8_t>(rows));
  EXPECT_EQ(pc.Read8(0xB8000 + 2 * 1234), 'w');
  EXPECT_EQ(pc.Read8(0xB8000 + 2 * 1234 + 1), 0x3B);
}

TEST_F(TextRowsTest, HideAndShowCursorKeepTheShape) {
  const uint8_t start = Crtc(0x0A);
  const uint8_t end = Crtc(0x0B);
  ASSERT_EQ(start & 0x20, 0);
  HideCursor();
  EXPECT_EQ(Crtc(0x0A), start | 0x20);
  EXPECT_EQ(Crtc(0x0B), end);
  EXPECT_EQ(pc.Read8(0x461), start | 0x20);
  HideCursor();  // twice changes nothing more
  EXPECT_EQ(Crtc(0x0A), start | 0x20);
  ShowCursor();
  EXPECT_EQ(Crtc(0x0A), start);
  EXPECT_EQ(Crtc(0x0B), end);
  EXPECT_EQ(pc.Read16(0x460), start << 8 | end);
  // A hidden cursor stays hidden across a change of rows only until the font load sets the
  // shape for the new cell height, as the BIOS does; the viewer hides it again afterwards.
  HideCursor();
  SetTextRows(50);
  EXPECT_EQ(Crtc(0x0A) & 0x20, 0);
  EXPECT_EQ(Crtc(0x0A), 6);
  EXPECT_EQ(Crtc(0x0B), 7);
}

}  // namespace
}  // namespace zentil
