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

int32_t RightEdge(uint16_t width) {
  return std::max<int32_t>(0, int32_t{width} * 8 - 640);
}

int32_t BottomEdge(int32_t lastTopRow, uint8_t cellHeight) {
  return lastTopRow * cellHeight;
}

uint16_t NextAutoAngle(uint16_t frameCount) {
  return frameCount >= 359 ? 0 : static_cast<uint16_t>(frameCount + 1);
}

ScrollPosition SmoothAutoPosition(uint16_t frameCount, uint16_t width, uint8_t cellHeight,
                                  int32_t lastTopRow) {
  const double theta = frameCount * std::numbers::pi / 180.0;
  const int32_t halfX = width > 80 ? ((width - 80) * 8) / 2 : 0;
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

}  // namespace zentil
