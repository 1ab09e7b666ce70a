#include "machine/scheduler.h"

#include <algorithm>

namespace zentil::machine {

void Scheduler::Register(TimedEvent* event) {
  events_.push_back(event);
  Recompute();
}

void Scheduler::Set(TimedEvent* event, uint64_t due) {
  event->due = due;
  if (due < nextDue_) {
    nextDue_ = due;
  } else {
    Recompute();
  }
}

void Scheduler::Recompute() {
  nextDue_ = kNever;
  for (const TimedEvent* e : events_)
    nextDue_ = std::min(nextDue_, e->due);
}

bool Scheduler::RunDue() {
  bool fired = false;
  // An event's handler may reschedule itself or others, so pick the earliest afresh each time.
  while (nextDue_ <= now_) {
    TimedEvent* earliest = nullptr;
    for (TimedEvent* e : events_) {
      if (e->due <= now_ && (earliest == nullptr || e->due < earliest->due))
        earliest = e;
    }
    if (earliest == nullptr)
      break;
    earliest->due = kNever;
    Recompute();
    fired = true;
    if (earliest->fire)
      earliest->fire();
  }
  return fired;
}

}  // namespace zentil::machine
