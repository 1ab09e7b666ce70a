// STAND-IN, to be replaced by the decoders themselves: every method answers kUnsupported, so a
// member packed with one fails to open with "invalid format", as before the decoders existed.
#include "machine/dos/packs/methods.h"

namespace zentil::machine::packs {

MethodResult Unshrink(std::span<const uint8_t>, uint64_t, std::vector<uint8_t>&) {
  return MethodResult::kUnsupported;
}
MethodResult Unreduce(std::span<const uint8_t>, uint64_t, int, std::vector<uint8_t>&) {
  return MethodResult::kUnsupported;
}
MethodResult Explode(std::span<const uint8_t>, uint64_t, uint16_t, std::vector<uint8_t>&) {
  return MethodResult::kUnsupported;
}
MethodResult ArcDecode(std::span<const uint8_t>, uint64_t, int, std::vector<uint8_t>&) {
  return MethodResult::kUnsupported;
}
MethodResult ZooLzd(std::span<const uint8_t>, uint64_t, std::vector<uint8_t>&) {
  return MethodResult::kUnsupported;
}
MethodResult ArjDecode(std::span<const uint8_t>, uint64_t, int, std::vector<uint8_t>&) {
  return MethodResult::kUnsupported;
}
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc) {
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc =
          (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}

}  // namespace zentil::machine::packs
