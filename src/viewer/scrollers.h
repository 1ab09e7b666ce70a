// The scrollers' decisions, apart from their effects: which loop a scroller setting runs, the
// screen geometry of each text mode, the velocity steps and limits, what happens at an edge,
// where Smooth Auto stands in each frame, and Text Manual's motions; then the same for the two
// graphics kinds, whose scrollers move by whole canvas rows. The loops in text_display.cpp and
// graphics_display.cpp call these once per frame or pass.
#pragma once

#include <cstdint>

#include "viewer/view_keys.h"

namespace zentil {

// The loop a view runs.
enum class ScrollerKind : uint8_t {
  kSmoothManual,
  kBouncyManual,
  kTextManual,
  kSmoothAuto,
};

// Scroller settings 0 to 3 name the four loops. A BIN file is shown even when the setting is 4
// (MODEMulate), since only text files are replayed; such a view runs Smooth Manual. Any other
// value runs Smooth Auto.
ScrollerKind ScrollerKindFor(uint8_t scroller);

// The smooth scrollers and Smooth Auto widen each text row to 82 cells, so that a column panned
// part way shows at the right edge; Text Manual keeps 80.
inline bool UsesWideRows(ScrollerKind kind) {
  return kind != ScrollerKind::kTextManual;
}

struct TextGeometry {
  uint16_t screenRows = 25;
  uint8_t cellHeight = 16;
  friend bool operator==(const TextGeometry&, const TextGeometry&) = default;
};

// EGA25: 25 rows of 14 lines; VGA25: 25 of 16; EGA43: 43 of 8; VGA50: 50 of 8.
TextGeometry TextGeometryFor(uint16_t textMode);

// rowCount - screenRows, and 0 when the canvas is no taller than the screen.
int32_t LastTopRow(int32_t rowCount, uint16_t screenRows);

// --- Smooth Manual and Bouncy Manual ---------------------------------------------------------

// `viewerFlag` of Settings: 1 selects the slow steps, 0 the fast ones.
enum class ScrollSpeed : uint8_t { kFast, kSlow };
ScrollSpeed ScrollSpeedFor(uint8_t viewerFlag);

// The key that drives an axis this frame: the first one held, in the order listed.
enum class HorizontalDrive : uint8_t { kNone, kLeft, kRight };
enum class VerticalDrive : uint8_t { kNone, kUp, kDown, kPageUp, kPageDown };
HorizontalDrive HorizontalDriveFor(bool leftHeld, bool rightHeld);
VerticalDrive VerticalDriveFor(bool upHeld, bool downHeld, bool pageUp, bool pageDown);

// The velocity after one change (made on every second frame): a driving key adds its step while
// the velocity is still strictly inside the key's limit, so it may end up to one step less one
// beyond it; with no key the velocity moves one unit toward 0.
int8_t NextVelocityX(int8_t velocityX, HorizontalDrive drive, ScrollSpeed speed);
int8_t NextVelocityY(int8_t velocityY, VerticalDrive drive, ScrollSpeed speed, uint8_t cellHeight);

// The velocity of an axis that met an edge: Smooth Manual stops; Bouncy Manual reverses at half
// speed, truncated toward zero, and a speed below 2 becomes 0.
int8_t VelocityAtEdge(int8_t velocity, ScrollerKind kind);

// One axis of the motion: a position and its velocity.
struct Axis {
  int32_t position = 0;
  int8_t velocity = 0;
  friend bool operator==(const Axis&, const Axis&) = default;
};

// A position below 0 becomes 0, one above `bound` becomes `bound`; either way the edge's
// velocity rule applies.
Axis AtLowerEdge(Axis axis, ScrollerKind kind);
Axis AtUpperEdge(Axis axis, int32_t bound, ScrollerKind kind);

// Dots a text cell is wide: 8, or 9 where the piece asks for 9-pixel letters.
inline constexpr uint8_t kEightDotCells = 8;
inline constexpr uint8_t kNineDotCells = 9;

// The right edge in pixels, `cellDots` a cell: the canvas's last 80 columns fill the screen.
int32_t RightEdge(uint16_t width, uint8_t cellDots = kEightDotCells);
// The bottom edge in scan lines: the last top row, at its first scan line.
int32_t BottomEdge(int32_t lastTopRow, uint8_t cellHeight);

// --- Smooth Auto ------------------------------------------------------------------------------

// The frame counter, an angle in degrees: one up, after 359 back to 0.
uint16_t NextAutoAngle(uint16_t frameCount);

struct ScrollPosition {
  int32_t scrollY = 0;
  int16_t scrollX = 0;
  friend bool operator==(const ScrollPosition&, const ScrollPosition&) = default;
};

// Where the view stands at angle `frameCount` on its ellipse over the whole canvas, rounded to the
// nearest scan line and pixel (`cellDots` a cell): at 0 degrees the right end of the middle row,
// then down and to the left. A canvas of at most 80 columns only moves up and down.
ScrollPosition SmoothAutoPosition(uint16_t frameCount, uint16_t width, uint8_t cellHeight,
                                  int32_t lastTopRow, uint8_t cellDots = kEightDotCells);

// --- Text Manual ------------------------------------------------------------------------------

// The position after one of Text Manual's motions, before the clamp; other commands leave it.
ScrollPosition TextManualMoved(ScrollPosition position, ViewCommand command, uint16_t screenRows,
                               int32_t lastTopRow);
// The clamp at the start of each redraw: the top row into 0..lastTopRow, the first column into
// 0..width - 80 (0 for a canvas of at most 80 columns).
ScrollPosition TextManualClamped(ScrollPosition position, int32_t lastTopRow, uint16_t width);

// --- The graphics kinds -----------------------------------------------------------------------
// Both move by whole canvas rows, vertically only: scrollY is the canvas row at the top of the
// screen and velocityY rows per frame (MCGA) or per pass (VGA).

// Canvas rows on one screen: 200 pixel lines in the MCGA kind, 120 blocks of 4 lines in the VGA
// kind.
inline constexpr uint16_t kMcgaScreenRows = 200;
inline constexpr uint16_t kVgaScreenRows = 120;

// The rows drawn on each screen: a whole screenful when the canvas is taller than one, else only
// the rows the document filled, so that the rest of a short document's screen stays black.
int32_t DrawnRows(int32_t rowCount, int32_t usedRows, uint16_t screenRows, int32_t lastTopRow);

// The MCGA kind's loop for a scroller setting: 0 and 1 the manual smooth scrollers, 3 the sweep,
// any other value Text Manual. A BIN file shown under MODEMulate (4) runs Smooth Manual, as in
// the text kind.
ScrollerKind McgaScrollerKindFor(uint8_t scroller);

// The VGA kind runs one loop for every setting; only its edges differ: Smooth Manual (and a BIN
// file under MODEMulate) stops there, every other setting bounces as Bouncy Manual does.
ScrollerKind VgaEdgeKindFor(uint8_t scroller);

// The velocity after one change (every second frame in the MCGA kind, every pass in the VGA
// kind): Up and Down add 1 while it is inside -5..5, PgUp and PgDn 2 while it is inside -10..10;
// with no key it moves one unit toward 0.
int8_t NextGraphicsVelocity(int8_t velocityY, VerticalDrive drive);

// The MCGA sweep's velocity change on an even frame: toward -5 while it heads up, toward 5 while
// it heads down.
int8_t NextSweepVelocity(int8_t velocityY, uint8_t autoUp);
// The sweep's direction after a move to `scrollY`: down within 35 rows of the top, up within 35
// rows of the bottom (which wins where both hold, as on a canvas of one screenful).
uint8_t NextSweepDirection(int32_t scrollY, int32_t lastTopRow, uint8_t autoUp);

// Where a canvas row starts on the screen, so that the picture is centred: the first pixel of an
// MCGA row, x = 160 - width div 2; the left pixel of cell column `column` in the VGA kind,
// x = 320 - width + 2 x column.
uint16_t McgaRowStart(uint16_t width);
uint16_t VgaCellX(uint16_t width, uint16_t column);

// Whether the keyboard's last scan code (port 60h) says that every key is up: a release code,
// 80h or above, but not the E0h or E1h that open a grey key's codes, which are followed at once
// by the key's own code and would end the wait while that key is still held.
bool IsReleaseScanCode(uint8_t scanCode);

}  // namespace zentil
