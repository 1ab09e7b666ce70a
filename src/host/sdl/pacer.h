// Ties the machine's clock to the wall clock: when each machine tick is due in real time.
#pragma once

#include <chrono>
#include <cstdint>

namespace zentil::host {

// The conversion of ticks into real time, exact for any number of ticks.
std::chrono::nanoseconds DurationFromTicks(uint64_t ticks);

class WallClockPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Further behind real time than this, the machine does not try to catch up: it is re-based on
  // the wall clock, so that a stall (a slow disk, a suspended laptop) does not come back as a
  // burst of timer ticks and retraces.
  static constexpr std::chrono::milliseconds kMaxLag{100};

  // When machine tick `tick`, asked about at `now`, is due. The first tick asked about is due at
  // once and sets the base; a tick that is due more than kMaxLag in the past sets a new base and
  // is due at once. The machine's clock never goes back, but a tick before the base also sets a
  // new base.
  Clock::time_point Due(uint64_t tick, Clock::time_point now);

 private:
  bool based_ = false;
  uint64_t baseTick_ = 0;
  Clock::time_point baseTime_;
};

}  // namespace zentil::host
