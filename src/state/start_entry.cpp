#include "state/start_entry.h"

namespace zentil {

PString<13> startEntry;

}  // namespace zentil
