#include "screens/setup_screen.h"

namespace zentil {

// Stand-in until the setup screen exists: returns at once.
void ShowSetupScreen() {}

}  // namespace zentil
