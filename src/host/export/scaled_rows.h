// Pictures for screens with many dots per inch: every dot repeated `scale` times across and every
// row `scale` times down, so that the cells stay sharp where a viewer would blur them.
#pragma once

#include <cstdint>

namespace zentil::host {

inline constexpr uint32_t kMaxScale = 4;

// Row bytes of a `width`-dot row at `bitDepth` bits a dot.
inline uint32_t PackedBytes(uint32_t width, int bitDepth) {
  return (width * static_cast<uint32_t>(bitDepth) + 7) / 8;
}

// Writes the `width` dots of `packed` (leftmost in the high bits) into `out`, each `scale` times,
// PackedBytes(width * scale, bitDepth) bytes.
void RepeatDots(const uint8_t* packed, uint32_t width, int bitDepth, uint32_t scale, uint8_t* out);

}  // namespace zentil::host
