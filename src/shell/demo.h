// A small demonstration of the VGA text modes, which the front ends run until the program's
// start-up takes its place: 80 × 25, 80 × 43, 80 × 50 and 40 × 25, switched with Space. Every
// other key is reported on the console; Esc ends with exit code 0.
#pragma once

namespace zentil {

void RunDemo();

}  // namespace zentil
