// The machine the platform units talk to. The program has one PC for its whole run; tests attach
// a fresh one per test.
#pragma once

#include "machine/machine.h"

namespace zentil {

// The attached machine. Attaching resets every platform unit's state to its start value.
machine::Machine& Pc();
void AttachMachine(machine::Machine* pc);

}  // namespace zentil
