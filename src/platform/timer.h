// The system timer and the interrupt controller as a program that takes over the timer interrupt
// uses them: channel 0 of the interval timer, the end of interrupt, and the processor's interrupt
// flag and halt.
#pragma once

#include <cstdint>

namespace zentil {

// Interval timer channel 0 (ports 43h and 40h): control word 3Ch (channel 0, low byte then high
// byte, mode 2 rate generator, binary count), then the low and the high byte of `divisor`. The
// timer interrupt then fires every `divisor` input clocks (0 stands for 65,536).
void SetTimerDivisor(uint16_t divisor);

// Channel 0's count now: the counter latch command (00h to port 43h), then the low and the high
// byte from port 40h. The count runs down by one every input clock (1,193,182 a second) and starts
// again at the divisor, so the clocks between two readings a and b, less than one period apart,
// are the 16-bit difference a - b.
uint16_t ReadTimerCount();

// The non-specific end-of-interrupt command (20h to port 20h): the interrupt controller takes the
// level being served out of service, so that the next request on it can be delivered.
void EndOfInterrupt();

// STI: interrupts are taken again, at once if one is waiting.
void EnableInterrupts();
// CLI: no interrupt is taken until the next STI.
void DisableInterrupts();
// HLT: the processor sleeps until the next interrupt (or timed event) and has taken it on return.
void WaitForInterrupt();

}  // namespace zentil
