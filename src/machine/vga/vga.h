// STUB: the VGA. To be replaced.
#pragma once

#include <vector>

#include "machine/machine.h"

namespace zentil::machine {

class Vga final : public PortDevice {
 public:
  explicit Vga(Machine&) : memory_(0x20000, 0) {}
  uint8_t MemRead(uint32_t offset) const { return memory_[offset]; }
  void MemWrite(uint32_t offset, uint8_t value) { memory_[offset] = value; }
  uint8_t PortRead(uint16_t) override { return 0xFF; }
  void PortWrite(uint16_t, uint8_t) override {}

 private:
  std::vector<uint8_t> memory_;
};

}  // namespace zentil::machine
