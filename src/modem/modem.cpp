#include "modem/modem.h"

#include <string_view>

#include "platform/video_memory.h"

namespace zentil {

ModemTerminal modemTerminal;

// Stand-in until the replay exists: it says so in the middle of the text screen and returns at
// once, as at the end of an empty file; the viewer then waits for a key.
uint16_t PlayModem(const char* /*fileName*/) {
  static constexpr std::string_view kNotice =
      "The MODEMulate replay is not available yet: press a key to return.";
  const uint32_t start = (12 * 80 + (80 - static_cast<uint32_t>(kNotice.size())) / 2) * 2;
  for (size_t i = 0; i < kNotice.size(); ++i) {
    PokeText(start + static_cast<uint32_t>(i) * 2, static_cast<uint8_t>(kNotice[i]));
    PokeText(start + static_cast<uint32_t>(i) * 2 + 1, 0x0E);
  }
  return 0;
}

}  // namespace zentil
