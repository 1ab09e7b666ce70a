// PKZIP 1.x's shrink, reduce and implode: members packed by the small packers of the tests (also
// checked against Debian's unzip where it reads the method), decoded back byte for byte, the
// Shannon-Fano codes of the format's own example, and damaged members of each kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/dos/packs/methods.h"
#include "machine/dos/packs/zip_implode_trees.h"
#include "machine/packs/method_encoders.h"
#include "machine/packs/old_packers.h"

namespace zentil::machine::packs {
namespace {

using testing::Bytes;

struct ZipMethod {
  std::string name;
  int method = 0;      // as in the member's header
  uint16_t flags = 0;  // implode's bits 1 and 2
  std::function<Bytes(const Bytes&)> pack;
};

MethodResult Decode(const ZipMethod& m, std::span<const uint8_t> packed, uint64_t size,
                    std::vector<uint8_t>& out) {
  if (m.method == 1)
    return Unshrink(packed, size, out);
  if (m.method == 6)
    return Explode(packed, size, m.flags, out);
  return Unreduce(packed, size, m.method - 1, out);
}

const std::vector<ZipMethod>& Methods() {
  static const std::vector<ZipMethod> methods = [] {
    std::vector<ZipMethod> list;
    list.push_back({"Shrink", 1, 0, [](const Bytes& d) { return testing::Shrink(d); }});
    list.push_back({"ShrinkPartialClears", 1, 0,
                    [](const Bytes& d) { return testing::Shrink(d, {.partialClearEvery = 40}); }});
    for (int factor = 1; factor <= 4; ++factor) {
      list.push_back({"ReduceFactor" + std::to_string(factor), 1 + factor, 0,
                      [factor](const Bytes& d) { return testing::Reduce(d, factor); }});
    }
    for (int flags : {0, 2, 4, 6}) {
      const testing::ImplodeOptions options{.bigDictionary = (flags & 2) != 0,
                                            .literalTree = (flags & 4) != 0};
      list.push_back({std::string("Implode") + ((flags & 2) ? "8K" : "4K") +
                          ((flags & 4) ? "ThreeTrees" : "TwoTrees"),
                      6, static_cast<uint16_t>(flags),
                      [options](const Bytes& d) { return testing::Implode(d, options); }});
    }
    return list;
  }();
  return methods;
}

// Inputs of a few hundred bytes each, of the kinds that reach each method's corners.
std::vector<std::pair<std::string, Bytes>> Inputs() {
  Bytes dles;  // DLE bytes alone, in pairs and in runs
  for (int i = 0; i < 120; ++i)
    dles.push_back(i % 5 == 0 ? 'x' : 0x90);
  Bytes followers;  // one byte followed by more different bytes than a follower set holds
  for (int i = 0; i < 48; ++i) {
    followers.push_back('a');
    followers.push_back(static_cast<uint8_t>('0' + i));
  }
  Bytes longRuns(700, 'Q');  // matches longer than a length code reaches
  longRuns.insert(longRuns.begin() + 300, 'z');
  Bytes farRepeat = testing::NoiseBytes(300, 5);  // a repeat further back than 4 KB reaches
  const Bytes gap = testing::NoiseBytes(5000, 6);
  farRepeat.insert(farRepeat.end(), gap.begin(), gap.end());
  farRepeat.insert(farRepeat.end(), farRepeat.begin(), farRepeat.begin() + 300);
  // Bytes so unevenly common that the rarest take codes of 16 bits.
  Bytes uneven;
  for (int k = 0, a = 1, b = 1; k < 18; ++k, std::swap(a, b), b += a)
    uneven.insert(uneven.end(), static_cast<size_t>(a), static_cast<uint8_t>('A' + k));
  const Bytes order = testing::NoiseBytes(uneven.size(), 13);
  for (size_t i = uneven.size(); i-- > 1;)
    std::swap(uneven[i], uneven[(order[i] | order[i - 1] << 8) % (i + 1)]);
  return {
      {"AnsiArt", testing::AnsiArt(600, 1)},
      {"Uneven", uneven},
      {"Text", testing::ToBytes("The quick brown fox jumps over the lazy dog. "
                                "The quick brown fox jumps over the lazy dog again, and again, "
                                "and again: the lazy dog does not move.\r\n")},
      {"Noise", testing::NoiseBytes(300, 2)},
      {"FewSymbols", testing::NoiseBytes(500, 3, 4)},
      {"Dles", dles},
      {"Followers", followers},
      {"LongRuns", longRuns},
      {"FarRepeat", farRepeat},
      {"OneByte", Bytes{'A'}},
  };
}

TEST(ZipMethods, EveryMethodGivesBackWhatWasPacked) {
  for (const ZipMethod& m : Methods()) {
    for (const auto& [inputName, input] : Inputs()) {
      SCOPED_TRACE(m.name + " / " + inputName);
      const Bytes packed = m.pack(input);
      std::vector<uint8_t> out;
      ASSERT_EQ(Decode(m, packed, input.size(), out), MethodResult::kOk);
      EXPECT_EQ(out, input);
    }
  }
}

TEST(ZipMethods, AnEmptyMemberNeedsNoBytes) {
  for (const ZipMethod& m : Methods()) {
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_EQ(Decode(m, {}, 0, out), MethodResult::kOk) << m.name;
    EXPECT_TRUE(out.empty()) << m.name;
  }
}

TEST(ZipMethods, ShrinkFillsItsTableAndClearsItPartly) {
  // Enough varied bytes for all 8,192 codes, so that the packer must clear to go on.
  Bytes input = testing::NoiseBytes(60'000, 7, 24);
  const Bytes art = testing::AnsiArt(20'000, 8);
  input.insert(input.end(), art.begin(), art.end());
  const Bytes packed = testing::Shrink(input);
  std::vector<uint8_t> out;
  ASSERT_EQ(Unshrink(packed, input.size(), out), MethodResult::kOk);
  EXPECT_EQ(out, input);
}

TEST(ZipMethods, ShrinkCodesThroughTheSlotAboutToBeFilled) {
  // Partial clears every two codes free the string just sent; the string made from it takes
  // the lowest free slot, and the freed slot, taken again at the next code, is already on the
  // way of a code the packer sends then.
  Bytes input = {0x04, 0x00};
  input.insert(input.end(), 10, 0xFF);
  input.push_back(0xBF);
  input.push_back(0xFF);
  const Bytes packed = testing::Shrink(input, {.partialClearEvery = 2});
  std::vector<uint8_t> out;
  ASSERT_EQ(Unshrink(packed, input.size(), out), MethodResult::kOk);
  EXPECT_EQ(out, input);
}

TEST(ZipMethods, ImplodeAndReduceReadZerosBeforeTheFirstByte) {
  // PKZIP's dictionary starts as zeros, and a match may copy from there.
  Bytes input(40, 0);
  const Bytes art = testing::AnsiArt(200, 9);
  input.insert(input.end(), art.begin(), art.end());
  for (uint16_t flags : {uint16_t{0}, uint16_t{6}}) {
    const Bytes packed = testing::Implode(input, {.bigDictionary = (flags & 2) != 0,
                                                  .literalTree = (flags & 4) != 0,
                                                  .matchZerosBeforeStart = true});
    std::vector<uint8_t> out;
    ASSERT_EQ(Explode(packed, input.size(), flags, out), MethodResult::kOk) << flags;
    EXPECT_EQ(out, input) << flags;
  }
  // Reduce: DLE, a length of 10 (factor 1: 7 bits of length), distance 200 before the start.
  testing::LsbBitWriter bits;
  for (int value = 255; value >= 0; --value)
    bits.Put(0, 6);
  for (uint32_t byte : {0x90u, 10u - 3, 200u - 1, uint32_t{'A'}})
    bits.Put(byte, 8);
  std::vector<uint8_t> out;
  ASSERT_EQ(Unreduce(bits.Finish(), 11, 1, out), MethodResult::kOk);
  Bytes expected(10, 0);
  expected.push_back('A');
  EXPECT_EQ(out, expected);
}

// The example of the format's description: lengths 3, 3, 3, 3, 3, 2, 4, 4 give the codes 101,
// 001, 110, 010, 100, 11, 1000 and 0000, written here in the order the bits are read.
TEST(ZipMethods, ShannonFanoCodesOfTheFormatsExample) {
  const std::vector<uint8_t> lengths = {3, 3, 3, 3, 3, 2, 4, 4};
  std::vector<uint16_t> codes(lengths.size());
  ASSERT_TRUE(ShannonFanoCodes(lengths, codes));
  const std::vector<uint16_t> expected = {0b101, 0b100, 0b011, 0b010, 0b001, 0b11, 0b0001, 0b0000};
  // `expected` holds each code's first bit in its highest bit; the table holds it in bit 0.
  for (size_t s = 0; s < lengths.size(); ++s) {
    uint16_t reversed = 0;
    for (int b = 0; b < lengths[s]; ++b)
      reversed = static_cast<uint16_t>(reversed | ((expected[s] >> (lengths[s] - 1 - b)) & 1) << b);
    EXPECT_EQ(codes[s], reversed) << "symbol " << s;
  }
  EXPECT_EQ(testing::ImplodeCodes(lengths), codes);
}

TEST(ZipMethods, ShannonFanoTablesDecodeEveryCode) {
  // Trees of 256 and of 64 symbols, from even ones to ones whose longest codes take 16 bits.
  for (int skew = 0; skew <= 40; skew += 8) {
    for (size_t symbols : {size_t{64}, size_t{256}}) {
      std::vector<uint64_t> counts(symbols);
      for (size_t i = 0; i < symbols; ++i)
        counts[i] = uint64_t{1} << std::min<size_t>(i * static_cast<size_t>(skew) / symbols, 40);
      const std::vector<uint8_t> lengths = testing::BitLengths(counts);
      const std::vector<uint16_t> codes = testing::ImplodeCodes(lengths);
      ShannonFanoTable table;
      ASSERT_TRUE(table.Build(lengths));
      for (size_t s = 0; s < symbols; ++s) {
        testing::LsbBitWriter bits;
        bits.Put(codes[s], lengths[s]);
        bits.Put(0x5A5A5A, 24);
        const Bytes stream = bits.Finish();
        LsbBitReader reader(stream);
        ASSERT_EQ(table.Decode(reader), static_cast<int>(s))
            << "skew " << skew << ", symbol " << s << " of " << symbols << ", " << int{lengths[s]}
            << " bits";
        EXPECT_EQ(reader.BitsConsumed(), lengths[s]);
      }
    }
  }
}

TEST(ZipMethods, ShannonFanoTreesThatAreNoTrees) {
  std::vector<uint16_t> codes(8);
  // Three codes of one bit.
  EXPECT_FALSE(ShannonFanoCodes(std::vector<uint8_t>{1, 1, 1}, codes));
  // A length of 0 or 17.
  EXPECT_FALSE(ShannonFanoCodes(std::vector<uint8_t>{0, 1}, codes));
  EXPECT_FALSE(ShannonFanoCodes(std::vector<uint8_t>{17, 1}, codes));
  ShannonFanoTable table;
  EXPECT_FALSE(table.Build(std::vector<uint8_t>{1, 1, 1}));
  // Incomplete trees build; the bits that lead nowhere decode as no symbol.
  ASSERT_TRUE(table.Build(std::vector<uint8_t>{2, 2}));
  const uint8_t nowhere[] = {0xFF, 0xFF};
  LsbBitReader bits(nowhere);
  EXPECT_EQ(table.Decode(bits), -1);
}

// The tests' packers read by another program: Debian's unzip reads shrink and implode (its
// reduce is left out of Debian's build).
TEST(ZipMethods, UnzipReadsWhatTheTestPackersWrite) {
  if (!testing::HaveProgram("unzip"))
    GTEST_SKIP() << "unzip is not installed";
  std::vector<testing::MemberToWrite> members;
  const auto inputs = Inputs();
  int n = 0;
  for (const ZipMethod& m : Methods()) {
    // PKZIP clears the table only when it is full; partial clears sent earlier, while slots are
    // still free, unzip reads otherwise in corner cases (it keeps the freed codes' strings).
    if ((m.method != 1 && m.method != 6) || m.name == "ShrinkPartialClears")
      continue;
    for (const auto& [inputName, input] : inputs) {
      std::string name = "M";
      name += std::to_string(n++);
      name += ".BIN";
      members.push_back({name, m.method, m.flags, input, m.pack(input)});
    }
  }
  // A member that fills the shrink table, so that it is cleared partly when full.
  Bytes full = testing::NoiseBytes(60'000, 7, 24);
  members.push_back({"FULL.BIN", 1, 0, full, testing::Shrink(full)});
  Bytes zeros(40, 0);
  const Bytes art = testing::AnsiArt(200, 9);
  zeros.insert(zeros.end(), art.begin(), art.end());
  members.push_back(
      {"ZEROS.BIN", 6, 6, zeros,
       testing::Implode(
           zeros, {.bigDictionary = true, .literalTree = true, .matchZerosBeforeStart = true})});
  const testing::ScratchFolder folder;
  folder.Write("OLD.ZIP", testing::WriteZip(members));
  ASSERT_TRUE(folder.Run("unzip -qq OLD.ZIP -d out"));
  for (const auto& m : members) {
    const auto unpacked = folder.Read("out/" + m.name);
    ASSERT_TRUE(unpacked.has_value()) << m.name;
    EXPECT_EQ(*unpacked, m.original) << m.name;
  }
}

// --- Damage
// ---------------------------------------------------------------------------------------

// A decoder's answer is either the whole member or "invalid data" with nothing.
void ExpectWholeOrInvalid(MethodResult result, const std::vector<uint8_t>& out, uint64_t size) {
  if (result == MethodResult::kOk) {
    EXPECT_EQ(out.size(), size);
  } else {
    EXPECT_TRUE(result == MethodResult::kInvalidData && out.empty());
  }
}

TEST(ZipMethods, CutOffMembersAreInvalid) {
  const Bytes input = testing::AnsiArt(800, 10);
  for (const ZipMethod& m : Methods()) {
    const Bytes packed = m.pack(input);
    for (size_t keep :
         {size_t{0}, size_t{1}, packed.size() / 3, packed.size() / 2, packed.size() - 1}) {
      std::vector<uint8_t> out;
      EXPECT_EQ(Decode(m, std::span(packed).first(keep), input.size(), out),
                MethodResult::kInvalidData)
          << m.name << " cut to " << keep;
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(ZipMethods, FlippedBitsEndInInvalidDataOrOtherBytes) {
  const Bytes input = testing::AnsiArt(800, 11);
  for (const ZipMethod& m : Methods()) {
    const Bytes packed = m.pack(input);
    int noticed = 0;
    int flips = 0;
    // Bits all through the member but its last byte, which may hold padding.
    for (size_t at = 0; at + 1 < packed.size(); at += 1 + packed.size() / 40) {
      for (int bit : {0, 3, 7}) {
        Bytes damaged = packed;
        damaged[at] ^= static_cast<uint8_t>(1 << bit);
        std::vector<uint8_t> out;
        const MethodResult result = Decode(m, damaged, input.size(), out);
        ExpectWholeOrInvalid(result, out, input.size());
        ++flips;
        if (result != MethodResult::kOk || out != input)
          ++noticed;
      }
    }
    // A packed byte that could change without changing the member would be one the decoder
    // never reads; a few bits may be spare (an unused tree length, a follower never taken).
    EXPECT_GE(noticed, flips * 9 / 10) << m.name;
  }
}

TEST(ZipMethods, SizesThatLie) {
  const Bytes input = testing::AnsiArt(500, 12);
  for (const ZipMethod& m : Methods()) {
    const Bytes packed = m.pack(input);
    std::vector<uint8_t> out;
    // More than the data holds: it ends first.
    EXPECT_EQ(Decode(m, packed, input.size() + 1, out), MethodResult::kInvalidData) << m.name;
    EXPECT_EQ(Decode(m, packed, input.size() * 1000, out), MethodResult::kInvalidData) << m.name;
    // Less: the front of the member, or invalid data when the last string or match would run
    // past the stated end.
    const MethodResult result = Decode(m, packed, input.size() - 1, out);
    if (result == MethodResult::kOk) {
      EXPECT_EQ(out, Bytes(input.begin(), input.end() - 1)) << m.name;
    } else {
      EXPECT_EQ(result, MethodResult::kInvalidData) << m.name;
    }
    // Beyond anything a DOS pack held: refused before anything is made.
    EXPECT_EQ(Decode(m, packed, uint64_t{1} << 40, out), MethodResult::kInvalidData) << m.name;
  }
}

TEST(ZipMethods, StreamsOfZeroBitsEnd) {
  // Each decoder stops at the end of the bytes, however little a zero bit means to it.
  const Bytes zeros(64, 0);
  const Bytes ones(64, 0xFF);
  for (const ZipMethod& m : Methods()) {
    for (const Bytes* bytes : {&zeros, &ones}) {
      std::vector<uint8_t> out;
      EXPECT_EQ(Decode(m, *bytes, 1 << 24, out), MethodResult::kInvalidData) << m.name;
    }
  }
}

TEST(ZipMethods, UnshrinkRefusesCodesItCannotHave) {
  const auto codes = [](std::vector<uint32_t> list, int width = 9) {
    testing::LsbBitWriter bits;
    for (uint32_t c : list)
      bits.Put(c, width);
    return bits.Finish();
  };
  std::vector<uint8_t> out;
  // A first code that is no byte.
  EXPECT_EQ(Unshrink(codes({300, 'A'}), 2, out), MethodResult::kInvalidData);
  // A code beyond the next free one (257 is next; 258 has no string).
  EXPECT_EQ(Unshrink(codes({'A', 258}), 4, out), MethodResult::kInvalidData);
  // The next free one is the previous string and its first byte.
  ASSERT_EQ(Unshrink(codes({'A', 257}), 3, out), MethodResult::kOk);
  EXPECT_EQ(out, testing::ToBytes("AAA"));
  // Control codes other than 1 and 2.
  EXPECT_EQ(Unshrink(codes({'A', 256, 3, 'B'}), 2, out), MethodResult::kInvalidData);
  // Codes longer than 13 bits.
  testing::LsbBitWriter wide;
  wide.Put('A', 9);
  for (int width = 9; width <= 13; ++width) {
    wide.Put(256, width);
    wide.Put(1, width);
  }
  wide.Put('B', 14);
  EXPECT_EQ(Unshrink(wide.Finish(), 2, out), MethodResult::kInvalidData);
  // A partial clear frees every string no other extends: "AB" (257) goes, so 257 is the next
  // free code again, and naming it gives the previous string and its first byte.
  ASSERT_EQ(Unshrink(codes({'A', 'B', 256, 2, 257}), 4, out), MethodResult::kOk);
  EXPECT_EQ(out, testing::ToBytes("ABBB"));
  // There the previous code was one the clear freed: its string is gone.
  EXPECT_EQ(Unshrink(codes({'A', 'B', 257, 256, 2, 257}), 8, out), MethodResult::kInvalidData);
}

TEST(ZipMethods, UnreduceRefusesFollowerSetsItCannotHave) {
  std::vector<uint8_t> out;
  testing::LsbBitWriter tooMany;
  tooMany.Put(33, 6);
  for (int i = 0; i < 40; ++i)
    tooMany.Put('a', 8);
  EXPECT_EQ(Unreduce(tooMany.Finish(), 10, 1, out), MethodResult::kInvalidData);
  // A set of three takes 2-bit indexes; index 3 is outside it.
  testing::LsbBitWriter outside;
  for (int value = 255; value >= 0; --value) {
    outside.Put(value == 0 ? 3 : 0, 6);
    if (value == 0)
      for (uint8_t b : {'x', 'y', 'z'})
        outside.Put(b, 8);
  }
  outside.Put(0, 1);
  outside.Put(3, 2);
  EXPECT_EQ(Unreduce(outside.Finish(), 1, 1, out), MethodResult::kInvalidData);
  for (int factor : {0, 5})
    EXPECT_EQ(Unreduce(testing::Reduce(testing::ToBytes("abc"), 1), 3, factor, out),
              MethodResult::kUnsupported);
}

TEST(ZipMethods, ExplodeRefusesTreesThatAreNoTrees) {
  std::vector<uint8_t> out;
  // A length tree of 64 codes of one bit: 4 runs of 16.
  testing::LsbBitWriter over;
  over.Put(3, 8);
  for (int i = 0; i < 4; ++i)
    over.Put(0xF0, 8);
  EXPECT_EQ(Explode(over.Finish(), 10, 0, out), MethodResult::kInvalidData);
  // A tree of 63 lengths, or of 65.
  for (int runs : {63, 65}) {
    testing::LsbBitWriter count;
    count.Put(static_cast<uint32_t>(runs - 1), 8);
    for (int i = 0; i < runs; ++i)
      count.Put(0x05, 8);  // one code of 6 bits
    EXPECT_EQ(Explode(count.Finish(), 10, 0, out), MethodResult::kInvalidData) << runs;
  }
}

}  // namespace
}  // namespace zentil::machine::packs
