// ARC's methods: members packed at test time by Debian's arc (stored, packed, squeezed, crunched
// and squashed, each driven by the kind of file that makes arc choose it), the old crunches 5
// to 7 packed by the tests' packer and checked by arc itself, and damaged members of each.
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

TEST(Crc16, CheckValue) {
  // The CRC-16/ARC of the nine digits, as every table of CRCs gives it.
  EXPECT_EQ(Crc16(testing::ToBytes("123456789")), 0xBB3D);
  const Bytes whole = testing::ToBytes("123456789");
  EXPECT_EQ(Crc16(std::span(whole).subspan(4), Crc16(std::span(whole).first(4))), 0xBB3D);
}

// Files of the kinds that make arc choose each of its methods.
struct ArcInput {
  std::string name;
  int method = 0;  // what arc must choose
  Bytes bytes;
  bool squash = false;
};

Bytes RunsOfBytes(uint32_t seed) {
  Bytes out;
  const Bytes choices = testing::NoiseBytes(120, seed);
  for (size_t i = 0; i + 1 < choices.size(); i += 2)
    out.insert(out.end(), 3 + choices[i] % 240, static_cast<uint8_t>(' ' + choices[i + 1] % 90));
  return out;
}

// Bytes drawn from a few letters with skewed chances, with no strings to repeat.
Bytes SkewedLetters(size_t count, uint32_t seed) {
  const Bytes noise = testing::NoiseBytes(count, seed);
  Bytes out;
  for (uint8_t n : noise) {
    const char* const letters = "eeeeeeeetttttaaaooiinshrdlu\x90";
    out.push_back(static_cast<uint8_t>(letters[n % 28]));
  }
  return out;
}

std::vector<ArcInput> ArcInputs() {
  Bytes large = testing::AnsiArt(120'000, 3);
  const Bytes noise = testing::NoiseBytes(60'000, 4, 40);
  large.insert(large.end(), noise.begin(), noise.end());
  return {
      {"STORED.BIN", 2, testing::NoiseBytes(3000, 1)},
      {"RUNS.BIN", 3, RunsOfBytes(2)},
      {"SKEWED.TXT", 4, SkewedLetters(5000, 5)},
      {"ART.ANS", 8, testing::AnsiArt(9000, 6)},
      // Long enough for every code length and for the table to fill.
      {"LARGE.ANS", 8, large},
      {"SQUASH.ANS", 9, testing::AnsiArt(9000, 7), true},
      {"SQLARGE.ANS", 9, large, true},
  };
}

// The members arc makes of `inputs`, by name; empty when arc is missing.
std::map<std::string, testing::PackedMember> PackWithArc(const std::vector<ArcInput>& inputs) {
  std::map<std::string, testing::PackedMember> members;
  const testing::ScratchFolder folder;
  for (const ArcInput& input : inputs) {
    folder.Write(input.name, input.bytes);
    const std::string command =
        std::string("arc ") + (input.squash ? "aq" : "a") + " PACK.ARC " + input.name;
    if (!folder.Run(command))
      return {};
  }
  const auto pack = folder.Read("PACK.ARC");
  if (!pack)
    return {};
  for (testing::PackedMember& m : testing::ReadArcMembers(*pack))
    members[m.name] = std::move(m);
  return members;
}

class ArcPacks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testing::HaveProgram("arc"))
      members_ = new std::map<std::string, testing::PackedMember>(PackWithArc(ArcInputs()));
  }
  static void TearDownTestSuite() {
    delete members_;
    members_ = nullptr;
  }
  void SetUp() override {
    if (members_ == nullptr)
      GTEST_SKIP() << "arc is not installed";
    ASSERT_EQ(members_->size(), ArcInputs().size()) << "arc did not pack every file";
  }
  static const testing::PackedMember& Member(const std::string& name) { return members_->at(name); }

  static std::map<std::string, testing::PackedMember>* members_;
};

std::map<std::string, testing::PackedMember>* ArcPacks::members_ = nullptr;

TEST_F(ArcPacks, EachMethodOfArcGivesBackTheFile) {
  for (const ArcInput& input : ArcInputs()) {
    SCOPED_TRACE(input.name);
    const testing::PackedMember& m = Member(input.name);
    ASSERT_EQ(m.method, input.method) << "arc chose another method";
    ASSERT_EQ(m.originalSize, input.bytes.size());
    std::vector<uint8_t> out;
    ASSERT_EQ(ArcDecode(m.packed, m.originalSize, m.method, out), MethodResult::kOk);
    EXPECT_EQ(out, input.bytes);
    EXPECT_EQ(Crc16(out), m.crc);
  }
}

