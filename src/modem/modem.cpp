#include "modem/modem.h"

namespace zentil {

ModemTerminal modemTerminal;

// Stand-in until the replay exists: it shows nothing and returns at once, as at the end of an
// empty file.
uint16_t PlayModem(const char* /*fileName*/) {
  return 0;
}

}  // namespace zentil
