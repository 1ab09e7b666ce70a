#include "host/headless/closing.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentil::host {
namespace {

using Step = CloseSequence::Step;

TEST(CloseSequence, DoesNothingUntilClosed) {
  const CloseSequence close;
  for (uint64_t frame : {0u, 1u, 8u, 1000u})
    EXPECT_EQ(close.At(frame), Step::kNothing);
  EXPECT_FALSE(close.Closing());
}

TEST(CloseSequence, PressesEscAgainAndAgainFromTheFrameOfTheClose) {
  CloseSequence close;
  EXPECT_EQ(close.Close(100), CloseSequence::Request::kOrderly);
  EXPECT_TRUE(close.Closing());
  struct Case {
    uint64_t frame;
    Step step;
  };
  const Case cases[] = {
      {0, Step::kNothing},
      {99, Step::kNothing},
      {100, Step::kPressEsc},
      {101, Step::kNothing},
      {102, Step::kReleaseEsc},
      {103, Step::kNothing},
      {107, Step::kNothing},
      {108, Step::kPressEsc},
      {110, Step::kReleaseEsc},
      {116, Step::kPressEsc},
      {118, Step::kReleaseEsc},
      {100 + 8 * 1000, Step::kPressEsc},
      {102 + 8 * 1000, Step::kReleaseEsc},
  };
  for (const Case& c : cases)
    EXPECT_EQ(close.At(c.frame), c.step) << c.frame;
}

TEST(CloseSequence, ASecondCloseEndsAtOnceAndKeepsTheFirstRhythm) {
  CloseSequence close;
  EXPECT_EQ(close.Close(5), CloseSequence::Request::kOrderly);
  EXPECT_EQ(close.Close(9), CloseSequence::Request::kAtOnce);
  EXPECT_EQ(close.Close(10), CloseSequence::Request::kAtOnce);
  EXPECT_EQ(close.At(13), Step::kPressEsc);
  EXPECT_EQ(close.At(9), Step::kNothing);
}

}  // namespace
}  // namespace zentil::host
