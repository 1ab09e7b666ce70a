#include "machine/vga/vga_attr.h"

namespace zentil::machine {

void AttributeController::Write(uint8_t value) {
  if (!expectData) {
    address.raw = value;
    expectData = true;
    return;
  }
  expectData = false;
  const uint8_t index = address.index();
  if (index < 0x10) {
    // While the palette address source bit is set the video path owns the palette registers and
    // CPU writes to them are lost; loading a palette means clearing the bit first.
    if (!address.paletteAddressSource())
      palette[index] = Bits<0, 6>(value);
    return;
  }
  switch (index) {
    case 0x10:
      modeControl.raw = value;
      break;
    case 0x11:
      overscanColor.raw = value;
      break;
    case 0x12:
      colorPlaneEnable.raw = value;
      break;
    case 0x13:
      horizontalPixelPanning.raw = value;
      break;
    case 0x14:
      colorSelect.raw = value;
      break;
    default:
      break;
  }
}

uint8_t AttributeController::ReadData() const {
  const uint8_t index = address.index();
  if (index < 0x10)
    return palette[index];
  switch (index) {
    case 0x10:
      return modeControl.raw;
    case 0x11:
      return overscanColor.raw;
    case 0x12:
      return colorPlaneEnable.raw;
    case 0x13:
      return horizontalPixelPanning.raw;
    case 0x14:
      return colorSelect.raw;
    default:
      return 0xFF;
  }
}

uint8_t AttributeController::DacIndex(uint8_t colour) const {
  uint8_t entry = palette[colour & 0x0F];
  if (modeControl.p54Select()) {
    entry = static_cast<uint8_t>((entry & 0x0F) | (colorSelect.colorSelect54() << 4));
  }
  return static_cast<uint8_t>((entry & 0x3F) | (colorSelect.colorSelect76() << 6));
}

}  // namespace zentil::machine
