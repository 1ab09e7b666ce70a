// STUB: the XMS driver. To be replaced.
#pragma once

#include "machine/cpu.h"

namespace zentil::machine {
class Machine;
class Xms {
 public:
  explicit Xms(Machine&) {}
  void Multiplex(Regs&) {}
};
}  // namespace zentil::machine
