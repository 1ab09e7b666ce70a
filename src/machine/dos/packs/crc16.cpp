// The CRC-16 that ARC keeps of each member and ZOO of each member and header: polynomial 8005h in
// its reflected form A001h, bits taken from the least significant end, starting from zero.
#include <array>

#include "machine/dos/packs/methods.h"

namespace zentil::machine::packs {

namespace {

constexpr std::array<uint16_t, 256> kCrc16Table = [] {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[byte] = static_cast<uint16_t>(crc);
  }
  return table;
}();

}  // namespace

uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc) {
  for (uint8_t byte : bytes)
    crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFF]);
  return crc;
}

}  // namespace zentil::machine::packs
