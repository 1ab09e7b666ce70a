// The machine's one clock, counted in timer input ticks, and the events scheduled on it.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace zentil::machine {

// Timer input ticks per second: the 8253/8254 input clock of the PC.
inline constexpr uint64_t kTicksPerSecond = 1'193'182;
inline constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

constexpr uint64_t TicksFromMicroseconds(uint64_t us) {
  return us * kTicksPerSecond / 1'000'000;
}
constexpr uint64_t TicksFromMilliseconds(uint64_t ms) {
  return ms * kTicksPerSecond / 1'000;
}

// One schedulable event, owned by the device that uses it. The scheduler holds only pointers, so
// an event must outlive its registration (devices register in their constructors and live as long
// as the machine).
struct TimedEvent {
  uint64_t due = kNever;
  std::function<void()> fire;
};

class Scheduler {
 public:
  uint64_t Now() const { return now_; }
  uint64_t NextDue() const { return nextDue_; }

  void Register(TimedEvent* event);
  // Sets when `event` fires next (kNever: not at all).
  void Set(TimedEvent* event, uint64_t due);
  void Cancel(TimedEvent* event) { Set(event, kNever); }

  // Moves the clock forward by `ticks`; events that become due fire at the next RunDue.
  void Advance(uint64_t ticks) { now_ += ticks; }
  // Moves the clock to `tick` if that is later than now.
  void AdvanceTo(uint64_t tick) {
    if (tick > now_)
      now_ = tick;
  }

  // Fires every event whose time has come, earliest first. Returns whether any fired.
  bool RunDue();

 private:
  void Recompute();

  uint64_t now_ = 0;
  uint64_t nextDue_ = kNever;
  std::vector<TimedEvent*> events_;
};

}  // namespace zentil::machine
