// STUB: the ROM BIOS keyboard handler (INT 09h) and service (INT 16h). To be replaced.
#pragma once

namespace zentil::machine {
class Machine;
class BiosKeyboard {
 public:
  explicit BiosKeyboard(Machine&) {}
};
}  // namespace zentil::machine
