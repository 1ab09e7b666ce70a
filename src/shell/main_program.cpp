#include "shell/main_program.h"

#include "shell/browser_loop.h"
#include "shell/startup.h"
#include "state/settings.h"

namespace zentil {

void ProgramMain() {
  // Loading the program gives every setting its initial value, on every run; the command line
  // may have chosen others.
  Settings = StartSettings;
  const KeyboardHooksGuard hooks;
  StartUp();
  RunBrowser();
  ShutDown();
}

}  // namespace zentil
