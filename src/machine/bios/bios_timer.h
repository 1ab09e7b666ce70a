// The ROM BIOS timer interrupt (IRQ 0, vector 08h): counts ticks in the BIOS data area, calls the
// user tick hook (INT 1Ch) and ends the interrupt.
#pragma once

namespace zentil::machine {

class Machine;

void InstallBiosTimer(Machine& machine);

}  // namespace zentil::machine
