// Where a frame goes in the window: at the 4:3 shape of a monitor, whatever the frame's own
// proportions, centred, in whole multiples of the monitor picture where they fit.
#pragma once

namespace zentil::host {

struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Whole-number factors that enlarge the frame to at least the placed size. When they give the
  // placed size exactly, the frame is drawn with plain pixel copies; otherwise it is first
  // enlarged by them and then smoothed down to the placed size, which keeps the pixels sharp and
  // evenly sized (a 400-line frame on a 4:3 picture is 1.2 times taller than it is wide in pixels).
  int prescaleX = 1;
  int prescaleY = 1;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// A frame `frameWidth` pixels wide shows best at whole multiples of frameWidth × frameWidth·3/4,
// where every frame pixel is the same number of output pixels wide. The frame is placed at the
// largest such multiple that fits `outputWidth` × `outputHeight`, unless that would leave more
// than an eighth of the largest 4:3 picture the output holds unused (a 720-pixel frame in a
// 1280 × 960 window); then, and when not even one multiple fits, it fills that picture.
Placement PlaceFrame(int outputWidth, int outputHeight, int frameWidth, int frameHeight);

// The frame row (or column) that picture row `placed` of a picture `placedSize` rows tall shows of
// a frame `frameSize` rows tall: the nearest above, with no smoothing.
inline int FrameLineOf(int placed, int placedSize, int frameSize) {
  return static_cast<int>(static_cast<long long>(placed) * frameSize / placedSize);
}

}  // namespace zentil::host
