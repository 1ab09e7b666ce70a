#include "platform/blink.h"

#include "platform/pc.h"

namespace zentil {

void SetAttributeBit7(AttributeBit7 meaning) {
  machine::Regs r;
  r.ax = 0x1003;
  r.set_bl(static_cast<uint8_t>(meaning));
  Pc().Int(0x10, r);
}

}  // namespace zentil
