#include "viewer/dispatch.h"

namespace zentil {

// Stand-in until the dispatcher exists: opening a file shows nothing and returns at once.
void DispatchFile(const PString<13>& /*name*/) {}

}  // namespace zentil
