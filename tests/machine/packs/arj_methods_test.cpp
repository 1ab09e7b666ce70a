// ARJ's methods 1 to 4: members packed at test time by Debian's arj, decoded back byte for byte
// (small blocks, the largest dictionary, tables of one symbol), and damaged members of each.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "machine/dos/packs/methods.h"
#include "machine/packs/method_encoders.h"
#include "machine/packs/old_packers.h"

namespace zentil::machine::packs {
namespace {

using testing::Bytes;

struct ArjInput {
  std::string name;
  Bytes bytes;
  // Bytes with little to repeat, which method 4 (no Huffman codes) cannot make smaller and so
  // stores.
  bool onlyHuffmanPacks = false;
};

std::vector<ArjInput> ArjInputs() {
  // A repeat further back than the 26,624-byte dictionary and one within it.
  Bytes far = testing::AnsiArt(20'000, 3);
  const Bytes gap = testing::NoiseBytes(40'000, 4, 50);
  far.insert(far.end(), gap.begin(), gap.end());
  far.insert(far.end(), far.begin(), far.begin() + 20'000);
  Bytes dles = testing::AnsiArt(3000, 5);
  for (size_t i = 0; i < dles.size(); i += 7)
    dles[i] = 0x90;
  return {
      {"ART.ANS", testing::AnsiArt(12'000, 1)},
      {"LARGE.ANS", testing::AnsiArt(150'000, 2)},
      {"FAR.BIN", far},
      {"FEW.BIN", testing::NoiseBytes(6000, 6, 40), true},
      // One byte again and again: tables of one or two symbols. (A member of a byte or two the
      // packer stores.)
      {"SAME.TXT", Bytes(3000, 'x')},
      {"DLES.BIN", dles},
  };
}

struct ArjPacking {
  std::string name;
  std::string options;  // after "arj a"
  int method = 0;
};

const std::vector<ArjPacking>& Packings() {
  static const std::vector<ArjPacking> packings = {
      {"Method1", "-m1", 1},
      {"Method2", "-m2", 2},
      {"Method3", "-m3", 3},
      {"Method4", "-m4", 4},
      // The smallest blocks the packer writes: a new set of tables every 2,048 codes.
      {"Method1SmallBlocks", "-m1 -jh2048", 1},
      {"Method1Maximum", "-m1 -jm", 1},
  };
  return packings;
}

class ArjPacks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testing::HaveProgram("arj"))
      return;
    packs_ = new std::map<std::string, std::map<std::string, testing::PackedMember>>;
    const testing::ScratchFolder folder;
    std::string names;
    for (const ArjInput& input : ArjInputs()) {
      folder.Write(input.name, input.bytes);
      names += " " + input.name;
    }
    for (const ArjPacking& p : Packings()) {
      const std::string pack = p.name + ".ARJ";
      if (!folder.Run("arj a -y " + p.options + " " + pack + names))
        continue;
      if (const auto bytes = folder.Read(pack)) {
        for (testing::PackedMember& m : testing::ReadArjMembers(*bytes))
          (*packs_)[p.name][m.name] = std::move(m);
      }
    }
  }
  static void TearDownTestSuite() {
    delete packs_;
    packs_ = nullptr;
  }
  void SetUp() override {
    if (packs_ == nullptr)
      GTEST_SKIP() << "arj is not installed";
  }
  static const testing::PackedMember& Member(const ArjPacking& p, const ArjInput& input) {
    return packs_->at(p.name).at(input.name);
  }

  static std::map<std::string, std::map<std::string, testing::PackedMember>>* packs_;
};

std::map<std::string, std::map<std::string, testing::PackedMember>>* ArjPacks::packs_ = nullptr;

TEST_F(ArjPacks, EachMethodGivesBackTheFile) {
  for (const ArjPacking& p : Packings()) {
    ASSERT_EQ(packs_->count(p.name), 1u) << "arj made no pack " << p.name;
    for (const ArjInput& input : ArjInputs()) {
      SCOPED_TRACE(p.name + " / " + input.name);
      const testing::PackedMember& m = Member(p, input);
      if (input.onlyHuffmanPacks && p.method == 4) {
        EXPECT_EQ(m.method, 0);
        continue;
      }
      ASSERT_EQ(m.method, p.method);
      ASSERT_EQ(m.originalSize, input.bytes.size());
      std::vector<uint8_t> out;
      ASSERT_EQ(ArjDecode(m.packed, m.originalSize, m.method, out), MethodResult::kOk);
      EXPECT_EQ(out, input.bytes);
      EXPECT_EQ(testing::Crc32(out), m.crc);
    }
  }
}

// A decoder's answer is either the whole member or "invalid data" with nothing.
void ExpectWholeOrInvalid(MethodResult result, const std::vector<uint8_t>& out, uint64_t size) {
  if (result == MethodResult::kOk) {
    EXPECT_EQ(out.size(), size);
  } else {
    EXPECT_EQ(result, MethodResult::kInvalidData);
    EXPECT_TRUE(out.empty());
  }
}

TEST_F(ArjPacks, DamagedMembers) {
  const ArjInput art = ArjInputs()[0];
  for (const ArjPacking& p : Packings()) {
    const testing::PackedMember& m = Member(p, art);
    std::vector<uint8_t> out;
    for (size_t keep : {size_t{0}, size_t{1}, m.packed.size() / 2, m.packed.size() - 1}) {
      EXPECT_EQ(ArjDecode(std::span(m.packed).first(keep), m.originalSize, m.method, out),
                MethodResult::kInvalidData)
          << p.name << " cut to " << keep;
    }
    int noticed = 0;
    int flips = 0;
    for (size_t at = 0; at + 1 < m.packed.size(); at += 1 + m.packed.size() / 60) {
      Bytes damaged = m.packed;
      damaged[at] ^= static_cast<uint8_t>(1 << (at % 8));
      const MethodResult result = ArjDecode(damaged, m.originalSize, m.method, out);
      ExpectWholeOrInvalid(result, out, m.originalSize);
      ++flips;
      if (result != MethodResult::kOk || testing::Crc32(out) != m.crc)
        ++noticed;
    }
    // A flip may leave the bytes as they were: a distance changed to another place that holds
    // the same bytes.
    EXPECT_GE(noticed, flips * 9 / 10) << p.name;
    EXPECT_EQ(ArjDecode(m.packed, m.originalSize + 1, m.method, out), MethodResult::kInvalidData)
        << p.name;
    EXPECT_EQ(ArjDecode(m.packed, uint64_t{m.originalSize} * 50, m.method, out),
              MethodResult::kInvalidData)
        << p.name;
    const MethodResult shorter = ArjDecode(m.packed, m.originalSize - 1, m.method, out);
    if (shorter == MethodResult::kOk) {
      EXPECT_EQ(out, Bytes(art.bytes.begin(), art.bytes.end() - 1)) << p.name;
    } else {
      EXPECT_EQ(shorter, MethodResult::kInvalidData) << p.name;
    }
  }
}

// Streams written bit by bit, MSB-first.
TEST(ArjMethods, MethodFourCodes) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, int>> bits;  // value, bit count
    std::string expected;                        // empty: invalid data
  };
  const Case cases[] = {
      // A literal: length code 0 (a 0 bit), then 8 bits.
      {"literals", {{0, 1}, {'A', 8}, {0, 1}, {'B', 8}}, "AB"},
      // A match of 3: length code 1 ("10" and one bit, 0), at distance 2 (a 0 bit and 9 bits of
      // 1), copying bytes it makes itself.
      {"a match", {{0, 1}, {'A', 8}, {0, 1}, {'B', 8}, {0b100, 3}, {0, 1}, {1, 9}}, "ABABA"},
      // Length code 6 ("110" and two bits of 3: 2^2 - 1 + 3), a match of 8 at distance 1.
      {"a longer match", {{0, 1}, {'A', 8}, {0b110, 3}, {3, 2}, {0, 1}, {0, 9}}, "AAAAAAAAA"},
      {"a match before the start", {{0, 1}, {'A', 8}, {0b100, 3}, {0, 1}, {5, 9}}, ""},
      {"a match past the end", {{0, 1}, {'A', 8}, {0b1110, 4}, {0, 3}, {0, 1}, {0, 9}}, ""},
  };
  for (const Case& c : cases) {
    testing::MsbBitWriter writer;
    for (auto [value, count] : c.bits)
      writer.Put(value, count);
    const size_t size = c.expected.empty() ? 5 : c.expected.size();
    std::vector<uint8_t> out;
    const MethodResult result = ArjDecode(writer.Finish(), size, 4, out);
    if (c.expected.empty()) {
      EXPECT_EQ(result, MethodResult::kInvalidData) << c.what;
    } else {
      ASSERT_EQ(result, MethodResult::kOk) << c.what;
      EXPECT_EQ(out, testing::ToBytes(c.expected)) << c.what;
    }
  }
}

TEST(ArjMethods, MethodFourDistances) {
  // After 9,000 literals, matches of 3 at distances with each count of 1 bits before them:
  // m ones and 9 + m bits, plus 512 (2^m - 1), plus 1.
  for (int ones = 0; ones <= 4; ++ones) {
    testing::MsbBitWriter writer;
    Bytes expected;
    for (int i = 0; i < 9000; ++i) {
      writer.Put(0, 1);
      writer.Put(static_cast<uint32_t>(i % 251), 8);
      expected.push_back(static_cast<uint8_t>(i % 251));
    }
    writer.Put(0b100, 3);
    writer.Put((1u << ones) - 1, ones);
    if (ones < 4)
      writer.Put(0, 1);
    writer.Put(100, 9 + ones);
    const size_t distance = (size_t{512} << ones) - 512 + 100 + 1;
    for (int k = 0; k < 3; ++k)
      expected.push_back(expected[expected.size() - distance]);
    std::vector<uint8_t> out;
    ASSERT_EQ(ArjDecode(writer.Finish(), expected.size(), 4, out), MethodResult::kOk) << ones;
    EXPECT_EQ(out, expected) << ones;
  }
}

TEST(ArjMethods, TablesThatAreNoTrees) {
  std::vector<uint8_t> out;
  // A block of 4 codes whose code-length table gives three symbols a length of 1.
  testing::MsbBitWriter over;
  over.Put(4, 16);
  over.Put(3, 5);
  for (int i = 0; i < 3; ++i)
    over.Put(1, 3);
  over.Put(0, 2);
  EXPECT_EQ(ArjDecode(over.Finish(), 10, 1, out), MethodResult::kInvalidData);
  // A block of no codes.
  testing::MsbBitWriter empty;
  empty.Put(0, 16);
  EXPECT_EQ(ArjDecode(empty.Finish(), 10, 1, out), MethodResult::kInvalidData);
  // Tables that each hold one symbol and take no bits: 'x', then a match of 3 (256) at position
  // symbol 0 (distance 1).
  testing::MsbBitWriter single;
  single.Put(1, 16);
  single.Put(0, 5);
  single.Put(0, 5);  // the code-length table: symbol 0 alone
  single.Put(0, 9);
  single.Put('x', 9);  // the literal-and-length table: 'x' alone
  single.Put(0, 5);
  single.Put(0, 5);
  single.Put(1, 16);
  single.Put(0, 5);
  single.Put(0, 5);
  single.Put(0, 9);
  single.Put(256, 9);
  single.Put(0, 5);
  single.Put(0, 5);
  ASSERT_EQ(ArjDecode(single.Finish(), 4, 1, out), MethodResult::kOk);
  EXPECT_EQ(out, testing::ToBytes("xxxx"));
  // Counts beyond the tables' sizes: 20 code lengths, 511 literals and lengths, 18 positions.
  const std::vector<std::vector<std::pair<uint32_t, int>>> tooMany = {
      {{1, 16}, {20, 5}},
      {{1, 16}, {0, 5}, {0, 5}, {511, 9}},
      {{1, 16}, {0, 5}, {0, 5}, {0, 9}, {'x', 9}, {18, 5}},
  };
  for (const auto& fields : tooMany) {
    testing::MsbBitWriter big;
    for (auto [value, count] : fields)
      big.Put(value, count);
    EXPECT_EQ(ArjDecode(big.Finish(), 4, 1, out), MethodResult::kInvalidData) << fields.size();
  }
  for (int method : {0, 5, 9}) {
    EXPECT_EQ(ArjDecode(single.Finish(), 4, method, out), MethodResult::kUnsupported) << method;
  }
}

TEST(ArjMethods, StreamsOfZeroBitsEnd) {
  for (int fill : {0x00, 0xFF}) {
    for (int method = 1; method <= 4; ++method) {
      std::vector<uint8_t> out;
      EXPECT_EQ(ArjDecode(Bytes(64, static_cast<uint8_t>(fill)), 1 << 24, method, out),
                MethodResult::kInvalidData)
          << method << " " << fill;
    }
  }
}

}  // namespace
}  // namespace zentil::machine::packs
