// The 8253/8254 programmable interval timer, channel 0 (IRQ 0) at ports 40h and 43h.
// Channel 2 (the speaker tone) is kept only as far as the bell needs it.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace zentil::machine {

class Pit final : public PortDevice {
 public:
  explicit Pit(Machine& machine);

  // The channel 0 reload value as programmed; 0 stands for 65,536.
  uint32_t Channel0PeriodTicks() const { return reload_[0] == 0 ? 65536u : reload_[0]; }
  uint32_t Channel2PeriodTicks() const { return reload_[2] == 0 ? 65536u : reload_[2]; }

  uint8_t PortRead(uint16_t port) override;
  void PortWrite(uint16_t port, uint8_t value) override;

 private:
  void StartChannel0();
  uint16_t CurrentCount(int channel) const;

  Machine& machine_;
  TimedEvent expiry_;
  // The count the counter runs with, and the count register a program writes byte by byte: the
  // count reaches the counter only when it has been written whole.
  uint16_t reload_[3] = {0, 0, 0};
  uint16_t countRegister_[3] = {0, 0, 0};
  uint8_t accessMode_[3] = {3, 3, 3};  // 1 low byte, 2 high byte, 3 low then high
  bool writeHigh_[3] = {false, false, false};
  bool readHigh_[3] = {false, false, false};
  uint16_t latched_[3] = {0, 0, 0};
  bool isLatched_[3] = {false, false, false};
  uint64_t periodStart_ = 0;
};

}  // namespace zentil::machine
