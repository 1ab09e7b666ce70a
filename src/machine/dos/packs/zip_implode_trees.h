// The Shannon-Fano trees of PKZIP's implode: how a tree's bit lengths become its codes, and a
// table that decodes them from an LSB-first bit reader.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "machine/dos/packs/bit_reader.h"

namespace zentil::machine::packs {

// The codes of a tree whose symbols have the bit lengths `lengths` (1 to 16 each), as PKZIP
// assigns them: the lengths sorted in ascending order, symbols of equal length in their own
// order, codes counted up from zero starting with the last, longest one. Each code lands in
// `codes` with its bits reversed, so its first bit in the stream is bit 0. False when the lengths
// ask for more codes than 16 bits have room for.
bool ShannonFanoCodes(std::span<const uint8_t> lengths, std::span<uint16_t> codes);

// Decodes the symbols of one tree of up to 256 symbols: the next bits index a table of
// kPrimaryBits bits; a code longer than that continues in a second-level table of its prefix.
class ShannonFanoTable {
 public:
  // False when the lengths or the codes they give do not make a tree (two codes where one is
  // the start of the other).
  bool Build(std::span<const uint8_t> lengths);

  // The next symbol, or -1 when the bits are no code of this tree.
  int Decode(LsbBitReader& bits) const {
    const uint32_t window = bits.Peek(16);
    uint32_t entry = primary_[window & (kPrimarySize - 1)];
    if (entry & kLink)
      entry = secondary_[(entry & ~uint32_t{kLink}) + ((window >> kPrimaryBits) & subMask_)];
    if (entry == kEmpty)
      return -1;
    bits.Skip(static_cast<int>(entry & kLengthMask));
    return static_cast<int>(entry >> kSymbolShift);
  }

 private:
  static constexpr int kPrimaryBits = 10;
  static constexpr uint32_t kPrimarySize = 1u << kPrimaryBits;
  static constexpr uint32_t kMaxSymbols = 256;
  // Each code longer than kPrimaryBits has its prefix's table of 2^(16 - kPrimaryBits) entries
  // at most, and there are no more such prefixes than symbols.
  static constexpr uint32_t kSecondarySize = kMaxSymbols << (16 - kPrimaryBits);
  // An entry: the symbol above kSymbolShift and the code's length below, or for a link kLink
  // and the offset of the second-level table.
  static constexpr uint16_t kEmpty = 0;
  static constexpr uint16_t kLink = 0x8000;
  static constexpr int kSymbolShift = 5;
  static constexpr uint32_t kLengthMask = 31;
  static_assert(kSecondarySize <= kLink && (kMaxSymbols - 1) << kSymbolShift < kLink);

  std::array<uint16_t, kPrimarySize> primary_;
  std::array<uint16_t, kSecondarySize> secondary_;
  uint32_t subMask_ = 0;
};

}  // namespace zentil::machine::packs
