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

}  // namespace
}  // namespace zentil::host