TEST_F(ArcPacks, CutOffMembersAreInvalid) {
  for (const ArcInput& input : ArcInputs()) {
    const testing::PackedMember& m = Member(input.name);
    for (size_t keep : {size_t{0}, size_t{1}, m.packed.size() / 2, m.packed.size() - 1}) {
      std::vector<uint8_t> out;
      EXPECT_EQ(ArcDecode(std::span(m.packed).first(keep), m.originalSize, m.method, out),
                MethodResult::kInvalidData)
          << input.name << " cut to " << keep;
    }
  }
}

TEST_F(ArcPacks, FlippedBitsEndInInvalidDataOrAnotherCrc) {
  for (const ArcInput& input : ArcInputs()) {
    const testing::PackedMember& m = Member(input.name);
    int noticed = 0;
    int flips = 0;
    for (size_t at = 0; at + 1 < m.packed.size(); at += 1 + m.packed.size() / 30) {
      Bytes damaged = m.packed;
      damaged[at] ^= 0x24;
      std::vector<uint8_t> out;
      const MethodResult result = ArcDecode(damaged, m.originalSize, m.method, out);
      if (result == MethodResult::kOk) {
        EXPECT_EQ(out.size(), m.originalSize);
      } else {
        EXPECT_TRUE(result == MethodResult::kInvalidData && out.empty());
      }
      ++flips;
      if (result != MethodResult::kOk || Crc16(out) != m.crc)
        ++noticed;
    }
    // Only a squeezed member may hold bytes that are never read: nodes of its tree no code
    // reaches. Stored members notice nothing but through the CRC.
    EXPECT_GE(noticed, flips * 9 / 10) << input.name;
  }
}

TEST_F(ArcPacks, SizesThatLie) {
  for (const ArcInput& input : ArcInputs()) {
    const testing::PackedMember& m = Member(input.name);
    std::vector<uint8_t> out;
    EXPECT_EQ(ArcDecode(m.packed, m.originalSize + 1, m.method, out), MethodResult::kInvalidData)
        << input.name;
    EXPECT_EQ(ArcDecode(m.packed, uint64_t{m.originalSize} * 100, m.method, out),
              MethodResult::kInvalidData)
        << input.name;
    const MethodResult result = ArcDecode(m.packed, m.originalSize - 1, m.method, out);
    if (result == MethodResult::kOk) {
      EXPECT_EQ(out, Bytes(input.bytes.begin(), input.bytes.end() - 1)) << input.name;
    } else {
      EXPECT_EQ(result, MethodResult::kInvalidData) << input.name;
    }
  }
}

