// Which retraces the window has scanned out. A frame costs a scan-out of the whole screen and a
// comparison with the one shown; on a still screen, seventy of them a second would be most of
// what the program costs the host while the user does nothing.
#pragma once

#include <cstdint>

namespace zentil::host {

class FrameSampler {
 public:
  // After this many frames in a row without a change the screen counts as still...
  static constexpr uint64_t kStillAfterFrames = 16;
  // ...and from then on only every eighth frame is looked at. The VGA's cursor and blinking
  // change phase on multiples of 8 frames, so those still show on the frame they change; a change
  // the program makes by itself shows at most 7 frames late, and from then on every frame is
  // looked at again.
  static constexpr uint64_t kStillStride = 8;

  bool Wants(uint64_t frameNumber) const {
    return unchangedFrames_ < kStillAfterFrames || frameNumber % kStillStride == 0;
  }

  // A frame was scanned out; `changed` says whether it differs from the one before.
  void Seen(bool changed) { unchangedFrames_ = changed ? 0 : unchangedFrames_ + 1; }

  // Input arrived: the program will most likely answer it on the screen, at once.
  void Wake() { unchangedFrames_ = 0; }

 private:
  uint64_t unchangedFrames_ = 0;
};

}  // namespace zentil::host
