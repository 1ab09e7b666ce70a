// ARJ's packing methods, read MSB-first.
//
// Methods 1 to 3 differ only in how hard the packer searched; they share one stream, which is
// the stream of LHA's -lh6- and -lh7- methods bit for bit: blocks, each a 16-bit count of codes
// and three canonical Huffman tables, then the codes. The tables are sent as in those methods:
// the code-length table (19 symbols, 5-bit count, each length in 3 bits extended by a unary
// tail, two bits of zeros after the third), then the literal-and-length table (510 symbols, 9-bit
// count) whose lengths are codes of the first (0: one zero, 1: 4 bits + 3 zeros, 2: 9 bits + 20
// zeros, n: length n - 2), then the position table (17 symbols, 5-bit count, lengths as the
// first's). A count of zero sends instead the one symbol, in as many bits, that every code of
// the table then is, in no bits at all. Symbols 0 to 255 are bytes; 256 + n is a match of n + 3
// bytes whose distance less 1 is, for position symbol p, 0 when p is 0, else 2^(p - 1) plus
// p - 1 more bits. With 17 position symbols distances reach 128 KB as in -lh7-; the packer's
// 26,624-byte dictionary stays within the first 16, which is why an -lh6- reader reads ARJ's
// data as well. Unlike an LHA reader this one needs no window of its own: the member's output is
// the dictionary, and a match reaching before its start is damage.
//
// Method 4 has no tables: a match or literal's length is a unary count n of 1 bits (up to 7,
// ended by a 0 bit when fewer) and n more bits, giving 2^n - 1 plus those bits: 0 for a literal
// of 8 bits, else a match of that plus 2 bytes; its distance less 1 is a unary count m (up to
// 4) and 9 + m bits, plus 512 (2^m - 1).
#include <algorithm>
#include <array>
#include <bit>
#include <memory>

#include "machine/dos/packs/bit_reader.h"
#include "machine/dos/packs/member_output.h"
#include "machine/dos/packs/methods.h"

namespace zentil::machine::packs {

namespace {

constexpr int kMaxCodeBits = 16;
constexpr int kLiteralLengthSymbols = 510;  // 256 bytes and matches of 3 to 256 bytes
constexpr int kLengthSymbols = 19;          // the code lengths' own table
constexpr int kPositionSymbols = 17;
constexpr int kMatchSymbolBase = 256 - 3;

// A canonical Huffman table (shorter codes first, symbols in order within a length) over codes
// of up to 16 bits: the first kPrimaryBits bits index a table; longer codes are found by
// comparing against each length's first code.
template <int kSymbols, int kPrimaryBits>
class CanonicalTable {
 public:
  // False when the lengths leave part of the code space unused or use it twice; a table whose
  // lengths are all zero is accepted, and any code read from it is damage.
  bool Build(std::span<const uint8_t> lengths) {
    single_ = -1;
    std::array<int, kMaxCodeBits + 1> count{};
    for (uint8_t length : lengths)
      ++count[length];
    count[0] = 0;
    uint32_t space = 0;
    for (int length = 1; length <= kMaxCodeBits; ++length)
      space += static_cast<uint32_t>(count[length]) << (kMaxCodeBits - length);
    empty_ = space == 0;
    if (empty_)
      return true;
    if (space != 1u << kMaxCodeBits)
      return false;
    uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= kMaxCodeBits; ++length) {
      first_[length] = code;
      offset_[length] = index;
      count_[length] = count[length];
      code = (code + static_cast<uint32_t>(count[length])) << 1;
      index += count[length];
    }
    std::array<int, kMaxCodeBits + 1> next = offset_;
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != 0)
        sorted_[next[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    }
    // Codes of up to kPrimaryBits bits fill the first table; the rest of it stays marked as
    // the starts of longer codes.
    primary_.fill(kLong);
    for (int length = 1; length <= kPrimaryBits; ++length) {
      for (int i = 0; i < count_[length]; ++i) {
        const uint32_t start = (first_[length] + static_cast<uint32_t>(i))
                               << (kPrimaryBits - length);
        const uint16_t entry = static_cast<uint16_t>(sorted_[offset_[length] + i] << 5 | length);
        std::fill_n(primary_.begin() + start, 1u << (kPrimaryBits - length), entry);
      }
    }
    return true;
  }

