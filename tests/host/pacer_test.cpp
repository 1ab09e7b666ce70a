#include "host/sdl/pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/scheduler.h"

namespace zentil::host {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Clock = WallClockPacer::Clock;

TEST(WallClockPacing, TicksBecomeRealTimeExactly) {
  struct Case {
    uint64_t ticks;
    nanoseconds duration;
  };
  const Case cases[] = {
      {0, nanoseconds(0)},
      {1, nanoseconds(838)},  // 1 / 1,193,182 s
      {1'193'182, nanoseconds(1'000'000'000)},
      {119'318, nanoseconds(99'999'832)},
      {17'045, nanoseconds(14'285'331)},  // about one frame at 70 Hz
      {machine::kTicksPerSecond * 86'400 * 365, nanoseconds(31'536'000'000'000'000)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DurationFromTicks(c.ticks), c.duration) << c.ticks;
}

TEST(WallClockPacing, PacesFromTheFirstTickAndRebasesWhenFarBehind) {
  // Each step: the tick asked about, the real time it is asked at and when it is due, in ms
  // from an arbitrary start.
  struct Step {
    uint64_t tick;
    int nowMs;
    int dueMs;
  };
  const uint64_t ms = machine::kTicksPerSecond / 1000;  // 1,193 ticks, a little under 1 ms
  const std::vector<Step> steps = {
      {5000 * ms, 0, 0},      // the first tick is due at once and sets the base
      {5010 * ms, 2, 10},     // ahead of real time: due later, to be slept for
      {5020 * ms, 30, 20},    // a little behind: due in the past, delivered at once
      {5030 * ms, 129, 30},   // 99 ms behind: still on the old base
      {5040 * ms, 141, 141},  // 101 ms behind: a new base, due now
      {5050 * ms, 145, 151},  // paced from the new base
      {4000 * ms, 200, 200},  // a tick before the base sets a new one
      {4016 * ms, 200, 216},
  };
  WallClockPacer pacer;
  const Clock::time_point start{};
  for (const Step& s : steps) {
    const Clock::time_point due = pacer.Due(s.tick, start + milliseconds(s.nowMs));
    // Ticks are a little shorter than the ms they stand for; 1 ms of slack covers that here.
    const double dueMs = std::chrono::duration<double, std::milli>(due - start).count();
    EXPECT_NEAR(dueMs, s.dueMs, 1.0) << s.tick / ms;
  }
}

TEST(WallClockPacing, ARebaseMovesEveryLaterTickWithIt) {
  const uint64_t ms = machine::kTicksPerSecond / 1000;
  WallClockPacer pacer;
  const Clock::time_point start{};
  pacer.Due(1000 * ms, start);
  EXPECT_EQ(pacer.Due(1100 * ms, start), start + DurationFromTicks(100 * ms));
  // The machine ran 40 ms ahead and is told that tick 1100 ms is due 60 ms after the start.
  pacer.Rebase(1100 * ms, start + milliseconds(60));
  EXPECT_EQ(pacer.Due(1100 * ms, start), start + milliseconds(60));
  EXPECT_EQ(pacer.Due(1114 * ms, start + milliseconds(61)),
            start + milliseconds(60) + DurationFromTicks(14 * ms));
}

TEST(WallClockPacing, InputWhileAheadFindsTheRetraceOfTheFramesGridThatComesNext) {
  // Frames of 14 ms; the machine waits for a retrace due at 70 ms, ahead by up to five frames.
  const nanoseconds frame = milliseconds(14);
  struct Case {
    int nowMs;
    int retraceMs;
  };
  const Case cases[] = {
      {1, 14},   // four frames early: the first retrace after now
      {0, 0},    // five frames early, on a retrace of the grid: that one
      {13, 14},  // just before a retrace of the grid
      {14, 14},  // on it
      {15, 28},  // just after it: the next
      {55, 56},  // within the last frame but one
      {57, 70},  // within the last frame: the retrace it waits for
      {70, 70},  // due: nothing moves
      {90, 70},  // past: nothing moves
  };
  const Clock::time_point start{};
  for (const Case& c : cases) {
    EXPECT_EQ(FirstRetraceToCome(start + milliseconds(70), start + milliseconds(c.nowMs), frame),
              start + milliseconds(c.retraceMs))
        << c.nowMs;
  }
  EXPECT_EQ(FirstRetraceToCome(start + milliseconds(70), start, nanoseconds(0)),
            start + milliseconds(70))
      << "no frame length";
}

}  // namespace
}  // namespace zentil::host
