#include "machine/vga/vga_gc.h"

namespace zentil::machine {

namespace {

template <typename G>
auto* Register(G& gc, uint8_t index) {
  using Raw = decltype(&gc.setReset.raw);
  switch (index) {
    case 0x00:
      return Raw{&gc.setReset.raw};
    case 0x01:
      return Raw{&gc.enableSetReset.raw};
    case 0x02:
      return Raw{&gc.colorCompare.raw};
    case 0x03:
      return Raw{&gc.dataRotate.raw};
    case 0x04:
      return Raw{&gc.readMapSelect.raw};
    case 0x05:
      return Raw{&gc.graphicsMode.raw};
    case 0x06:
      return Raw{&gc.miscellaneous.raw};
    case 0x07:
      return Raw{&gc.colorDontCare.raw};
    case 0x08:
      return Raw{&gc.bitMask.raw};
    default:
      return Raw{nullptr};
  }
}

}  // namespace

uint8_t GraphicsController::ReadData() const {
  const uint8_t* raw = Register(*this, index);
  return raw ? *raw : uint8_t{0xFF};
}

void GraphicsController::WriteData(uint8_t value) {
  if (uint8_t* raw = Register(*this, index))
    *raw = value;
}

}  // namespace zentil::machine
