#include "host/export/scaled_rows.h"

#include <cstring>

namespace zentil::host {

void RepeatDots(const uint8_t* packed, uint32_t width, int bitDepth, uint32_t scale, uint8_t* out) {
  if (bitDepth == 8) {
    for (uint32_t x = 0; x < width; ++x)
      std::memset(out + size_t{x} * scale, packed[x], scale);
    return;
  }
  const auto bits = static_cast<uint32_t>(bitDepth);
  const uint32_t perByte = 8u / bits;
  const uint32_t mask = (1u << bits) - 1u;
  std::memset(out, 0, PackedBytes(width * scale, bitDepth));
  uint32_t to = 0;
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t dot = (packed[x / perByte] >> (8u - bits * (x % perByte + 1u))) & mask;
    for (uint32_t i = 0; i < scale; ++i, ++to)
      out[to / perByte] |= static_cast<uint8_t>(dot << (8u - bits * (to % perByte + 1u)));
  }
}

}  // namespace zentil::host
