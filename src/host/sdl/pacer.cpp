#include "host/sdl/pacer.h"

#include "machine/scheduler.h"

namespace zentil::host {

std::chrono::nanoseconds DurationFromTicks(uint64_t ticks) {
  // Split into whole seconds and a remainder, so that ticks × 10^9 cannot overflow.
  const uint64_t seconds = ticks / machine::kTicksPerSecond;
  const uint64_t rest = ticks % machine::kTicksPerSecond;
  return std::chrono::nanoseconds(seconds * 1'000'000'000ull +
                                  rest * 1'000'000'000ull / machine::kTicksPerSecond);
}

WallClockPacer::Clock::time_point WallClockPacer::Due(uint64_t tick, Clock::time_point now) {
  if (based_ && tick >= baseTick_) {
    const Clock::time_point due = baseTime_ + std::chrono::duration_cast<Clock::duration>(
                                                  DurationFromTicks(tick - baseTick_));
    if (due + kMaxLag >= now)
      return due;
  }
  based_ = true;
  baseTick_ = tick;
  baseTime_ = now;
  return now;
}

void WallClockPacer::Rebase(uint64_t tick, Clock::time_point due) {
  based_ = true;
  baseTick_ = tick;
  baseTime_ = due;
}

std::chrono::steady_clock::time_point FirstRetraceToCome(std::chrono::steady_clock::time_point due,
                                                         std::chrono::steady_clock::time_point now,
                                                         std::chrono::nanoseconds frame) {
  if (due <= now || frame <= std::chrono::nanoseconds::zero())
    return due;
  return due - (due - now) / frame * frame;
}

}  // namespace zentil::host
