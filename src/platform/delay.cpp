#include "platform/delay.h"

#include "machine/bios/bda.h"
#include "platform/pc.h"

namespace zentil {

namespace {

// The timer's input clock and its divisor as the BIOS programs it (65,536): a tick every
// 54.9 ms.
constexpr uint64_t kTimerInputHz = 1'193'182;
constexpr uint64_t kTimerDivisor = 65'536;

uint32_t TickCount() {
  return Pc().Read32(machine::bda::kTimerTicks);
}

}  // namespace

uint32_t DelayTicks(uint16_t delayMs) {
  const uint64_t scaled = uint64_t{delayMs} * kTimerInputHz;
  const uint64_t perTick = kTimerDivisor * 1000;
  return static_cast<uint32_t>((scaled + perTick - 1) / perTick);
}

void Delay(uint16_t delayMs) {
  const uint32_t ticks = DelayTicks(delayMs);
  const uint32_t start = TickCount();
  machine::Machine& pc = Pc();
  pc.Sti();
  for (;;) {
    uint32_t now = TickCount();
    // At midnight the BIOS starts the count again from 0.
    if (now < start)
      now += machine::bda::kTicksPerDay;
    if (now - start >= ticks)
      break;
    pc.Halt();
  }
}

}  // namespace zentil
