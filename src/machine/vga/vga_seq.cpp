#include "machine/vga/vga_seq.h"

namespace zentil::machine {

namespace {

template <typename S>
auto* Register(S& seq, uint8_t index) {
  using Raw = decltype(&seq.reset.raw);
  switch (index) {
    case 0x00:
      return Raw{&seq.reset.raw};
    case 0x01:
      return Raw{&seq.clockingMode.raw};
    case 0x02:
      return Raw{&seq.mapMask.raw};
    case 0x03:
      return Raw{&seq.characterMapSelect.raw};
    case 0x04:
      return Raw{&seq.memoryMode.raw};
    default:
      return Raw{nullptr};
  }
}

}  // namespace

uint8_t Sequencer::ReadData() const {
  const uint8_t* raw = Register(*this, index);
  return raw ? *raw : uint8_t{0xFF};
}

void Sequencer::WriteData(uint8_t value) {
  if (uint8_t* raw = Register(*this, index))
    *raw = value;
}

}  // namespace zentil::machine
