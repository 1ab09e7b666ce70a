// Opening a file from the browser: by its extension it is viewed, replayed, run or passed over.
#pragma once

#include "platform/strings.h"

namespace zentil {

// `name` as the file list stores it: a bare name in the current directory, NUL-padded to 13.
void DispatchFile(const PString<13>& name);

}  // namespace zentil
