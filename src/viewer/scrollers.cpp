#include "viewer/scrollers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zentil {

namespace {

constexpr uint8_t kModemulateScroller = 4;

// A step and the limit it may not start from; the step carries the direction.
struct Drive {
  int step = 0;
  int limit = 0;
};

int8_t Accelerated(int8_t velocity, Drive drive) {
  const bool inside = drive.step < 0 ? velocity > drive.limit : velocity < drive.limit;
  return inside ? static_cast<int8_t>(velocity + drive.step) : velocity;
}

int8_t Decayed(int8_t velocity) {
  if (velocity > 0)
    return static_cast<int8_t>(velocity - 1);
  if (velocity < 0)
    return static_cast<int8_t>(velocity + 1);
  return velocity;
}

}  // namespace

ScrollerKind ScrollerKindFor(uint8_t scroller) {
  switch (scroller) {
    case 0:
    case kModemulateScroller:
      return ScrollerKind::kSmoothManual;
    case 1:
      return ScrollerKind::kBouncyManual;
    case 2:
      return ScrollerKind::kTextManual;
    default:
      return ScrollerKind::kSmoothAuto;
  }
}

TextGeometry TextGeometryFor(uint16_t textMode) {
  switch (textMode) {
    case 0:
      return {25, 14};
    case 2:
      return {43, 8};
    case 3:
      return {50, 8};
    default:
      return {25, 16};
  }
}

int32_t LastTopRow(int32_t rowCount, uint16_t screenRows) {
  return std::max<int32_t>(0, rowCount - screenRows);
}

ScrollSpeed ScrollSpeedFor(uint8_t viewerFlag) {
  return viewerFlag == 1 ? ScrollSpeed::kSlow : ScrollSpeed::kFast;
}

HorizontalDrive HorizontalDriveFor(bool leftHeld, bool rightHeld) {
  if (leftHeld)
    return HorizontalDrive::kLeft;
  if (rightHeld)
    return HorizontalDrive::kRight;
  return HorizontalDrive::kNone;
}

VerticalDrive VerticalDriveFor(bool upHeld, bool downHeld, bool pageUp, bool pageDown) {
  if (upHeld)
    return VerticalDrive::kUp;
  if (downHeld)
    return VerticalDrive::kDown;
  if (pageUp)
    return VerticalDrive::kPageUp;
  if (pageDown)
    return VerticalDrive::kPageDown;
  return VerticalDrive::kNone;
}

int8_t NextVelocityX(int8_t velocityX, HorizontalDrive drive, ScrollSpeed speed) {
  const bool slow = speed == ScrollSpeed::kSlow;
  const int step = slow ? 1 : 2;
  const int limit = slow ? 8 : 16;
  switch (drive) {
    case HorizontalDrive::kLeft:
      return Accelerated(velocityX, {-step, -limit});
    case HorizontalDrive::kRight:
      return Accelerated(velocityX, {step, limit});
    case HorizontalDrive::kNone:
      break;
  }
  return Decayed(velocityX);
}

int8_t NextVelocityY(int8_t velocityY, VerticalDrive drive, ScrollSpeed speed, uint8_t cellHeight) {
  const bool slow = speed == ScrollSpeed::kSlow;
  // Arrows: 1 up to one cell a frame, or 2 up to two cells. Pages: 2 up to two, or 3 up to three.
  const int arrowStep = slow ? 1 : 2;
  const int pageStep = slow ? 2 : 3;
  const int arrowLimit = arrowStep * cellHeight;
  const int pageLimit = pageStep * cellHeight;
  switch (drive) {
    case VerticalDrive::kUp:
      return Accelerated(velocityY, {-arrowStep, -arrowLimit});
    case VerticalDrive::kDown:
      return Accelerated(velocityY, {arrowStep, arrowLimit});
    case VerticalDrive::kPageUp:
      return Accelerated(velocityY, {-pageStep, -pageLimit});
    case VerticalDrive::kPageDown:
      return Accelerated(velocityY, {pageStep, pageLimit});
    case VerticalDrive::kNone:
      break;
  }
  return Decayed(velocityY);
}

int8_t VelocityAtEdge(int8_t velocity, ScrollerKind kind) {
  if (kind == ScrollerKind::kSmoothManual)
    return 0;
  // Integer division truncates toward zero, as the bounce wants.
  const int bounced = -velocity / 2;
  return static_cast<int8_t>(std::abs(bounced) < 2 ? 0 : bounced);
}

Axis AtLowerEdge(Axis axis, ScrollerKind kind) {
  if (axis.position < 0)
    return {0, VelocityAtEdge(axis.velocity, kind)};
  return axis;
}

Axis AtUpperEdge(Axis axis, int32_t bound, ScrollerKind kind) {
  if (axis.position > bound)
    return {bound, VelocityAtEdge(axis.velocity, kind)};
  return axis;
}

int32_t RightEdge(uint16_t width, uint8_t cellDots) {
  return std::max<int32_t>(0, (int32_t{width} - 80) * cellDots);
}

