// A small demonstration of the VGA text modes, which the front ends run with --demo: 80 × 25,
// 80 × 43, 80 × 50 and 40 × 25, switched with Space. Every key is reported on the console, B rings
// the bell, Esc ends with exit code 0.
#pragma once

namespace zentil {

void RunDemo();

}  // namespace zentil