// The crunches arc no longer writes: packed here, unpacked by arc, and by the decoder.
TEST(ArcMethods, OldCrunchesAsArcReadsThem) {
  struct Case {
    int method;
    testing::CrunchHashing hashing;
    bool runLength;
  };
  const Case cases[] = {{5, testing::CrunchHashing::kOld, false},
                        {6, testing::CrunchHashing::kOld, true},
                        {7, testing::CrunchHashing::kNew, true}};
  const std::vector<std::pair<std::string, Bytes>> inputs = {
      {"ART", testing::AnsiArt(5000, 8)},
      {"RUNS", RunsOfBytes(9)},
      // Enough strings to fill all 4,096 slots.
      {"FULL", testing::NoiseBytes(40'000, 10, 30)},
      {"ONE", Bytes{'x'}},
  };
  std::vector<testing::MemberToWrite> members;
  for (const Case& c : cases) {
    for (const auto& [name, bytes] : inputs) {
      const Bytes crunched =
          testing::ArcCrunch(c.runLength ? testing::ArcRunLength(bytes) : bytes, c.hashing);
      members.push_back({name + std::to_string(c.method) + ".BIN", c.method, 0, bytes, crunched});
      std::vector<uint8_t> out;
      ASSERT_EQ(ArcDecode(crunched, bytes.size(), c.method, out), MethodResult::kOk)
          << name << " method " << c.method;
      EXPECT_EQ(out, bytes) << name << " method " << c.method;
    }
  }
  if (!testing::HaveProgram("arc"))
    GTEST_SKIP() << "arc is not installed to check the tests' packer";
  const testing::ScratchFolder folder;
  folder.Write("OLD.ARC", testing::WriteArc(members));
  ASSERT_TRUE(folder.Run("arc x OLD.ARC"));
  for (const auto& m : members) {
    const auto unpacked = folder.Read(m.name);
    ASSERT_TRUE(unpacked.has_value()) << m.name;
    EXPECT_EQ(*unpacked, m.original) << m.name;
  }
}

TEST(ArcMethods, OldCrunchesDamaged) {
  const Bytes input = testing::AnsiArt(4000, 11);
  for (int method : {5, 6, 7}) {
    const Bytes packed = testing::ArcCrunch(
        method == 5 ? input : testing::ArcRunLength(input),
        method == 7 ? testing::CrunchHashing::kNew : testing::CrunchHashing::kOld);
    std::vector<uint8_t> out;
    for (size_t keep : {size_t{0}, size_t{1}, packed.size() / 2, packed.size() - 2}) {
      EXPECT_EQ(ArcDecode(std::span(packed).first(keep), input.size(), method, out),
                MethodResult::kInvalidData)
          << method << " cut to " << keep;
    }
    int noticed = 0;
    int flips = 0;
    for (size_t at = 0; at + 1 < packed.size(); at += 1 + packed.size() / 40) {
      Bytes damaged = packed;
      damaged[at] ^= 0x81;
      const MethodResult result = ArcDecode(damaged, input.size(), method, out);
      if (result == MethodResult::kOk) {
        EXPECT_EQ(out.size(), input.size());
      } else {
        EXPECT_TRUE(result == MethodResult::kInvalidData && out.empty());
      }
      ++flips;
      if (result != MethodResult::kOk || out != input)
        ++noticed;
    }
    EXPECT_EQ(noticed, flips) << method;
    EXPECT_EQ(ArcDecode(packed, input.size() + 1, method, out), MethodResult::kInvalidData);
  }
}

TEST(ArcMethods, RunLengthCoding) {
  struct Case {
    const char* what;
    Bytes packed;
    Bytes expected;  // empty: invalid data
    size_t size;
  };
  const auto b = [](std::initializer_list<int> list) {
    Bytes out;
    for (int v : list)
      out.push_back(static_cast<uint8_t>(v));
    return out;
  };
  const Case cases[] = {
      {"a run", b({'A', 0x90, 5, 'B'}), b({'A', 'A', 'A', 'A', 'A', 'B'}), 6},
      {"an escaped DLE", b({'A', 0x90, 0, 'B'}), b({'A', 0x90, 'B'}), 3},
      // As arc reads it: the run repeats the byte before the escaped DLE.
      {"a run after an escaped DLE", b({'A', 0x90, 0, 0x90, 3}), b({'A', 0x90, 'A', 'A'}), 4},
      {"a run of one", b({'A', 0x90, 1, 'B'}), b({'A', 'B'}), 2},
      {"a run with nothing before it", b({0x90, 4, 'A'}), {}, 4},
      {"a run past the end", b({'A', 0x90, 200}), {}, 10},
      // The decoding stops at the size: what follows is never read.
      {"bytes past the end", b({'A', 'B', 'C', 0x90}), b({'A', 'B'}), 2},
      {"ends within an escape", b({'A', 0x90}), {}, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    const MethodResult result = ArcDecode(c.packed, c.size, 3, out);
    if (c.expected.empty()) {
      EXPECT_EQ(result, MethodResult::kInvalidData) << c.what;
    } else {
      ASSERT_EQ(result, MethodResult::kOk) << c.what;
      EXPECT_EQ(out, c.expected) << c.what;
    }
  }
  // Stored bytes past the size are left; too few are invalid.
  std::vector<uint8_t> out;
  EXPECT_EQ(ArcDecode(b({'A', 'B', 'C'}), 2, 2, out), MethodResult::kOk);
  EXPECT_EQ(out, b({'A', 'B'}));
  EXPECT_EQ(ArcDecode(b({'A', 'B', 'C'}), 4, 1, out), MethodResult::kInvalidData);
}

TEST(ArcMethods, SqueezeTreesThatAreNoTrees) {
  const auto tree = [](std::vector<std::pair<int, int>> nodes, Bytes data) {
    Bytes out;
    testing::PutLittleEndian(out, static_cast<uint32_t>(nodes.size()), 2);
    for (auto [left, right] : nodes) {
      testing::PutLittleEndian(out, static_cast<uint16_t>(left), 2);
      testing::PutLittleEndian(out, static_cast<uint16_t>(right), 2);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
  };
  std::vector<uint8_t> out;
  // A working tree: bit 0 'A' (-66), bit 1 the end (-257).
  ASSERT_EQ(ArcDecode(tree({{-66, -257}}, {0x00}), 3, 4, out), MethodResult::kOk);
  EXPECT_EQ(out, testing::ToBytes("AAA"));
  // The end comes before the size.
  EXPECT_EQ(ArcDecode(tree({{-66, -257}}, {0x04}), 3, 4, out), MethodResult::kInvalidData);
  // A node that leads back to the root.
  EXPECT_EQ(ArcDecode(tree({{0, -66}}, {0x00, 0x00}), 3, 4, out), MethodResult::kInvalidData);
  // A child beyond the nodes, a leaf beyond the end code.
  EXPECT_EQ(ArcDecode(tree({{1, -66}}, {0x00}), 3, 4, out), MethodResult::kInvalidData);
  EXPECT_EQ(ArcDecode(tree({{-258, -66}}, {0x00}), 3, 4, out), MethodResult::kInvalidData);
  // More nodes than a tree of 257 leaves has, more than the bytes hold, none at all.
  EXPECT_EQ(ArcDecode(tree(std::vector<std::pair<int, int>>(257, {-66, -257}), {0}), 3, 4, out),
            MethodResult::kInvalidData);
  Bytes twoNodesClaimed = tree({{-66, -257}}, {0x00});
  twoNodesClaimed[0] = 2;
  EXPECT_EQ(ArcDecode(twoNodesClaimed, 3, 4, out), MethodResult::kInvalidData);
  EXPECT_EQ(ArcDecode(tree({}, {0}), 3, 4, out), MethodResult::kInvalidData);
}

TEST(ArcMethods, CrunchCodesThatAreNotInTheTable) {
  std::vector<uint8_t> out;
  // Methods 8 and 9: a first code that is no byte; a code past the next free one (257).
  for (int method : {8, 9}) {
    for (uint32_t second : {258u, 300u}) {
      testing::LsbBitWriter bits;
      if (method == 8)
        bits.Put(12, 8);
      bits.Put('A', 9);
      bits.Put(second, 9);
      EXPECT_EQ(ArcDecode(bits.Finish(), 4, method, out), MethodResult::kInvalidData) << method;
    }
    testing::LsbBitWriter first;
    if (method == 8)
      first.Put(12, 8);
    first.Put(300, 9);
    EXPECT_EQ(ArcDecode(first.Finish(), 4, method, out), MethodResult::kInvalidData) << method;
  }
  // Method 8's leading byte gives the longest code: 9 to 13 bits (arc wrote only 12).
  const Bytes art = testing::AnsiArt(50, 1);
  for (int bits : {0, 8, 14, 16}) {
    Bytes packed{static_cast<uint8_t>(bits)};
    packed.insert(packed.end(), art.begin(), art.end());
    EXPECT_EQ(ArcDecode(packed, 10, 8, out), MethodResult::kInvalidData) << bits;
  }
  // Methods 5 to 7: after the code of "A", each of the 4,096 codes. Those of the 256 bytes give
  // "A" and that byte (but for DLE, which starts a run under methods 6 and 7); the slot the next
  // string takes gives "AAA"; every other slot is empty.
  for (int method : {5, 6, 7}) {
    const Bytes one =
        testing::ArcCrunch(testing::ToBytes("A"), method == 7 ? testing::CrunchHashing::kNew
                                                              : testing::CrunchHashing::kOld);
    const uint32_t codeOfA = (uint32_t{one[0]} << 4) | (one[1] >> 4);
    int twoBytes = 0;
    int threeBytes = 0;
    for (uint32_t code = 0; code < 4096; ++code) {
      testing::MsbBitWriter bits;
      bits.Put(codeOfA, 12);
      bits.Put(code, 12);
      const Bytes packed = bits.Finish();
      if (ArcDecode(packed, 2, method, out) == MethodResult::kOk)
        ++twoBytes;
      if (ArcDecode(packed, 3, method, out) == MethodResult::kOk) {
        ++threeBytes;
        EXPECT_EQ(out, testing::ToBytes("AAA"));
      }
    }
    EXPECT_EQ(twoBytes, method == 5 ? 256 : 255) << method;
    EXPECT_EQ(threeBytes, 1) << method;
  }
}

TEST(ArcMethods, PakMethodsAndUnknownOnesAreUnsupported) {
  const Bytes some = testing::AnsiArt(100, 2);
  for (int method : {0, 10, 11, 12, 20, 255}) {
    std::vector<uint8_t> out{1};
    EXPECT_EQ(ArcDecode(some, 100, method, out), MethodResult::kUnsupported) << method;
    EXPECT_TRUE(out.empty());
  }
}

TEST(ArcMethods, StreamsOfZeroBitsEnd) {
  const Bytes zeros(64, 0);
  for (int method = 3; method <= 9; ++method) {
    std::vector<uint8_t> out;
    EXPECT_EQ(ArcDecode(zeros, 1 << 24, method, out), MethodResult::kInvalidData) << method;
  }
}

}  // namespace
}  // namespace zentil::machine::packs
