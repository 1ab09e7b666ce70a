#include "host/sdl/window_size.h"

#include <gtest/gtest.h>

namespace zentil::host {
namespace {

TEST(WindowSize, TheLargestMultipleThatFitsTheUsableAreaWithTheWindowFrame) {
  struct Case {
    int width, height;
    WindowFrame frame;
    int scale;
  };
  const WindowFrame none{};
  const WindowFrame titleBar{37, 0, 0, 0};
  const WindowFrame framed{30, 4, 4, 4};
  const Case cases[] = {
      {1920, 1080, kUsualWindowFrame, 2},
      {1920, 1053, kUsualWindowFrame, 2},  // a panel at the top
      {1920, 1032, titleBar, 2},           // a panel and a dock
      {1920, 996, titleBar, 1},            // 960 + 37 no longer fits
      {1920, 997, titleBar, 2},
      {2560, 1440, kUsualWindowFrame, 2},
      {2560, 1440, none, 3},
      {3840, 2160, kUsualWindowFrame, 4},
      {3840, 2100, framed, 4},
      {1366, 768, kUsualWindowFrame, 1},
      {1280, 1024, framed, 1},  // 1280 and the side borders are wider than the screen
      {800, 600, kUsualWindowFrame, 1},
      {640, 480, kUsualWindowFrame, 1},  // never below 1
      {0, 0, none, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowScale(c.width, c.height, c.frame, 640, 480), c.scale)
        << c.width << "x" << c.height << " frame top " << c.frame.top;
  }
  EXPECT_EQ(WindowScale(1920, 1080, none, 0, 0), 1);
}

}  // namespace
}  // namespace zentil::host
