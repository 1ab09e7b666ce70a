#include "shell/main_program.h"

#include "shell/demo.h"

namespace zentil {

// Until the start-up and the browser exist, the program is the text mode demonstration.
void ProgramMain() {
  RunDemo();
}

}  // namespace zentil
