#include "host/sdl/layout.h"

#include <gtest/gtest.h>

namespace zentil::host {
namespace {

TEST(FramePlacement, KeepsTheMonitorShapeWithWholeMultiplesWhereTheyFillTheWindow) {
  struct Case {
    int outputWidth, outputHeight, frameWidth, frameHeight;
    Placement placement;
  };
  const Case cases[] = {
      // 480-line frames: the picture is the frame, scaled by whole factors.
      {640, 480, 640, 480, {0, 0, 640, 480, 1, 1}},
      {1280, 960, 640, 480, {0, 0, 1280, 960, 2, 2}},
      {1300, 1000, 640, 480, {10, 20, 1280, 960, 2, 2}},
      {1920, 1080, 640, 480, {320, 60, 1280, 960, 2, 2}},
      {3840, 2160, 640, 480, {640, 120, 2560, 1920, 4, 4}},
      // 400- and 350-line frames fill the same 4:3 picture, stretched upright.
      {640, 480, 640, 400, {0, 0, 640, 480, 1, 2}},
      {1280, 960, 640, 400, {0, 0, 1280, 960, 2, 3}},
      {1280, 960, 640, 350, {0, 0, 1280, 960, 2, 3}},
      {1920, 1440, 640, 400, {0, 0, 1920, 1440, 3, 4}},
      // A window too small for even one picture: as large as fits at 4:3, centred.
      {320, 240, 640, 400, {0, 0, 320, 240, 1, 1}},
      {600, 300, 640, 400, {100, 0, 400, 300, 1, 1}},
      {400, 600, 640, 480, {0, 150, 400, 300, 1, 1}},
      // A tall window: whole multiples still decide, the rest is border.
      {700, 2000, 640, 480, {30, 760, 640, 480, 1, 1}},
      // 720-pixel frames (nine-dot text) in a window made for 640: one multiple would leave
      // nearly half of it empty, so the picture fills it; where two fit, they are used.
      {1280, 960, 720, 400, {0, 0, 1280, 960, 2, 3}},
      {640, 480, 720, 400, {0, 0, 640, 480, 1, 2}},
      {1440, 1080, 720, 400, {0, 0, 1440, 1080, 2, 3}},
      {1920, 1080, 720, 400, {240, 0, 1440, 1080, 2, 3}},
      {1000, 750, 640, 480, {0, 0, 1000, 750, 2, 2}},
      {1280, 960, 640, 344, {0, 0, 1280, 960, 2, 3}},
      // Nothing to place.
      {0, 0, 640, 400, {}},
      {640, 480, 0, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceFrame(c.outputWidth, c.outputHeight, c.frameWidth, c.frameHeight), c.placement)
        << c.outputWidth << "x" << c.outputHeight << " frame " << c.frameWidth << "x"
        << c.frameHeight;
  }
}

}  // namespace
}  // namespace zentil::host
