// ZOO's lzd: members packed by the tests' LZW packer decoded back byte for byte, codes the
// table cannot have, and damaged members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/dos/packs/methods.h"
#include "machine/packs/method_encoders.h"
#include "machine/packs/old_packers.h"

namespace zentil::machine::packs {
namespace {

using testing::Bytes;

std::vector<std::pair<std::string, Bytes>> Inputs() {
  return {
      {"AnsiArt", testing::AnsiArt(3000, 1)},
      {"Noise", testing::NoiseBytes(400, 2)},
      // Enough strings for 13-bit codes and a full table, so that the packer clears it.
      {"FillsTheTable", testing::NoiseBytes(70'000, 3, 24)},
      {"OneByteRepeated", Bytes(5000, 'x')},
      {"OneByte", Bytes{'x'}},
  };
}

// Codes of 9 bits, LSB-first.
Bytes Codes(std::initializer_list<uint32_t> codes) {
  testing::LsbBitWriter bits;
  for (uint32_t c : codes)
    bits.Put(c, 9);
  return bits.Finish();
}

TEST(ZooLzd, GivesBackWhatWasPacked) {
  for (const auto& [name, input] : Inputs()) {
    const Bytes packed = testing::Lzd(input);
    std::vector<uint8_t> out;
    ASSERT_EQ(ZooLzd(packed, input.size(), out), MethodResult::kOk) << name;
    EXPECT_EQ(out, input) << name;
  }
  std::vector<uint8_t> out{1};
  EXPECT_EQ(ZooLzd(testing::Lzd({}), 0, out), MethodResult::kOk);
  EXPECT_TRUE(out.empty());
}

TEST(ZooLzd, CodesOfTheTable) {
  struct Case {
    const char* what;
    Bytes packed;
    size_t size;
    std::string expected;  // empty: invalid data
  };
  const Case cases[] = {
      // "AB" becomes 258, "BA" 259.
      {"a string of the table", Codes({256, 'A', 'B', 258, 257}), 4, "ABAB"},
      // The packer starts with a clear; without one the first code is a byte all the same.
      {"no clear first", Codes({'A', 'B', 258, 257}), 4, "ABAB"},
      // The next free code: the previous string and its first byte.
      {"the next free code", Codes({256, 'A', 'B', 259, 257}), 4, "ABBB"},
      {"a code past the next free one", Codes({256, 'A', 'B', 260, 257}), 4, ""},
      {"a first code that is no byte", Codes({256, 300, 257}), 2, ""},
      {"the end before the size", Codes({256, 'A', 'B', 257}), 3, ""},
      // 259 is "BC" here, and after a clear is no code yet.
      {"a table going on", Codes({256, 'A', 'B', 'C', 259}), 5, "ABCBC"},
      {"a clear starts the table afresh", Codes({256, 'A', 'B', 256, 'C', 259}), 5, ""},
      {"and its first code is a byte", Codes({256, 'A', 'B', 256, 'C', 'D', 258, 257}), 6,
       "ABCDCD"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    const MethodResult result = ZooLzd(c.packed, c.size, out);
    if (c.expected.empty()) {
      EXPECT_EQ(result, MethodResult::kInvalidData) << c.what;
    } else {
      ASSERT_EQ(result, MethodResult::kOk) << c.what;
      EXPECT_EQ(out, testing::ToBytes(c.expected)) << c.what;
    }
  }
}

TEST(ZooLzd, CodesGrowWhenTheNextFreeCodeNoLongerFits) {
  // 254 strings take the codes up to 511; the code after them is 10 bits wide.
  testing::LsbBitWriter bits;
  bits.Put(256, 9);
  std::string expected;
  for (int i = 0; i < 255; ++i) {
    bits.Put(static_cast<uint32_t>('a' + i % 2), 9);
    expected.push_back(static_cast<char>('a' + i % 2));
  }
  bits.Put(258, 10);  // "ab"
  bits.Put(257, 10);
  expected += "ab";
  std::vector<uint8_t> out;
  ASSERT_EQ(ZooLzd(bits.Finish(), expected.size(), out), MethodResult::kOk);
  EXPECT_EQ(out, testing::ToBytes(expected));
}

TEST(ZooLzd, DamagedMembers) {
  const Bytes input = testing::AnsiArt(2000, 4);
  const Bytes packed = testing::Lzd(input);
  std::vector<uint8_t> out;
  for (size_t keep : {size_t{0}, size_t{1}, packed.size() / 2, packed.size() - 2}) {
    EXPECT_EQ(ZooLzd(std::span(packed).first(keep), input.size(), out), MethodResult::kInvalidData)
        << "cut to " << keep;
    EXPECT_TRUE(out.empty());
  }
  int noticed = 0;
  int flips = 0;
  for (size_t at = 0; at + 1 < packed.size(); at += 7) {
    Bytes damaged = packed;
    damaged[at] ^= 0x11;
    const MethodResult result = ZooLzd(damaged, input.size(), out);
    if (result == MethodResult::kOk) {
      EXPECT_EQ(out.size(), input.size());
    }
    ++flips;
    if (result != MethodResult::kOk || out != input)
      ++noticed;
  }
  EXPECT_EQ(noticed, flips);
  EXPECT_EQ(ZooLzd(packed, input.size() + 1, out), MethodResult::kInvalidData);
  EXPECT_EQ(ZooLzd(packed, uint64_t{1} << 40, out), MethodResult::kInvalidData);
  const MethodResult shorter = ZooLzd(packed, input.size() - 1, out);
  if (shorter == MethodResult::kOk) {
    EXPECT_EQ(out, Bytes(input.begin(), input.end() - 1));
  } else {
    EXPECT_EQ(shorter, MethodResult::kInvalidData);
  }
  for (int fill : {0x00, 0xFF}) {
    EXPECT_EQ(ZooLzd(Bytes(64, static_cast<uint8_t>(fill)), 1 << 24, out),
              MethodResult::kInvalidData)
        << fill;
  }
}

}  // namespace
}  // namespace zentil::machine::packs
