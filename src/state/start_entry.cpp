#include "state/start_entry.h"

namespace zentil {

PString<13> startEntry;
PString<30> startSearch;

}  // namespace zentil
