#include "shell/globals.h"

namespace zentil {

ShortString startDirectory;
ShortString currentDirectory;

}  // namespace zentil
