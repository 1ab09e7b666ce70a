#include "state/globals.h"

namespace zentil {

ShortString startDirectory;
ShortString currentDirectory;

}  // namespace zentil
