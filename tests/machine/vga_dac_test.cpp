#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "machine/vga/vga.h"
#include "vga_test_support.h"

namespace zentil::machine {
namespace {

using testing::VgaMachine;

using VgaDacTest = VgaMachine;

TEST_F(VgaDacTest, WriteIndexStepsThroughComponentsAndEntries) {
  pc.Out8(0x3C8, 10);
  for (uint8_t v : std::initializer_list<uint8_t>{1, 2, 3, 4, 5, 6, 7})
    pc.Out8(0x3C9, v);
  EXPECT_EQ(vga.dac().entries[10], (DacColour{1, 2, 3}));
  EXPECT_EQ(vga.dac().entries[11], (DacColour{4, 5, 6}));
  // The seventh byte is the red of entry 12, held until its blue arrives.
  EXPECT_EQ(pc.In8(0x3C8), 12);
  EXPECT_EQ(vga.dac().entries[12], Dac::DefaultEntries()[12]);
  pc.Out8(0x3C9, 8);
  pc.Out8(0x3C9, 9);
  EXPECT_EQ(vga.dac().entries[12], (DacColour{7, 8, 9}));
}

TEST_F(VgaDacTest, ReadIndexStepsThroughComponentsAndEntries) {
  Dac(20, 11, 12, 13);
  Dac(21, 14, 15, 16);
  pc.Out8(0x3C7, 20);
  std::array<uint8_t, 6> read{};
  for (uint8_t& v : read)
    v = pc.In8(0x3C9);
  EXPECT_EQ(read, (std::array<uint8_t, 6>{11, 12, 13, 14, 15, 16}));
}

TEST_F(VgaDacTest, NewIndexRestartsAtRed) {
  pc.Out8(0x3C8, 30);
  pc.Out8(0x3C9, 40);  // a red that never gets its green and blue
  pc.Out8(0x3C8, 31);
  for (uint8_t v : std::initializer_list<uint8_t>{1, 2, 3})
    pc.Out8(0x3C9, v);
  EXPECT_EQ(vga.dac().entries[30], Dac::DefaultEntries()[30]);
  EXPECT_EQ(vga.dac().entries[31], (DacColour{1, 2, 3}));

  Dac(32, 5, 6, 7);
  pc.Out8(0x3C7, 32);
  EXPECT_EQ(pc.In8(0x3C9), 5);
  pc.Out8(0x3C7, 32);
  EXPECT_EQ(pc.In8(0x3C9), 5);
}

TEST_F(VgaDacTest, IntensitiesKeepSixBits) {
  Dac(40, 0xFF, 0x40, 0x7F);
  pc.Out8(0x3C7, 40);
  EXPECT_EQ(pc.In8(0x3C9), 0x3F);
  EXPECT_EQ(pc.In8(0x3C9), 0x00);
  EXPECT_EQ(pc.In8(0x3C9), 0x3F);
}

TEST_F(VgaDacTest, IndexesWrapFrom255To0) {
  pc.Out8(0x3C8, 255);
  for (uint8_t v : std::initializer_list<uint8_t>{1, 2, 3, 4, 5, 6})
    pc.Out8(0x3C9, v);
  EXPECT_EQ(vga.dac().entries[255], (DacColour{1, 2, 3}));
  EXPECT_EQ(vga.dac().entries[0], (DacColour{4, 5, 6}));
  pc.Out8(0x3C7, 255);
  for (int i = 0; i < 3; ++i)
    pc.In8(0x3C9);
  EXPECT_EQ(pc.In8(0x3C9), 4);
}

TEST_F(VgaDacTest, StateRegisterTellsReadFromWrite) {
  pc.Out8(0x3C7, 5);
  EXPECT_EQ(pc.In8(0x3C7), 0x03);
  pc.Out8(0x3C8, 5);
  EXPECT_EQ(pc.In8(0x3C7), 0x00);
}

TEST_F(VgaDacTest, WholeTableWrittenThenReadComesBackUnchanged) {
  std::array<uint8_t, 768> table{};
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<uint8_t>((i * 7 + i / 3) % 64);
  pc.Out8(0x3C8, 0);
  for (uint8_t v : table)
    pc.Out8(0x3C9, v);
  std::array<uint8_t, 768> back{};
  pc.Out8(0x3C7, 0);
  for (uint8_t& v : back)
    v = pc.In8(0x3C9);
  EXPECT_EQ(back, table);
}

TEST_F(VgaDacTest, PelMaskReadsBack) {
  pc.Out8(0x3C6, 0x0F);
  EXPECT_EQ(pc.In8(0x3C6), 0x0F);
}

TEST(VgaDacExpand, SixBitsSpreadOverEight) {
  struct Case {
    uint8_t six;
    uint8_t eight;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 4}, Case{21, 85}, Case{32, 130}, Case{42, 170}, Case{63, 255}}) {
    EXPECT_EQ(Dac::Expand(c.six), c.eight) << int{c.six};
  }
}

TEST(VgaDacDefaults, EgaColoursInTheFirst64Entries) {
  const auto e = Dac::DefaultEntries();
  EXPECT_EQ(e[0x00], (DacColour{0, 0, 0}));
  EXPECT_EQ(e[0x01], (DacColour{0, 0, 42}));
  EXPECT_EQ(e[0x14], (DacColour{42, 21, 0}));  // brown
  EXPECT_EQ(e[0x07], (DacColour{42, 42, 42}));
  EXPECT_EQ(e[0x38], (DacColour{21, 21, 21}));
  EXPECT_EQ(e[0x3F], (DacColour{63, 63, 63}));
  EXPECT_EQ(e[64], (DacColour{0, 0, 0}));
}

}  // namespace
}  // namespace zentil::machine
