#include "platform/timer.h"

#include "platform/pc.h"

namespace zentil {

namespace {

constexpr uint16_t kTimerChannel0 = 0x40;
constexpr uint16_t kTimerControl = 0x43;
// Channel 0 (bits 7-6 00), low byte then high byte (bits 5-4 11), mode 2 (bits 3-1 110, which
// the 8254 reads as mode 2), binary (bit 0 clear).
constexpr uint8_t kChannel0RateGenerator = 0x3C;
// Channel 0 (bits 7-6 00), counter latch (bits 5-4 00).
constexpr uint8_t kChannel0Latch = 0x00;

constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kNonSpecificEoi = 0x20;

}  // namespace

void SetTimerDivisor(uint16_t divisor) {
  machine::Machine& pc = Pc();
  pc.Out8(kTimerControl, kChannel0RateGenerator);
  pc.Out8(kTimerChannel0, static_cast<uint8_t>(divisor));
  pc.Out8(kTimerChannel0, static_cast<uint8_t>(divisor >> 8));
}

uint16_t ReadTimerCount() {
  machine::Machine& pc = Pc();
  pc.Out8(kTimerControl, kChannel0Latch);
  const uint8_t low = pc.In8(kTimerChannel0);
  const uint8_t high = pc.In8(kTimerChannel0);
  return static_cast<uint16_t>((high << 8) | low);
}

void EndOfInterrupt() {
  Pc().Out8(kPicCommand, kNonSpecificEoi);
}

void EnableInterrupts() {
  Pc().Sti();
}

void DisableInterrupts() {
  Pc().Cli();
}

void WaitForInterrupt() {
  Pc().Halt();
}

}  // namespace zentil
