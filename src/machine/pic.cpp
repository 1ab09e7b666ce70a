#include "machine/pic.h"

namespace zentil::machine {

Pic::Pic(Machine& machine) : machine_(machine) {
  machine.ClaimPorts(0x20, 0x21, this);
}

void Pic::Raise(int irq) {
  irr_ = static_cast<uint8_t>(irr_ | (1u << irq));
  machine_.InterruptLineChanged();
}

int Pic::Deliverable() const {
  const uint8_t pending = static_cast<uint8_t>(irr_ & ~imr_);
  for (int irq = 0; irq < 8; ++irq) {
    const uint8_t bit = static_cast<uint8_t>(1u << irq);
    // Fixed priority: nothing at or below an in-service level gets through.
    if (isr_ & bit)
      return -1;
    if (pending & bit)
      return irq;
  }
  return -1;
}

void Pic::Acknowledge(int irq) {
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  irr_ = static_cast<uint8_t>(irr_ & ~bit);
  isr_ = static_cast<uint8_t>(isr_ | bit);
}

uint8_t Pic::PortRead(uint16_t port) {
  if (port == 0x21)
    return imr_;
  return readIsr_ ? isr_ : irr_;
}

void Pic::PortWrite(uint16_t port, uint8_t value) {
  if (port == 0x21) {
    // OCW1: the interrupt mask.
    imr_ = value;
    machine_.InterruptLineChanged();
    return;
  }
  if ((value & 0x18) == 0x08) {
    // OCW3: bits 1-0 = 10b selects the IRR for reads, 11b the ISR.
    if (value & 0x02)
      readIsr_ = (value & 0x01) != 0;
    return;
  }
  if ((value & 0x18) == 0x00) {
    // OCW2. 20h is the non-specific end of interrupt: clear the highest in-service bit.
    // 60h-67h is the specific EOI for one level.
    const uint8_t command = value & 0xE0;
    if (command == 0x20) {
      for (int irq = 0; irq < 8; ++irq) {
        if (isr_ & (1u << irq)) {
          isr_ = static_cast<uint8_t>(isr_ & ~(1u << irq));
          break;
        }
      }
    } else if (command == 0x60) {
      isr_ = static_cast<uint8_t>(isr_ & ~(1u << (value & 7)));
    }
    machine_.InterruptLineChanged();
  }
  // ICW1 (bit 4 set) would start re-initialisation; the BIOS set-up is kept as it is.
}

}  // namespace zentil::machine
