#include "host/headless/console.h"

#include "machine/cp437.h"

namespace zentil::host {

std::string ConsoleToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto code = static_cast<uint8_t>(c);
    switch (code) {
      case 0x07:  // BEL
      case 0x0D:  // CR
        break;
      case 0x08:  // BS
      case 0x09:  // HT
      case 0x0A:  // LF
        out += c;
        break;
      default:
        out += machine::Cp437ToUtf8(code);
        break;
    }
  }
  return out;
}

}  // namespace zentil::host
