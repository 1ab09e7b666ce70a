// The help screen and the SAUCE information screen, which slide over the browser screen and
// leave it as they found it.
#pragma once

#include "browser/file_list.h"

namespace zentil {

void ShowHelpScreen();
// `entry` is the entry under the list cursor.
void ShowSauceInformation(const FileEntry& entry);

}  // namespace zentil
