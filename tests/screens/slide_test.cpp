#include "screens/slide.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentil {
namespace {

// The four motions, frame by frame, as the screens are meant to move.
struct MotionCase {
  const char* name;
  SlideMotion motion;
  std::vector<int> positions;
};

std::vector<int> Then(std::vector<int> head, int rest, int count) {
  head.insert(head.end(), static_cast<size_t>(count), rest);
  return head;
}

TEST(SlideMotions, PositionsFrameByFrame) {
  const MotionCase cases[] = {
      {"help in", kHelpIn, Then({95, 93, 90, 86, 81, 75, 68, 60, 51, 41, 30, 20, 11, 3}, 0, 11)},
      {"help out", kHelpOut, Then({1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 66, 76, 85, 93}, 96, 11)},
      {"information in", kInformationIn,
       Then({1,   3,   6,   10,  15,  21,  28,  36,  45,  55,  66,  78,  91,  105, 120, 136, 153,
             171, 190, 210, 229, 247, 264, 280, 295, 309, 322, 334, 345, 355, 364, 372, 379},
            384, 11)},
      {"information out", kInformationOut,
       Then({383, 381, 378, 374, 369, 363, 356, 348, 339, 329, 318, 306, 293, 279, 264, 248, 231,
             213, 194, 174, 155, 137, 120, 104, 89,  75,  62,  50,  39,  29,  20,  12,  5},
            1, 11)},
  };
  for (const MotionCase& c : cases) {
    EXPECT_EQ(SlidePositions(c.motion), c.positions) << c.name;
    EXPECT_EQ(c.positions.size(), static_cast<size_t>(c.motion.frames)) << c.name;
  }
}

TEST(SlideMotions, BoundsTurnTheVelocity) {
  // Frame 15 of the help going out overshoots to 100: held at 96 with 5 - 7 = -2, which the next
  // frame's rule brings to 0, so the panel stays put.
  SlideState s{93, 8};
  s = SlideStep(kHelpOut, s, 15);
  EXPECT_EQ(s, (SlideState{96, -2}));
  EXPECT_EQ(SlideStep(kHelpOut, s, 16), (SlideState{96, 0}));
  // The information frame going out passes 0 on frame 34: held at 1 with |-6| + 5 = 11, which the
  // next frame's rule (never above 0) stops.
  s = SlideStep(kInformationOut, {5, -7}, 34);
  EXPECT_EQ(s, (SlideState{1, 11}));
  EXPECT_EQ(SlideStep(kInformationOut, s, 35), (SlideState{1, 0}));
  // Coming in, the help panel stops at 0 without a bounce.
  EXPECT_EQ(SlideStep(kHelpIn, {3, 8}, 15), (SlideState{0, 7}));
}

TEST(SlideMotions, RestPositionsShowWholePictures) {
  // Help buffer: 6 panel rows, then the browser screen. Information buffer: the browser screen,
  // then the 25-row frame.
  EXPECT_EQ(SlideFirstRow(kHelpOut, 96), 6) << "the browser screen alone";
  EXPECT_EQ(SlideFirstRow(kHelpIn, 0), 0) << "the panel over the top of the browser screen";
  EXPECT_EQ(SlideFirstRow(kInformationIn, 384), 25) << "the whole frame";
  EXPECT_EQ(SlideFirstRow(kInformationOut, 0), 0) << "the browser screen";
  EXPECT_EQ(SlideFirstRow(kInformationOut, 383), 23);
  EXPECT_EQ(SlideFirstRow(kInformationIn, 1), 1);
}

}  // namespace
}  // namespace zentil
