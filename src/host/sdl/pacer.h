// Ties the machine's clock to the wall clock: when each machine tick is due in real time.
#pragma once

#include <chrono>
#include <cstdint>

namespace zentil::host {

// The conversion of ticks into real time, exact for any number of ticks.
std::chrono::nanoseconds DurationFromTicks(uint64_t ticks);

// A machine ahead of real time by whole frames, waiting for a retrace due at `due`, is told of
// input at `now`: the retrace it would have waited for had it not run ahead is the first one of
// the frames' grid (`due` less whole `frame`s) that is not past. At or before `now` + `frame`.
std::chrono::steady_clock::time_point FirstRetraceToCome(std::chrono::steady_clock::time_point due,
                                                         std::chrono::steady_clock::time_point now,
                                                         std::chrono::nanoseconds frame);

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
  // From now on `tick` is due at `due`, and the ticks after it at their distance from it.
  void Rebase(uint64_t tick, Clock::time_point due);

 private:
  bool based_ = false;
  uint64_t baseTick_ = 0;
  Clock::time_point baseTime_;
};

}  // namespace zentil::host
