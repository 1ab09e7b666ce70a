#include "machine/bios/bios_timer.h"

#include "machine/bios/bda.h"
#include "machine/machine.h"

namespace zentil::machine {

void InstallBiosTimer(Machine& machine) {
  const FarPtr timer = machine.RegisterHandler(0xF000, [&machine](Regs&) {
    uint32_t ticks = machine.Read32(bda::kTimerTicks) + 1;
    if (ticks >= bda::kTicksPerDay) {
      ticks = 0;
      machine.Write8(bda::kTimerOverflow, 1);
    }
    machine.Write32(bda::kTimerTicks, ticks);
    Regs hook;
    machine.Int(0x1C, hook);
    machine.Out8(0x20, 0x20);
  });
  machine.WriteVector(0x08, timer);
  machine.WriteVector(0x1C, machine.RegisterHandler(0xF000, [](Regs&) {}));
}

}  // namespace zentil::machine