int32_t BottomEdge(int32_t lastTopRow, uint8_t cellHeight) {
  return lastTopRow * cellHeight;
}

uint16_t NextAutoAngle(uint16_t frameCount) {
  return frameCount >= 359 ? 0 : static_cast<uint16_t>(frameCount + 1);
}

ScrollPosition SmoothAutoPosition(uint16_t frameCount, uint16_t width, uint8_t cellHeight,
                                  int32_t lastTopRow, uint8_t cellDots) {
  const double theta = frameCount * std::numbers::pi / 180.0;
  const int32_t halfX = width > 80 ? ((width - 80) * cellDots) / 2 : 0;
  const int32_t halfY = (cellHeight * lastTopRow) / 2;
  ScrollPosition p;
  p.scrollX = static_cast<int16_t>(halfX + std::lround(halfX * std::cos(theta)));
  p.scrollY = static_cast<int32_t>(halfY + std::lround(halfY * std::sin(theta)));
  return p;
}

ScrollPosition TextManualMoved(ScrollPosition position, ViewCommand command, uint16_t screenRows,
                               int32_t lastTopRow) {
  switch (command) {
    case ViewCommand::kRowUp:
      position.scrollY -= 1;
      break;
    case ViewCommand::kRowDown:
      position.scrollY += 1;
      break;
    case ViewCommand::kColumnLeft:
      position.scrollX = static_cast<int16_t>(position.scrollX - 1);
      break;
    case ViewCommand::kColumnRight:
      position.scrollX = static_cast<int16_t>(position.scrollX + 1);
      break;
    case ViewCommand::kPageUp:
      position.scrollY -= screenRows;
      break;
    case ViewCommand::kPageDown:
      position.scrollY += screenRows;
      break;
    case ViewCommand::kTop:
      position.scrollY = 0;
      break;
    case ViewCommand::kBottom:
      position.scrollY = lastTopRow;
      break;
    default:
      break;
  }
  return position;
}

ScrollPosition TextManualClamped(ScrollPosition position, int32_t lastTopRow, uint16_t width) {
  const int32_t lastColumn = std::max<int32_t>(0, int32_t{width} - 80);
  position.scrollY = std::clamp<int32_t>(position.scrollY, 0, lastTopRow);
  position.scrollX = static_cast<int16_t>(std::clamp<int32_t>(position.scrollX, 0, lastColumn));
  return position;
}

// --- The graphics kinds -----------------------------------------------------------------------

int32_t DrawnRows(int32_t rowCount, int32_t usedRows, uint16_t screenRows, int32_t lastTopRow) {
  if (lastTopRow > 0)
    return screenRows;
  // A canvas of one screenful or less: the document's own rows, which are all of them when the
  // loader did not have to pad the canvas.
  return std::clamp<int32_t>(usedRows, 0, std::min<int32_t>(rowCount, screenRows));
}

ScrollerKind McgaScrollerKindFor(uint8_t scroller) {
  // As the text kind for the settings there are; where the text kind falls to Smooth Auto, the
  // MCGA kind falls to Text Manual.
  return scroller <= kModemulateScroller ? ScrollerKindFor(scroller) : ScrollerKind::kTextManual;
}

ScrollerKind VgaEdgeKindFor(uint8_t scroller) {
  return scroller == 0 || scroller == kModemulateScroller ? ScrollerKind::kSmoothManual
                                                          : ScrollerKind::kBouncyManual;
}

int8_t NextGraphicsVelocity(int8_t velocityY, VerticalDrive drive) {
  switch (drive) {
    case VerticalDrive::kUp:
      return Accelerated(velocityY, {-1, -5});
    case VerticalDrive::kDown:
      return Accelerated(velocityY, {1, 5});
    case VerticalDrive::kPageUp:
      return Accelerated(velocityY, {-2, -10});
    case VerticalDrive::kPageDown:
      return Accelerated(velocityY, {2, 10});
    case VerticalDrive::kNone:
      break;
  }
  return Decayed(velocityY);
}

int8_t NextSweepVelocity(int8_t velocityY, uint8_t autoUp) {
  return autoUp != 0 ? Accelerated(velocityY, {-1, -5}) : Accelerated(velocityY, {1, 5});
}

uint8_t NextSweepDirection(int32_t scrollY, int32_t lastTopRow, uint8_t autoUp) {
  constexpr int32_t kTurnRows = 35;
  if (scrollY < kTurnRows)
    autoUp = 0;
  if (scrollY > lastTopRow - kTurnRows)
    autoUp = 1;
  return autoUp;
}

uint16_t McgaRowStart(uint16_t width) {
  return static_cast<uint16_t>(160 - width / 2);
}

uint16_t VgaCellX(uint16_t width, uint16_t column) {
  return static_cast<uint16_t>(320 - width + 2 * column);
}

bool IsReleaseScanCode(uint8_t scanCode) {
  return scanCode >= 0x80 && scanCode != 0xE0 && scanCode != 0xE1;
}

}  // namespace zentil
