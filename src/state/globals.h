// The directories the whole program shares.
#pragma once

#include "platform/strings.h"

namespace zentil {

// The drive and directory that were current when the program started, with their drive prefix
// ("C:\ART"); the program returns to them at exit.
extern ShortString startDirectory;

// The drive and directory the browser shows, same form. Read again after every drive or directory
// change and after every return from the dispatcher.
extern ShortString currentDirectory;

}  // namespace zentil
