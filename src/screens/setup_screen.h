// The setup screen: every option on one panel, which slides over the browser screen and leaves it
// as it found it.
#pragma once

namespace zentil {

void ShowSetupScreen();

}  // namespace zentil
