// The 16 colours of the VGA's text modes as 24-bit colours, as the BIOS mode set leaves them, and
// the nearest of them to any 24-bit colour: how a 16-colour screen shows the colours of today's
// ANSI.
#pragma once

#include <cstdint>

namespace zentil {

struct Rgb24 {
  int red = 0;  // each 0..255
  int green = 0;
  int blue = 0;
  friend bool operator==(const Rgb24&, const Rgb24&) = default;
};

// Text colour `colour` (0..15, the attribute's colour numbers, brown at 6).
Rgb24 TextColour(uint8_t colour);

// The colour number of the text colour nearest to `c`: the least sum of squared differences of
// the three components, the lower number where two are as near.
uint8_t NearestTextColour(Rgb24 c);

// Entry `n` of today's 256-colour terminal palette: the 16 colours in ANSI order (black, red,
// green, yellow, blue, magenta, cyan, white, then the bright ones), a 6 x 6 x 6 cube and 24 greys.
Rgb24 TerminalColour256(uint8_t n);

}  // namespace zentil