  // A table of one symbol, every code of which takes no bits.
  void SetSingle(int symbol) {
    single_ = symbol;
    empty_ = false;
  }

  // The next symbol, or -1 when the table is empty.
  int Decode(MsbBitReader& bits) const {
    if (single_ >= 0)
      return single_;
    if (empty_)
      return -1;
    const uint32_t window = bits.Peek(kMaxCodeBits);
    const uint16_t entry = primary_[window >> (kMaxCodeBits - kPrimaryBits)];
    if (entry != kLong) {
      bits.Skip(entry & 31);
      return entry >> 5;
    }
    for (int length = kPrimaryBits + 1; length <= kMaxCodeBits; ++length) {
      const uint32_t index = (window >> (kMaxCodeBits - length)) - first_[length];
      if (index < static_cast<uint32_t>(count_[length])) {
        bits.Skip(length);
        return sorted_[offset_[length] + static_cast<int>(index)];
      }
    }
    return -1;  // not reached: the code space is full
  }

 private:
  static constexpr uint16_t kLong = 0xFFFF;

  std::array<uint16_t, 1 << kPrimaryBits> primary_;
  std::array<uint32_t, kMaxCodeBits + 1> first_{};
  std::array<int, kMaxCodeBits + 1> offset_{};
  std::array<int, kMaxCodeBits + 1> count_{};
  std::array<uint16_t, kSymbols> sorted_{};
  int single_ = -1;
  bool empty_ = true;
};

using LengthTable = CanonicalTable<kLengthSymbols, 8>;
using LiteralLengthTable = CanonicalTable<kLiteralLengthSymbols, 12>;
using PositionTable = CanonicalTable<kPositionSymbols, 8>;

struct LzhTables {
  LengthTable lengths;
  LiteralLengthTable literals;
  PositionTable positions;
};

// The code-length table or the position table: a count in `countBits` bits, then each length
// as 3 bits, 7 extended by one for each further 1 bit (ended by a 0); after the `zerosAfter`th
// length, a 2-bit count of zero lengths.
template <typename Table>
bool ReadShortTable(MsbBitReader& bits, int symbols, int countBits, int zerosAfter, Table& table) {
  const int count = static_cast<int>(bits.Read(countBits));
  if (count == 0) {
    const int symbol = static_cast<int>(bits.Read(countBits));
    if (symbol >= symbols)
      return false;
    table.SetSingle(symbol);
    return true;
  }
  if (count > symbols)
    return false;
  std::array<uint8_t, kLengthSymbols> lengths{};
  int i = 0;
  while (i < count) {
    const uint32_t window = bits.Peek(kMaxCodeBits);
    int length = static_cast<int>(window >> 13);
    if (length == 7) {
      // The 1 bits after the first three, up to the 0 that ends them.
      const int ones = std::countl_one(static_cast<uint32_t>(window << 19));
      length += ones;
      if (length > kMaxCodeBits)
        return false;
      bits.Skip(3 + ones + 1);
    } else {
      bits.Skip(3);
    }
    lengths[i++] = static_cast<uint8_t>(length);
    if (i == zerosAfter) {
      const int zeros = static_cast<int>(bits.Read(2));
      if (i + zeros > symbols)
        return false;
      i += zeros;  // the lengths are zero already
    }
  }
  return !bits.Overrun() &&
         table.Build(std::span<const uint8_t>(lengths.data(), static_cast<size_t>(symbols)));
}

bool ReadLiteralLengthTable(MsbBitReader& bits, const LengthTable& lengthTable,
                            LiteralLengthTable& table) {
  const int count = static_cast<int>(bits.Read(9));
  if (count == 0) {
    const int symbol = static_cast<int>(bits.Read(9));
    if (symbol >= kLiteralLengthSymbols)
      return false;
    table.SetSingle(symbol);
    return true;
  }
  if (count > kLiteralLengthSymbols)
    return false;
  std::array<uint8_t, kLiteralLengthSymbols> lengths{};
  int i = 0;
  while (i < count) {
    if (bits.Overrun())
      return false;
    const int code = lengthTable.Decode(bits);
    if (code < 0)
      return false;
    if (code > 2) {
      lengths[i++] = static_cast<uint8_t>(code - 2);
      continue;
    }
    const int zeros = code == 0   ? 1
                      : code == 1 ? static_cast<int>(bits.Read(4)) + 3
                                  : static_cast<int>(bits.Read(9)) + 20;
    if (i + zeros > kLiteralLengthSymbols)
      return false;
    i += zeros;
  }
  return !bits.Overrun() && table.Build(lengths);
}

bool DecodeLzh(std::span<const uint8_t> packed, MemberOutput& output) {
  MsbBitReader bits(packed);
  const std::unique_ptr<LzhTables> tables(new LzhTables);
  uint32_t codesLeft = 0;
  while (!output.Full()) {
    if (bits.Overrun())
      return false;
    if (codesLeft == 0) {
      codesLeft = bits.Read(16);
      if (codesLeft == 0 || !ReadShortTable(bits, kLengthSymbols, 5, 3, tables->lengths) ||
          !ReadLiteralLengthTable(bits, tables->lengths, tables->literals) ||
          !ReadShortTable(bits, kPositionSymbols, 5, -1, tables->positions))
        return false;
    }
    --codesLeft;
    const int symbol = tables->literals.Decode(bits);
    if (symbol < 0)
      return false;
    if (symbol < 256) {
      output.Put(static_cast<uint8_t>(symbol));
      continue;
    }
    const int position = tables->positions.Decode(bits);
    if (position < 0)
      return false;
    size_t distance = 1;
    if (position > 0)
      distance += (size_t{1} << (position - 1)) + bits.Read(position - 1);
    if (!output.Copy(distance, static_cast<size_t>(symbol - kMatchSymbolBase)))
      return false;
  }
  return !bits.Overrun();
}

// A unary count of 1 bits, at most `limit`, ended by a 0 bit when fewer.
int ReadUnary(MsbBitReader& bits, int limit) {
  const uint32_t window = bits.Peek(limit);
  const int ones = std::min(limit, std::countl_one(window << (32 - limit)));
  bits.Skip(ones < limit ? ones + 1 : ones);
  return ones;
}

bool DecodeFastest(std::span<const uint8_t> packed, MemberOutput& output) {
  MsbBitReader bits(packed);
  while (!output.Full()) {
    if (bits.Overrun())
      return false;
    const int lengthBits = ReadUnary(bits, 7);
    const uint32_t length = (1u << lengthBits) - 1 + bits.Read(lengthBits);
    if (length == 0) {
      output.Put(static_cast<uint8_t>(bits.Read(8)));
      continue;
    }
    const int distanceBits = ReadUnary(bits, 4);
    const size_t distance = (size_t{512} << distanceBits) - 512 + bits.Read(9 + distanceBits) + 1;
    if (!output.Copy(distance, length + 2))
      return false;
  }
  return !bits.Overrun();
}

}  // namespace

MethodResult ArjDecode(std::span<const uint8_t> packed, uint64_t size, int method,
                       std::vector<uint8_t>& out) {
  if (method < 1 || method > 4) {
    out.clear();
    return MethodResult::kUnsupported;
  }
  MemberOutput output(out, size);
  if (!output.Valid())
    return output.Fail();
  if (output.Full())
    return MethodResult::kOk;
  const bool ok = method == 4 ? DecodeFastest(packed, output) : DecodeLzh(packed, output);
  return output.Finish(ok);
}

}  // namespace zentil::machine::packs
