// The slide motions of the modal screens: a picture buffer moved over the screen a scan line at a
// time, by whole-row copies into text memory and the CRTC preset row scan for the rest.
//
// A motion keeps a position d in scan lines and a velocity v. Every frame the velocity ramps up
// and then down again, the position moves by it, and a bound at the far end stops the motion or
// turns it into a short bounce that dies out. The window shown is the 26 rows of the buffer from
// row d div 16 (plus the motion's row offset), moved up by d mod 16 scan lines; the 26th row is
// the one that comes into view from below while the picture is moved up.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zentil {

inline constexpr int kSlideRowScanLines = 16;  // 80 x 25 text with 16 scan lines a row
inline constexpr int kSlideWindowRows = 26;
inline constexpr int kSlideRowBytes = 160;

// What happens when the position reaches the far end of its travel.
enum class SlideBound : uint8_t {
  kStopAtZero,      // a position below 0 becomes 0
  kBounceAtLimit,   // a position above `limit` becomes `limit`, and v becomes 5 - v
  kBounceNearZero,  // while still moving, a position below 0 becomes 1, and v becomes |v| + 5
};

struct SlideMotion {
  int frames = 0;
  int startPosition = 0;  // d on entry; v starts at 0
  int rampFrames = 0;     // v changes by `ramp` on frames 1..rampFrames, by -`ramp` after them
  int ramp = 1;           // +1 or -1; v is kept on that side of 0 (never below 0 for +1)
  int direction = 1;      // d := d + direction * v
  SlideBound bound = SlideBound::kStopAtZero;
  int limit = 0;      // for kBounceAtLimit
  int rowOffset = 0;  // added to d div 16 to give the window's first buffer row
};

// The help panel comes down from the top and goes back up; the information frame comes up from
// below and goes back down.
inline constexpr SlideMotion kHelpIn{25, 96, 11, 1, -1, SlideBound::kStopAtZero, 0, 0};
inline constexpr SlideMotion kHelpOut{25, 0, 11, 1, 1, SlideBound::kBounceAtLimit, 96, 0};
inline constexpr SlideMotion kInformationIn{44, 0, 20, 1, 1, SlideBound::kBounceAtLimit, 384, 1};
inline constexpr SlideMotion kInformationOut{44, 384, 20, -1, 1, SlideBound::kBounceNearZero, 0, 0};

struct SlideState {
  int position = 0;
  int velocity = 0;
  friend bool operator==(const SlideState&, const SlideState&) = default;
};

// Frame `frame` (counted from 1) of `motion`: the velocity rule, the move, then the bound.
SlideState SlideStep(const SlideMotion& motion, SlideState state, int frame);

// The positions of all frames of `motion`, in order.
std::vector<int> SlidePositions(const SlideMotion& motion);

// The first buffer row of the window shown at `position`.
int SlideFirstRow(const SlideMotion& motion, int position);

// Runs `motion` over `buffer` (rows of 160 bytes, the last of them a spare row for the window's
// 26th), one frame per vertical retrace, and sets the preset row scan back to 0 after the last
// frame. A window is never taken from outside the buffer.
void SlideWindow(std::span<const uint8_t> buffer, const SlideMotion& motion);

}  // namespace zentil
