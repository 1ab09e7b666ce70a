// The scrollers' decisions as tables: which loop a setting runs, the geometry of the text modes,
// the velocity steps and limits, the edges, Smooth Auto's ellipse, Text Manual's keys and motions,
// and what the shared commands do to the view's parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "viewer/scrollers.h"
#include "viewer/view_keys.h"

namespace zentil {
namespace {

TEST(ScrollerKind, FollowsTheSettingAndShowsABinFileUnderModemulateSmoothly) {
  const std::vector<std::pair<uint8_t, ScrollerKind>> cases = {
      {0, ScrollerKind::kSmoothManual}, {1, ScrollerKind::kBouncyManual},
      {2, ScrollerKind::kTextManual},   {3, ScrollerKind::kSmoothAuto},
      {4, ScrollerKind::kSmoothManual}, {5, ScrollerKind::kSmoothAuto},
      {255, ScrollerKind::kSmoothAuto},
  };
  for (const auto& [scroller, kind] : cases)
    EXPECT_EQ(ScrollerKindFor(scroller), kind) << int{scroller};
  EXPECT_TRUE(UsesWideRows(ScrollerKind::kSmoothManual));
  EXPECT_TRUE(UsesWideRows(ScrollerKind::kBouncyManual));
  EXPECT_TRUE(UsesWideRows(ScrollerKind::kSmoothAuto));
  EXPECT_FALSE(UsesWideRows(ScrollerKind::kTextManual));
}

TEST(TextGeometry, RowsAndCellHeightOfEachTextMode) {
  EXPECT_EQ(TextGeometryFor(0), (TextGeometry{25, 14}));
  EXPECT_EQ(TextGeometryFor(1), (TextGeometry{25, 16}));
  EXPECT_EQ(TextGeometryFor(2), (TextGeometry{43, 8}));
  EXPECT_EQ(TextGeometryFor(3), (TextGeometry{50, 8}));
}

TEST(TextGeometry, LastTopRowIsNeverNegative) {
  struct Case {
    int32_t rowCount;
    uint16_t screenRows;
    int32_t lastTopRow;
  };
  for (const Case& c : std::vector<Case>{
           {25, 25, 0}, {25, 43, 0}, {25, 50, 0}, {26, 25, 1}, {300, 50, 250}, {0, 25, 0}}) {
    EXPECT_EQ(LastTopRow(c.rowCount, c.screenRows), c.lastTopRow)
        << c.rowCount << " rows on " << c.screenRows;
  }
}

TEST(Velocity, TheFirstHeldKeyDrivesEachAxis) {
  EXPECT_EQ(HorizontalDriveFor(false, false), HorizontalDrive::kNone);
  EXPECT_EQ(HorizontalDriveFor(true, false), HorizontalDrive::kLeft);
  EXPECT_EQ(HorizontalDriveFor(false, true), HorizontalDrive::kRight);
  EXPECT_EQ(HorizontalDriveFor(true, true), HorizontalDrive::kLeft);

  EXPECT_EQ(VerticalDriveFor(false, false, false, false), VerticalDrive::kNone);
  EXPECT_EQ(VerticalDriveFor(true, true, true, true), VerticalDrive::kUp);
  EXPECT_EQ(VerticalDriveFor(false, true, true, true), VerticalDrive::kDown);
  EXPECT_EQ(VerticalDriveFor(false, false, true, true), VerticalDrive::kPageUp);
  EXPECT_EQ(VerticalDriveFor(false, false, false, true), VerticalDrive::kPageDown);

  EXPECT_EQ(ScrollSpeedFor(0), ScrollSpeed::kFast);
  EXPECT_EQ(ScrollSpeedFor(1), ScrollSpeed::kSlow);
}

TEST(Velocity, HorizontalStepsLimitsAndDecay) {
  struct Case {
    int8_t velocity;
    HorizontalDrive drive;
    ScrollSpeed speed;
    int8_t next;
  };
  using enum HorizontalDrive;
  using enum ScrollSpeed;
  const std::vector<Case> cases = {
      // Fast: 2 a change up to 16; an odd start ends at 17.
      {0, kRight, kFast, 2},
      {14, kRight, kFast, 16},
      {16, kRight, kFast, 16},
      {15, kRight, kFast, 17},
      {17, kRight, kFast, 17},
      {0, kLeft, kFast, -2},
      {-15, kLeft, kFast, -17},
      {-16, kLeft, kFast, -16},
      // Left against a rightward motion brakes by its own step.
      {16, kLeft, kFast, 14},
      // Slow: 1 a change up to 8.
      {7, kRight, kSlow, 8},
      {8, kRight, kSlow, 8},
      {-8, kLeft, kSlow, -8},
      // A speed above the slow limit is kept while the key is held.
      {16, kRight, kSlow, 16},
      // No key: one unit toward 0.
      {5, kNone, kFast, 4},
      {-5, kNone, kSlow, -4},
      {0, kNone, kFast, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextVelocityX(c.velocity, c.drive, c.speed), c.next)
        << int{c.velocity} << " drive " << int(c.drive) << " speed " << int(c.speed);
  }
}

TEST(Velocity, VerticalStepsAndLimitsFollowTheCellHeight) {
  struct Case {
    int8_t velocity;
    VerticalDrive drive;
    ScrollSpeed speed;
    uint8_t cellHeight;
    int8_t next;
  };
  using enum VerticalDrive;
  using enum ScrollSpeed;
  const std::vector<Case> cases = {
      // Arrows, fast: 2 up to two cells a frame.
      {0, kDown, kFast, 14, 2},
      {26, kDown, kFast, 14, 28},
      {28, kDown, kFast, 14, 28},
      {-31, kUp, kFast, 16, -33},
      {-32, kUp, kFast, 16, -32},
      // Arrows, slow: 1 up to one cell.
      {7, kDown, kSlow, 8, 8},
      {8, kDown, kSlow, 8, 8},
      {-15, kUp, kSlow, 16, -16},
      // Pages, fast: 3 up to three cells.
      {45, kPageDown, kFast, 16, 48},
      {47, kPageDown, kFast, 16, 50},
      {48, kPageDown, kFast, 16, 48},
      {-23, kPageUp, kFast, 8, -26},
      // Pages, slow: 2 up to two cells.
      {26, kPageDown, kSlow, 14, 28},
      {27, kPageDown, kSlow, 14, 29},
      {-16, kPageUp, kSlow, 8, -16},
      // No key: one unit toward 0.
      {50, kNone, kFast, 16, 49},
      {-1, kNone, kFast, 16, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextVelocityY(c.velocity, c.drive, c.speed, c.cellHeight), c.next)
        << int{c.velocity} << " drive " << int(c.drive) << " speed " << int(c.speed) << " cell "
        << int{c.cellHeight};
  }
}

TEST(Edges, SmoothManualStopsAndBouncyManualTurnsBackAtHalfSpeed) {
  struct Case {
    int8_t velocity;
    int8_t smooth;
    int8_t bouncy;
  };
  const std::vector<Case> cases = {
      {28, 0, -14}, {16, 0, -8}, {-16, 0, 8}, {5, 0, -2}, {-5, 0, 2},   {4, 0, -2},
      {3, 0, 0},    {-3, 0, 0},  {2, 0, 0},   {0, 0, 0},  {50, 0, -25}, {-17, 0, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VelocityAtEdge(c.velocity, ScrollerKind::kSmoothManual), c.smooth) << int{c.velocity};
    EXPECT_EQ(VelocityAtEdge(c.velocity, ScrollerKind::kBouncyManual), c.bouncy) << int{c.velocity};
  }
}

TEST(Edges, PositionsOutsideTheCanvasComeBackToTheEdge) {
  struct Case {
    Axis before;
    int32_t bound;
    ScrollerKind kind;
    Axis after;
  };
  using enum ScrollerKind;
  const std::vector<Case> cases = {
      {{-3, -4}, 640, kSmoothManual, {0, 0}},
      {{-3, -4}, 640, kBouncyManual, {0, 2}},
      {{0, -4}, 640, kBouncyManual, {0, -4}},  // at the edge, not past it
      {{641, 16}, 640, kSmoothManual, {640, 0}},
      {{650, 16}, 640, kBouncyManual, {640, -8}},
      {{640, 16}, 640, kBouncyManual, {640, 16}},
      {{2, 2}, 0, kSmoothManual, {0, 0}},  // a canvas of 80 cells: no room at all
      {{300, 5}, 299, kBouncyManual, {299, -2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AtUpperEdge(AtLowerEdge(c.before, c.kind), c.bound, c.kind), c.after)
        << c.before.position << "," << int{c.before.velocity} << " bound " << c.bound;
  }
  EXPECT_EQ(RightEdge(40), 0);
  EXPECT_EQ(RightEdge(80), 0);
  EXPECT_EQ(RightEdge(81), 8);
  EXPECT_EQ(RightEdge(160), 640);
  EXPECT_EQ(RightEdge(320), 1920);
  EXPECT_EQ(BottomEdge(0, 16), 0);
  EXPECT_EQ(BottomEdge(75, 14), 1050);
}

TEST(SmoothAuto, TheAngleRunsFrom1To359AndBackTo0) {
  EXPECT_EQ(NextAutoAngle(0), 1);
  EXPECT_EQ(NextAutoAngle(358), 359);
  EXPECT_EQ(NextAutoAngle(359), 0);
}

TEST(SmoothAuto, AnEllipseOverTheWholeCanvasRoundedToNearest) {
  struct Case {
    uint16_t angle;
    uint16_t width;
    uint8_t cellHeight;
    int32_t lastTopRow;
    ScrollPosition position;
  };
  // 160 columns and 100 rows below the first screen in VGA25: half-axes of 320 pixels and 800
  // scan lines.
  const std::vector<Case> cases = {
      {0, 160, 16, 100, {800, 640}},  // the right end of the middle row
      {1, 160, 16, 100, {814, 640}},  // 800 sin 1 deg = 13.96 rounds up; 320 cos 1 deg = 319.95
      {90, 160, 16, 100, {1600, 320}},
      {180, 160, 16, 100, {800, 0}},
      {181, 160, 16, 100, {786, 0}},  // -13.96 rounds to -14
      {270, 160, 16, 100, {0, 320}},
      {60, 160, 16, 100, {1493, 480}},  // 800 sin 60 deg = 692.8
      {45, 160, 16, 100, {1366, 546}},  // 565.69 and 226.27
      // At most 80 columns: only up and down.
      {0, 80, 8, 50, {200, 0}},
      {45, 40, 8, 50, {341, 0}},
      // A canvas that fits the screen: only across.
      {90, 320, 14, 0, {0, 960}},
      {0, 81, 16, 0, {0, 8}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmoothAutoPosition(c.angle, c.width, c.cellHeight, c.lastTopRow), c.position)
        << "angle " << c.angle << " width " << c.width;
  }
}

TEST(TextManual, KeyCodesActAlikeWhicheverKeyGaveThem) {
  struct Case {
    uint8_t code;
    ViewCommand command;
  };
  using enum ViewCommand;
  const std::vector<Case> cases = {
      {0x48, kRowUp},         // Up, "H"
      {0x50, kRowDown},       // Down, "P"
      {0x4B, kColumnLeft},    // Left, "K"
      {0x4D, kColumnRight},   // Right, "M"
      {0x49, kPageUp},        // PgUp, "I"
      {0x51, kPageDown},      // PgDn, "Q"
      {0x47, kTop},           // Home, "G"
      {0x4F, kBottom},        // End, "O"
      {0x40, kPaletteCycle},  // F6, "@"
      {'/', kTextPaletteToggle},
      {'*', kGreyToggle},
      {0x52, kNextScroller},  // Ins, "R"
      {'0', kNextScroller},
      {0x3C, kNextDisplayKind},  // F2, "<"
      {'+', kNextDisplayKind},
      {'-', kPreviousDisplayKind},
      {0x3D, kNextTextMode},  // F3, "="
      {0x53, kNextTextMode},  // Del, "S"
      {'.', kNextTextMode},
      {0x1B, kLeave},
      {0x0D, kLeave},
      // Lower-case letters, other keys and the 0 of a key without a character do nothing.
      {'h', kNone},
      {'s', kNone},
      {0x3B, kNone},  // F1, ";"
      {0x00, kNone},
      {' ', kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextManualCommandFor(c.code), c.command) << std::hex << int{c.code};
}

TEST(TextManual, MotionsThenTheClampOfTheNextRedraw) {
  struct Case {
    ScrollPosition before;
    ViewCommand command;
    ScrollPosition moved;
    ScrollPosition clamped;
  };
  using enum ViewCommand;
  // 50 rows on the screen, a last top row of 120, a canvas of 160 columns.
  const std::vector<Case> cases = {
      {{0, 0}, kRowUp, {-1, 0}, {0, 0}},         {{5, 0}, kRowDown, {6, 0}, {6, 0}},
      {{120, 0}, kRowDown, {121, 0}, {120, 0}},  {{0, 0}, kColumnLeft, {0, -1}, {0, 0}},
      {{0, 80}, kColumnRight, {0, 81}, {0, 80}}, {{0, 3}, kColumnRight, {0, 4}, {0, 4}},
      {{100, 0}, kPageDown, {150, 0}, {120, 0}}, {{30, 0}, kPageUp, {-20, 0}, {0, 0}},
      {{70, 7}, kTop, {0, 7}, {0, 7}},           {{0, 7}, kBottom, {120, 7}, {120, 7}},
      {{9, 9}, kPaletteCycle, {9, 9}, {9, 9}},
  };
  for (const Case& c : cases) {
    const ScrollPosition moved = TextManualMoved(c.before, c.command, 50, 120);
    EXPECT_EQ(moved, c.moved) << int(c.command);
    EXPECT_EQ(TextManualClamped(moved, 120, 160), c.clamped) << int(c.command);
  }
  // A canvas of at most 80 columns never moves across.
  EXPECT_EQ(TextManualClamped({0, 1}, 0, 80), (ScrollPosition{0, 0}));
  EXPECT_EQ(TextManualClamped({3, 1}, 0, 40), (ScrollPosition{0, 0}));
}

TEST(ViewCommands, PaletteCommandsAndTheirColourWork) {
  struct Case {
    ViewCommand command;
    uint16_t before;
    uint16_t after;
    PaletteWork work;
  };
  using enum ViewCommand;
  constexpr PaletteWork kNothing = PaletteWork::kNone;
  constexpr PaletteWork kGrey = PaletteWork::kGrey;
  constexpr PaletteWork kRestoreSaved = PaletteWork::kRestoreSaved;
  const std::vector<Case> cases = {
      {kPaletteCycle, 0, 1, kGrey},
      {kPaletteCycle, 1, 2, kNothing},  // Text: the drawing forces the attributes
      {kPaletteCycle, 2, 0, kRestoreSaved},
      {kTextPaletteToggle, 0, 2, kNothing},
      {kTextPaletteToggle, 1, 2, kNothing},
      {kTextPaletteToggle, 2, 0, kRestoreSaved},
      {kGreyToggle, 0, 1, kGrey},
      {kGreyToggle, 1, 0, kRestoreSaved},
      {kGreyToggle, 2, 1, kGrey},
  };
  for (const Case& c : cases) {
    ViewParameters view;
    view.palette = c.before;
    uint8_t scroller = 0;
    const CommandEffect effect = ApplyViewCommand(c.command, view, scroller, 0);
    EXPECT_EQ(view.palette, c.after) << int(c.command) << " from " << c.before;
    EXPECT_EQ(effect, (CommandEffect{c.work, false, false}))
        << int(c.command) << " from " << c.before;
  }
}

TEST(ViewCommands, SettingsThatNeedANewPassWrapAndAskForARestart) {
  struct Case {
    ViewCommand command;
    ViewParameters before;
    uint8_t scrollerBefore;
    uint8_t textCode;
    ViewParameters after;
    uint8_t scrollerAfter;
  };
  using enum ViewCommand;
  const auto params = [](uint16_t kind, uint16_t mode) {
    ViewParameters v;
    v.displayKind = kind;
    v.textMode = mode;
    return v;
  };
  const std::vector<Case> cases = {
      {kNextScroller, params(0, 0), 0, 0, params(0, 0), 1},
      {kNextScroller, params(0, 0), 3, 0, params(0, 0), 0},
      {kNextScroller, params(0, 0), 4, 0, params(0, 0), 0},  // from MODEMulate
      {kNextDisplayKind, params(0, 0), 0, 0, params(1, 0), 0},
      {kNextDisplayKind, params(2, 0), 0, 0, params(0, 0), 0},
      {kNextDisplayKind, params(3, 0), 0, 0, params(0, 0), 0},
      {kPreviousDisplayKind, params(0, 0), 0, 0, params(2, 0), 0},
      {kPreviousDisplayKind, params(2, 0), 0, 0, params(1, 0), 0},
      {kPreviousDisplayKind, params(1, 0), 0, 0, params(0, 0), 0},
      {kNextTextMode, params(0, 2), 0, 0, params(0, 3), 0},
      {kNextTextMode, params(0, 3), 0, 0, params(0, 0), 0},
  };
  for (const Case& c : cases) {
    ViewParameters view = c.before;
    uint8_t scroller = c.scrollerBefore;
    const CommandEffect effect = ApplyViewCommand(c.command, view, scroller, c.textCode);
    EXPECT_EQ(view.displayKind, c.after.displayKind) << int(c.command);
    EXPECT_EQ(view.textMode, c.after.textMode) << int(c.command);
    EXPECT_EQ(scroller, c.scrollerAfter) << int(c.command);
    EXPECT_EQ(effect, (CommandEffect{PaletteWork::kNone, true, false})) << int(c.command);
  }

  ViewParameters view;
  uint8_t scroller = 2;
  EXPECT_EQ(ApplyViewCommand(kLeave, view, scroller, 0),
            (CommandEffect{PaletteWork::kNone, false, true}));
  for (ViewCommand motion : {kRowUp, kRowDown, kPageDown, kTop, kBottom, kNone}) {
    EXPECT_EQ(ApplyViewCommand(motion, view, scroller, 0), CommandEffect{});
    EXPECT_EQ(scroller, 2);
  }
}

}  // namespace
}  // namespace zentil
