// STUB: DOS over the host file system (INT 21h), MSCDEX and the network shells. To be replaced.
#pragma once

#include "machine/cpu.h"

namespace zentil::machine {
class Machine;
class Dos {
 public:
  explicit Dos(Machine&) {}
  void Multiplex(Regs&) {}
  void NetworkInterrupt(Regs&) {}
};
}  // namespace zentil::machine
