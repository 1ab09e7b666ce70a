// Bit fields of the VGA's 8-bit registers. Each register is a small struct holding the raw byte as
// the port last wrote it, with one accessor per field named as in the manuals.
#pragma once

#include <cstdint>

namespace zentil::machine {

// The `Width`-bit field at bit `Shift` of `raw`.
template <unsigned Shift, unsigned Width>
constexpr uint8_t Bits(uint8_t raw) {
  static_assert(Width >= 1 && Shift + Width <= 8);
  return static_cast<uint8_t>((raw >> Shift) & ((1u << Width) - 1u));
}

// The single bit `Bit` of `raw`.
template <unsigned Bit>
constexpr bool Flag(uint8_t raw) {
  static_assert(Bit < 8);
  return ((raw >> Bit) & 1u) != 0;
}

}  // namespace zentil::machine
