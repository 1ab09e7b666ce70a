#include "platform/text_colours.h"

#include <gtest/gtest.h>

namespace zentil {
namespace {

TEST(TextColours, TheNearestIsTheVgaTextColourAtTheLeastDistance) {
  EXPECT_EQ(NearestTextColour({0, 0, 0}), 0);
  EXPECT_EQ(NearestTextColour({170, 85, 0}), 6) << "brown";
  EXPECT_EQ(NearestTextColour({255, 255, 255}), 15);
  EXPECT_EQ(NearestTextColour({100, 100, 100}), 8);
  EXPECT_EQ(NearestTextColour({128, 128, 128}), 7) << "42 from light grey, 43 from dark";
  EXPECT_EQ(NearestTextColour({200, 200, 200}), 7);
  for (uint8_t c = 0; c < 16; ++c)
    EXPECT_EQ(NearestTextColour(TextColour(c)), c);
  EXPECT_EQ(TerminalColour256(9), TextColour(12)) << "bright red in ANSI order";
  EXPECT_EQ(TerminalColour256(16), (Rgb24{0, 0, 0}));
  EXPECT_EQ(TerminalColour256(231), (Rgb24{255, 255, 255}));
  EXPECT_EQ(TerminalColour256(232), (Rgb24{8, 8, 8}));
  EXPECT_EQ(TerminalColour256(255), (Rgb24{238, 238, 238}));
}

}  // namespace
}  // namespace zentil
