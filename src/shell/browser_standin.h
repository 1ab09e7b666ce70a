// A stand-in for the browser loop, which the program runs between start-up and shutdown until
// the browser itself is built: it marks the bottom row of the screen as such and waits for Esc.
#pragma once

namespace zentil {

void RunBrowserStandIn();

}  // namespace zentil
