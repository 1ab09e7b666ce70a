#include "machine/vga/vga_dac.h"

namespace zentil::machine {

std::array<DacColour, 256> Dac::DefaultEntries() {
  std::array<DacColour, 256> e{};
  // Bits 2/1/0 are the primary red/green/blue at two thirds, bits 5/4/3 the secondary ones at one
  // third of full intensity.
  auto level = [](int i, int primary, int secondary) {
    return static_cast<uint8_t>(((i >> primary) & 1) * 42 + ((i >> secondary) & 1) * 21);
  };
  for (int i = 0; i < 64; ++i)
    e[i] = DacColour{level(i, 2, 5), level(i, 1, 4), level(i, 0, 3)};
  return e;
}

void Dac::SetReadIndex(uint8_t index) {
  readIndex = index;
  readComponent = 0;
  state = State::kRead;
}

void Dac::SetWriteIndex(uint8_t index) {
  writeIndex = index;
  writeComponent = 0;
  state = State::kWrite;
}

uint8_t Dac::ReadData() {
  const DacColour& c = entries[readIndex];
  const uint8_t value = readComponent == 0 ? c.red : readComponent == 1 ? c.green : c.blue;
  if (++readComponent == 3) {
    readComponent = 0;
    readIndex = static_cast<uint8_t>(readIndex + 1);
  }
  return value;
}

void Dac::WriteData(uint8_t value) {
  pending[writeComponent] = static_cast<uint8_t>(value & 0x3F);
  if (++writeComponent == 3) {
    entries[writeIndex] = DacColour{pending[0], pending[1], pending[2]};
    writeComponent = 0;
    writeIndex = static_cast<uint8_t>(writeIndex + 1);
  }
}

}  // namespace zentil::machine
