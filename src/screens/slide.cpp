#include "screens/slide.h"

#include <algorithm>
#include <cstdlib>

#include "platform/vga.h"
#include "platform/video_memory.h"

namespace zentil {

namespace {

int Velocity(const SlideMotion& motion, int velocity, int frame) {
  velocity += frame <= motion.rampFrames ? motion.ramp : -motion.ramp;
  return motion.ramp > 0 ? std::max(velocity, 0) : std::min(velocity, 0);
}

SlideState Bounded(const SlideMotion& motion, SlideState s) {
  switch (motion.bound) {
    case SlideBound::kStopAtZero:
      if (s.position < 0)
        s.position = 0;
      break;
    case SlideBound::kBounceAtLimit:
      if (s.position > motion.limit) {
        s.position = motion.limit;
        s.velocity = 5 - s.velocity;
      }
      break;
    case SlideBound::kBounceNearZero:
      if (s.velocity != 0 && s.position < 0) {
        s.position = 1;
        s.velocity = std::abs(s.velocity) + 5;
      }
      break;
  }
  return s;
}

}  // namespace

SlideState SlideStep(const SlideMotion& motion, SlideState s, int frame) {
  s.velocity = Velocity(motion, s.velocity, frame);
  s.position += motion.direction * s.velocity;
  return Bounded(motion, s);
}

std::vector<int> SlidePositions(const SlideMotion& motion) {
  std::vector<int> positions;
  SlideState s{motion.startPosition, 0};
  for (int frame = 1; frame <= motion.frames; ++frame) {
    s = SlideStep(motion, s, frame);
    positions.push_back(s.position);
  }
  return positions;
}

int SlideFirstRow(const SlideMotion& motion, int position) {
  return position / kSlideRowScanLines + motion.rowOffset;
}

void SlideWindow(std::span<const uint8_t> buffer, const SlideMotion& motion) {
  constexpr size_t kWindowBytes = size_t{kSlideWindowRows} * kSlideRowBytes;
  if (buffer.size() < kWindowBytes)
    return;
  const int lastFirstRow = static_cast<int>((buffer.size() - kWindowBytes) / kSlideRowBytes);
  SlideState s{motion.startPosition, 0};
  for (int frame = 1; frame <= motion.frames; ++frame) {
    // The step is worked out before the wait, so that the registers and the copy follow the
    // start of the retrace at once.
    s = SlideStep(motion, s, frame);
    WaitVerticalRetrace();
    SetPresetRowScan(static_cast<uint8_t>(s.position % kSlideRowScanLines));
    const int row = std::clamp(SlideFirstRow(motion, s.position), 0, lastFirstRow);
    CopyToText(0, buffer.data() + size_t(row) * kSlideRowBytes, kWindowBytes);
  }
  SetPresetRowScan(0);
}

}  // namespace zentil
