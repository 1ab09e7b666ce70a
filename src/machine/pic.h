// The 8259A programmable interrupt controller, master only: IRQ 0 (timer) and IRQ 1 (keyboard)
// are all the program meets. Vectors 08h-0Fh, fixed priority (IRQ 0 highest), edge triggered.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace zentil::machine {

class Pic final : public PortDevice {
 public:
  explicit Pic(Machine& machine);

  // A device's interrupt request line went active.
  void Raise(int irq);

  // The highest-priority request that may be delivered now (not masked, above everything in
  // service), or -1.
  int Deliverable() const;
  // The CPU acknowledges `irq`: its request is cleared and it becomes in service.
  void Acknowledge(int irq);

  uint8_t requests() const { return irr_; }
  uint8_t inService() const { return isr_; }
  uint8_t mask() const { return imr_; }

  uint8_t PortRead(uint16_t port) override;
  void PortWrite(uint16_t port, uint8_t value) override;

 private:
  Machine& machine_;
  uint8_t irr_ = 0;       // Interrupt Request Register
  uint8_t isr_ = 0;       // In-Service Register
  uint8_t imr_ = 0xFC;    // Interrupt Mask Register: the BIOS leaves IRQ 0 and 1 enabled
  bool readIsr_ = false;  // OCW3 selects which register a read of port 20h returns
};

}  // namespace zentil::machine
