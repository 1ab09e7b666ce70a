// PKZIP's implode (ZIP method 6): an LZ77 stream whose literals, lengths and distances are
// coded with Shannon-Fano trees sent at the start of the member.
//
// The member starts with its trees: the literal tree (only when flag bit 2 is set), then the
// length tree and the distance tree, of 256, 64 and 64 symbols. Each is sent as a byte holding
// the number of bytes that follow, less one, and those bytes, each a run of (high nibble + 1)
// symbols of bit length (low nibble + 1), in symbol order. Then, bit by bit (LSB-first): a 1 bit
// and a literal (a literal tree's code, or 8 plain bits), or a 0 bit and a match: the low 6 bits
// of the distance (7 with the 8 KB dictionary of flag bit 1), the distance tree's code for the
// high 6 bits, the length tree's code, and when that is 63 another 8 bits to add. Lengths start
// at 3 with a literal tree and at 2 without.
#include <algorithm>
#include <memory>

#include "machine/dos/packs/bit_reader.h"
#include "machine/dos/packs/member_output.h"
#include "machine/dos/packs/methods.h"
#include "machine/dos/packs/zip_implode_trees.h"

namespace zentil::machine::packs {

bool ShannonFanoCodes(std::span<const uint8_t> lengths, std::span<uint16_t> codes) {
  const size_t count = lengths.size();
  std::array<uint16_t, 256> order{};
  if (count > order.size() || codes.size() < count)
    return false;
  for (size_t i = 0; i < count; ++i) {
    if (lengths[i] < 1 || lengths[i] > 16)
      return false;
    order[i] = static_cast<uint16_t>(i);
  }
  std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
                   [&](uint16_t a, uint16_t b) { return lengths[a] < lengths[b]; });
  // Codes as 16-bit numbers, left-aligned; the last symbol in the order gets zero.
  uint32_t code = 0;
  uint32_t increment = 0;
  int lastLength = 0;
  for (size_t i = count; i-- > 0;) {
    const uint16_t symbol = order[i];
    code += increment;
    if (lengths[symbol] != lastLength) {
      lastLength = lengths[symbol];
      increment = 1u << (16 - lastLength);
    }
    if (code + increment > 0x10000)
      return false;
    uint32_t reversed = 0;
    for (int bit = 0; bit < 16; ++bit)
      reversed |= ((code >> bit) & 1) << (15 - bit);
    codes[symbol] = static_cast<uint16_t>(reversed & ((1u << lastLength) - 1));
  }
  return true;
}

bool ShannonFanoTable::Build(std::span<const uint8_t> lengths) {
  std::array<uint16_t, kMaxSymbols> codes{};
  if (lengths.size() > kMaxSymbols || !ShannonFanoCodes(lengths, codes))
    return false;
  const int longest = *std::max_element(lengths.begin(), lengths.end());
  const int subBits = std::max(0, longest - kPrimaryBits);
  subMask_ = (1u << subBits) - 1;
  primary_.fill(kEmpty);
  uint32_t secondaryUsed = 0;
  for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const int length = lengths[symbol];
    const uint32_t code = codes[symbol];
    const auto entry = static_cast<uint16_t>(symbol << kSymbolShift | static_cast<size_t>(length));
    if (length <= kPrimaryBits) {
      for (uint32_t i = code; i < kPrimarySize; i += 1u << length) {
        if (primary_[i] != kEmpty)
          return false;
        primary_[i] = entry;
      }
      continue;
    }
    uint16_t& link = primary_[code & (kPrimarySize - 1)];
    if (link == kEmpty) {
      if (secondaryUsed + (1u << subBits) > kSecondarySize)
        return false;
      std::fill_n(secondary_.begin() + secondaryUsed, 1u << subBits, kEmpty);
      link = static_cast<uint16_t>(kLink | secondaryUsed);
      secondaryUsed += 1u << subBits;
    } else if (!(link & kLink)) {
      return false;
    }
    const uint32_t base = link & ~uint32_t{kLink};
    for (uint32_t i = code >> kPrimaryBits; i <= subMask_; i += 1u << (length - kPrimaryBits)) {
      if (secondary_[base + i] != kEmpty)
        return false;
      secondary_[base + i] = entry;
    }
  }
  return true;
}

namespace {

struct ImplodeTrees {
  ShannonFanoTable literal;
  ShannonFanoTable length;
  ShannonFanoTable distance;
};

// Reads one tree of `symbols` bit lengths as the member sends it and builds its table.
bool ReadTree(LsbBitReader& bits, size_t symbols, ShannonFanoTable& table) {
  std::array<uint8_t, 256> lengths{};
  const uint32_t bytes = bits.Read(8) + 1;
  size_t filled = 0;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint32_t run = bits.Read(8);
    const size_t count = (run >> 4) + 1;
    if (count > symbols - filled)
      return false;
    std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(filled), count,
                static_cast<uint8_t>((run & 15) + 1));
    filled += count;
  }
  return filled == symbols && !bits.Overrun() &&
         table.Build(std::span<const uint8_t>(lengths.data(), symbols));
}

}  // namespace

MethodResult Explode(std::span<const uint8_t> packed, uint64_t size, uint16_t flags,
                     std::vector<uint8_t>& out) {
  MemberOutput output(out, size);
  if (!output.Valid())
    return output.Fail();
  if (output.Full())
    return MethodResult::kOk;
  const bool literalTree = (flags & 4) != 0;
  const int lowDistanceBits = (flags & 2) ? 7 : 6;
  const size_t minimumLength = literalTree ? 3 : 2;

  LsbBitReader bits(packed);
  // The three tables are too large for the stack of every thread that may open a member.
  const std::unique_ptr<ImplodeTrees> trees(new ImplodeTrees);
  if ((literalTree && !ReadTree(bits, 256, trees->literal)) || !ReadTree(bits, 64, trees->length) ||
      !ReadTree(bits, 64, trees->distance))
    return output.Fail();

  while (!output.Full()) {
    if (bits.Overrun())
      return output.Fail();
    if (bits.Read(1)) {
      int literal = 0;
      if (literalTree) {
        literal = trees->literal.Decode(bits);
        if (literal < 0)
          return output.Fail();
      } else {
        literal = static_cast<int>(bits.Read(8));
      }
      output.Put(static_cast<uint8_t>(literal));
      continue;
    }
    const uint32_t low = bits.Read(lowDistanceBits);
    const int high = trees->distance.Decode(bits);
    if (high < 0)
      return output.Fail();
    const int lengthCode = trees->length.Decode(bits);
    if (lengthCode < 0)
      return output.Fail();
    size_t length = static_cast<size_t>(lengthCode) + minimumLength;
    if (lengthCode == 63)
      length += bits.Read(8);
    const size_t distance = (static_cast<size_t>(high) << lowDistanceBits | low) + 1;
    // What lies before the member's first byte reads as zeros, as PKZIP's dictionary starts.
    if (!output.CopyFromZeroedStart(distance, length))
      return output.Fail();
  }
  return output.Finish(!bits.Overrun());
}

}  // namespace zentil::machine::packs
