// What attribute bit 7 of a text cell means: a blinking character or a bright background.
#pragma once

#include <cstdint>

namespace zentil {

enum class AttributeBit7 : uint8_t {
  kBrightBackground = 0,  // 16 background colours, no blinking (iCE colours)
  kBlink = 1,             // the BIOS default after a mode set
};

// BIOS video service 10h, subfunction 03h, with BL = 0 or 1.
void SetAttributeBit7(AttributeBit7 meaning);

}  // namespace zentil
