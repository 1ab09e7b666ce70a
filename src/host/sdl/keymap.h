// The host's keys as the keys of a PC/AT enhanced keyboard (US layout, by position).
#pragma once

#include <SDL_scancode.h>

#include "machine/keyboard/pc_key.h"

namespace zentil::host {

// The PC key at the position of the host key `scancode`; kNone for keys a PC keyboard of the time
// did not have (the logo keys, the menu key, media keys) and for Print Screen and Pause, whose
// odd codes the program never reads.
machine::PcKey PcKeyForScancode(SDL_Scancode scancode);

}  // namespace zentil::host
