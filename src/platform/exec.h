// Running a program as a child process (DOS function 4B00h) and its exit code (function 4Dh).
#pragma once

#include <cstdint>

#include "platform/strings.h"

namespace zentil {

// Runs the program at `path` (NUL-terminated) with `commandLine` and waits for it to end. Sets
// `dosError`: 0 when the child ran, else the DOS error code of the execution (2 missing, 3 path
// not found, 5 access denied, 8 not enough memory, 11 invalid format).
void Exec(const char* path, const ShortString& commandLine);

// The exit code of the last child: the code in the low byte, how it ended in the high byte (0
// normally). DOS hands it out once; a second call gives 0.
uint16_t DosExitCode();

void ResetExecUnit();

}  // namespace zentil
