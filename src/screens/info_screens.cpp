#include "screens/info_screens.h"

namespace zentil {

// Stand-ins until the information screens exist: both return at once.
void ShowHelpScreen() {}
void ShowSauceInformation(const FileEntry& /*entry*/) {}

}  // namespace zentil
