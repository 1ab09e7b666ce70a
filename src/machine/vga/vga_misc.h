// The VGA's general registers: the miscellaneous output register (3C2h write, 3CCh read), the
// feature control register and input status 1 (3DAh, or 3BAh with monochrome addressing).
#pragma once

#include <cstdint>

#include "machine/vga/bits.h"

namespace zentil::machine {

// Miscellaneous Output Register (3C2h write, 3CCh read)
struct MiscOutput {
  uint8_t raw = 0x63;
  // 1: the CRTC answers at 3D4h/3D5h and input status 1 at 3DAh; 0: at 3B4h/3B5h and 3BAh.
  bool ioAddressSelect() const { return Flag<0>(raw); }
  bool ramEnable() const { return Flag<1>(raw); }
  // 0: the 25.175 MHz dot clock (640/320 dots), 1: 28.322 MHz (720/360 dots).
  uint8_t clockSelect() const { return Bits<2, 2>(raw); }
  bool oddEvenPageSelect() const { return Flag<5>(raw); }
  // The sync polarities tell the monitor the line count: 350 (+-), 400 (-+), 480 (--).
  bool horizontalSyncNegative() const { return Flag<6>(raw); }
  bool verticalSyncNegative() const { return Flag<7>(raw); }
};

// Feature Control Register (3CAh read, 3DAh/3BAh write)
struct FeatureControl {
  uint8_t raw = 0x00;
};

// Input Status #1 Register (3DAh read)
struct InputStatus1 {
  // Bit 0: the beam is outside the displayed area (horizontal or vertical blanking).
  static constexpr uint8_t kDisplayDisabled = 0x01;
  // Bit 3: the vertical retrace pulse is active.
  static constexpr uint8_t kVerticalRetrace = 0x08;
};

}  // namespace zentil::machine
