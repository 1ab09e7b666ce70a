// The graphics kinds' decisions as tables: the rows drawn per screen, the loop each scroller
// setting runs, the velocity steps and limits, the MCGA sweep, the centring, the release codes
// that end the VGA loop's flush, and the palette commands that need a new pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "viewer/scrollers.h"
#include "viewer/view_keys.h"

namespace zentil {
namespace {

TEST(GraphicsGeometry, ShortDocumentsDrawOnlyTheirOwnRows) {
  struct Case {
    int32_t rowCount;
    int32_t usedRows;
    uint16_t screenRows;
    int32_t drawnRows;
  };
  const std::vector<Case> cases = {
      {200, 37, 200, 37},                        // padded: only the document's rows
      {200, 200, 200, 200},                      // exactly one screenful draws all of it
      {201, 201, 200, 200},                      // taller than a screen: a whole screenful
      {5000, 5000, 200, 200}, {120, 0, 120, 0},  // an empty document draws nothing
      {120, 119, 120, 119},   {121, 121, 120, 120},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawnRows(c.rowCount, c.usedRows, c.screenRows, LastTopRow(c.rowCount, c.screenRows)),
              c.drawnRows)
        << c.rowCount << " rows, " << c.usedRows << " used, on " << c.screenRows;
  }
}

TEST(GraphicsGeometry, PicturesAreCentred) {
  EXPECT_EQ(McgaRowStart(80), 120);  // pixels 120 to 199
  EXPECT_EQ(McgaRowStart(320), 0);   // the whole width
  EXPECT_EQ(McgaRowStart(160), 80);
  EXPECT_EQ(McgaRowStart(5), 158);
  EXPECT_EQ(VgaCellX(80, 0), 240);  // pixels 240 to 399
  EXPECT_EQ(VgaCellX(80, 79), 398);
  EXPECT_EQ(VgaCellX(320, 0), 0);
  EXPECT_EQ(VgaCellX(320, 319), 638);
  EXPECT_EQ(VgaCellX(5, 4), 323);
}

TEST(GraphicsScrollers, EachSettingRunsItsLoop) {
  const std::vector<std::pair<uint8_t, ScrollerKind>> mcga = {
      {0, ScrollerKind::kSmoothManual}, {1, ScrollerKind::kBouncyManual},
      {2, ScrollerKind::kTextManual},   {3, ScrollerKind::kSmoothAuto},
      {4, ScrollerKind::kSmoothManual},  // a BIN file under MODEMulate
      {5, ScrollerKind::kTextManual},
  };
  for (const auto& [scroller, kind] : mcga)
    EXPECT_EQ(McgaScrollerKindFor(scroller), kind) << int{scroller};
  // The VGA kind's one loop stops at the edges for Smooth Manual, and bounces for the rest.
  const std::vector<std::pair<uint8_t, ScrollerKind>> vga = {
      {0, ScrollerKind::kSmoothManual}, {1, ScrollerKind::kBouncyManual},
      {2, ScrollerKind::kBouncyManual}, {3, ScrollerKind::kBouncyManual},
      {4, ScrollerKind::kSmoothManual},
  };
  for (const auto& [scroller, kind] : vga)
    EXPECT_EQ(VgaEdgeKindFor(scroller), kind) << int{scroller};
}

TEST(GraphicsScrollers, VelocityStepsLimitsAndDecay) {
  struct Case {
    int8_t velocity;
    VerticalDrive drive;
    int8_t next;
  };
  using enum VerticalDrive;
  const std::vector<Case> cases = {
      {0, kDown, 1},       {4, kDown, 5},      {5, kDown, 5},       {-5, kDown, -4},
      {0, kUp, -1},        {-4, kUp, -5},      {-5, kUp, -5},       {3, kUp, 2},
      {0, kPageDown, 2},   {9, kPageDown, 11},  // inside the limit: the step may pass it
      {10, kPageDown, 10}, {-9, kPageUp, -11}, {-10, kPageUp, -10}, {0, kPageUp, -2},
      {5, kNone, 4},       {-5, kNone, -4},    {0, kNone, 0},       {11, kNone, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextGraphicsVelocity(c.velocity, c.drive), c.next)
        << int{c.velocity} << " driven by " << int(c.drive);
  }
}

// The sweep's motion as the loop makes it, from the pure steps alone: the top row drawn in each
// frame.
std::vector<int32_t> SweepRows(int32_t lastTopRow, int frames) {
  std::vector<int32_t> drawn;
  int32_t scrollY = 0;
  int8_t velocity = 0;
  uint8_t autoUp = 0;
  for (int frame = 1; frame <= frames; ++frame) {
    scrollY = std::clamp<int32_t>(scrollY, 0, lastTopRow);
    drawn.push_back(scrollY);
    scrollY += velocity;
    if (frame % 2 == 0)
      velocity = NextSweepVelocity(velocity, autoUp);
    autoUp = NextSweepDirection(scrollY, lastTopRow, autoUp);
  }
  return drawn;
}

TEST(GraphicsScrollers, TheSweepAcceleratesTurnsAndComesBack) {
  const std::vector<int32_t> rows = SweepRows(100, 130);
  const std::vector<int32_t> start(rows.begin(), rows.begin() + 13);
  EXPECT_EQ(start, (std::vector<int32_t>{0, 0, 0, 1, 2, 4, 6, 9, 12, 16, 20, 25, 30}));
  // It rests three frames at the bottom, then one sweep down and up takes 60 frames.
  int firstAtBottom = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == 100 && firstAtBottom < 0)
      firstAtBottom = static_cast<int>(i);
  }
  ASSERT_GE(firstAtBottom, 0);
  EXPECT_EQ(rows[firstAtBottom + 1], 100);
  EXPECT_EQ(rows[firstAtBottom + 2], 100);
  EXPECT_LT(rows[firstAtBottom + 3], 100);
  EXPECT_LT(rows[firstAtBottom - 1], 100);
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(rows[static_cast<size_t>(i) + 60], rows[static_cast<size_t>(i)]) << "frame " << i;
  for (int32_t r : rows) {
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 100);
  }
}

