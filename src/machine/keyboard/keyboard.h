// STUB: the keyboard and its controller (port 60h, IRQ 1). To be replaced.
#pragma once

#include "machine/keyboard/pc_key.h"
#include "machine/machine.h"

namespace zentil::machine {

class Keyboard final : public PortDevice {
 public:
  explicit Keyboard(Machine& machine) : machine_(machine) {}
  void Press(PcKey) {}
  void Release(PcKey) {}
  uint8_t PortRead(uint16_t) override { return 0; }
  void PortWrite(uint16_t, uint8_t) override {}

 private:
  [[maybe_unused]] Machine& machine_;
};

}  // namespace zentil::machine
