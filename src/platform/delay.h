// Waiting a given time on the BIOS timer.
#pragma once

#include <cstdint>

namespace zentil {

// Waits at least `delayMs` milliseconds, less one timer tick (about 55 ms), counted on the BIOS
// timer tick count at 0040h:006Ch. The processor halts between ticks, so the wait costs no work.
void Delay(uint16_t delayMs);

// The BIOS timer ticks (18.2 a second) that make up `delayMs` milliseconds, rounded up.
uint32_t DelayTicks(uint16_t delayMs);

}  // namespace zentil
