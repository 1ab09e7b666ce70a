#include "shell/main_program.h"

#include "platform/pc.h"

namespace zentil {

void ProgramMain() {
  machine::Regs r;
  r.ax = 0x4C00;
  Pc().Int(0x21, r);
}

}  // namespace zentil
