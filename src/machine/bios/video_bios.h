// STUB: the ROM BIOS video services (INT 10h). To be replaced.
#pragma once

namespace zentil::machine {
class Machine;
class VideoBios {
 public:
  explicit VideoBios(Machine&) {}
};
}  // namespace zentil::machine