TEST(GraphicsScrollers, SweepDirectionTurnsNearEachEnd) {
  struct Case {
    int32_t scrollY;
    int32_t lastTopRow;
    uint8_t autoUp;
    uint8_t next;
  };
  const std::vector<Case> cases = {
      {0, 100, 1, 0},  {34, 100, 1, 0}, {35, 100, 1, 1},  {50, 100, 0, 0},
      {65, 100, 0, 0}, {66, 100, 0, 1}, {100, 100, 0, 1}, {10, 0, 0, 1},  // both: up wins
      {0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextSweepDirection(c.scrollY, c.lastTopRow, c.autoUp), c.next)
        << c.scrollY << " of " << c.lastTopRow;
  }
  EXPECT_EQ(NextSweepVelocity(0, 0), 1);
  EXPECT_EQ(NextSweepVelocity(5, 0), 5);
  EXPECT_EQ(NextSweepVelocity(5, 1), 4);
  EXPECT_EQ(NextSweepVelocity(-5, 1), -5);
}

TEST(GraphicsScrollers, OnlyARealReleaseEndsTheWaitForKeysUp) {
  struct Case {
    uint8_t scanCode;
    bool release;
  };
  const std::vector<Case> cases = {
      {0x50, false}, {0x01, false}, {0x7F, false}, {0xD0, true},  {0x80, true},
      {0x9C, true},  {0xFF, true},  {0xFA, true},  {0xE0, false},  // a grey key's prefix
      {0xE1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsReleaseScanCode(c.scanCode), c.release) << std::hex << int{c.scanCode};
}

TEST(GraphicsPaletteKeys, TheCommandsThatNeedANewPassInEachKind) {
  struct Case {
    ViewCommand command;
    uint16_t before;
    bool mcga;
    bool vga;
  };
  using enum ViewCommand;
  const std::vector<Case> cases = {
      {kPaletteCycle, 0, false, false},     {kPaletteCycle, 1, true, true},  // into Text
      {kPaletteCycle, 2, true, false},                                       // out of Text
      {kTextPaletteToggle, 0, true, false}, {kTextPaletteToggle, 1, true, false},
      {kTextPaletteToggle, 2, true, false}, {kGreyToggle, 0, false, false},
      {kGreyToggle, 1, false, false},       {kGreyToggle, 2, true, false},
  };
  for (const Case& c : cases) {
    ViewParameters view;
    view.palette = c.before;
    uint8_t scroller = 0;
    ApplyViewCommand(c.command, view, scroller, 0);
    const uint16_t after = view.palette;
    EXPECT_EQ(PaletteCommandRestarts(c.command, c.before, after, CanvasLayout::pixelLayout), c.mcga)
        << int(c.command) << " from " << c.before;
    EXPECT_EQ(PaletteCommandRestarts(c.command, c.before, after, CanvasLayout::blockLayout), c.vga)
        << int(c.command) << " from " << c.before;
    EXPECT_FALSE(PaletteCommandRestarts(c.command, c.before, after, CanvasLayout::textLayout));
  }
  for (ViewCommand other : {kNextScroller, kLeave, kRowDown, kNone}) {
    EXPECT_FALSE(PaletteCommandRestarts(other, 2, 2, CanvasLayout::pixelLayout));
    EXPECT_FALSE(PaletteCommandRestarts(other, 1, 2, CanvasLayout::blockLayout));
  }
}

}  // namespace
}  // namespace zentil
