#include "platform/strings.h"

namespace zentil {

uint16_t LengthZ(const char* text) {
  uint16_t n = 0;
  while (text[n] != '\0' && n < 0xFFFF)
    ++n;
  return n;
}

}  // namespace zentil
