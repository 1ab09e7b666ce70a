// The VGA ROM's three code page 437 character sets, rasterised at build time from the TrueType
// renderings of the IBM PC ROM fonts. One byte per scan line, top to bottom, bit 7 leftmost.
#pragma once

#include <cstdint>

namespace zentil::machine {

extern const uint8_t kRomFont8x8[256 * 8];
extern const uint8_t kRomFont8x14[256 * 14];
extern const uint8_t kRomFont8x16[256 * 16];

}  // namespace zentil::machine
