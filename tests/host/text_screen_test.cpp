#include "host/headless/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/bios/bda.h"
#include "machine/machine.h"

namespace zentil::host {
namespace {

// Cells from text, each character with attribute 07h.
std::vector<uint8_t> Cells(const std::string& text) {
  std::vector<uint8_t> cells;
  for (const char c : text) {
    cells.push_back(static_cast<uint8_t>(c));
    cells.push_back(0x07);
  }
  return cells;
}

TEST(TextScreenDump, OneLinePerRowWithoutTrailingBlanks) {
  struct Case {
    std::string cells;
    int columns;
    int rows;
    std::string text;
  };
  const Case cases[] = {
      {"ab  cd  ", 4, 2, "ab\ncd\n"},
      {"        ", 4, 2, "\n\n"},
      {" a   b  ", 4, 2, " a\n b\n"},
      {std::string("a\0\0\0b\xFF \xFF", 8), 4, 2, "a\nb\n"},  // 0 and 255 show blank too
      {std::string("\0a", 2), 2, 1, " a\n"},                  // a leading code 0 is a blank
      {"\xC9\xCD\xBB\x01", 4, 1, "\u2554\u2550\u2557\u263A\n"},
      {"abcdef", 3, 3, "abc\ndef\n"},  // rows beyond the cells given are left off
      {"abcd", 0, 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextCellsToUtf8(Cells(c.cells), c.columns, c.rows), c.text);
  }
}

TEST(TextScreenDump, ReadsTheScreenTheBiosDataAreaDescribes) {
  machine::Host host;
  machine::MachineConfig config;
  config.useMountTable = false;
  machine::Machine pc(config, host);
  pc.Write16(machine::bda::kColumns, 40);
  pc.Write8(machine::bda::kRowsMinusOne, 2);
  pc.Write16(machine::bda::kPageStart, 0x1000);
  auto put = [&](uint32_t offset, const std::string& text) {
    for (const char c : text) {
      pc.Write8(kTextMemoryStart + offset, static_cast<uint8_t>(c));
      pc.Write8(kTextMemoryStart + offset + 1, 0x1F);
      offset += 2;
    }
  };
  for (uint32_t i = 0; i < kTextMemorySize; i += 2)
    pc.Write8(kTextMemoryStart + i, ' ');
  put(0x0000, "not on this page");
  put(0x1000, "first");
  put(0x1000 + 40 * 2 + 2 * 36, "edges");  // the fifth letter falls on the next row
  put(0x1000 + 40 * 2 * 2 + 2, "\xB0\xB1\xB2");
  put(0x1000 + 40 * 2 * 3, "row four is not shown");
  EXPECT_EQ(ReadTextScreen(pc), "first\n" + std::string(36, ' ') + "edge\ns\u2591\u2592\u2593\n");
}

TEST(TextScreenDump, WrapsWithinTextMemory) {
  machine::Host host;
  machine::MachineConfig config;
  config.useMountTable = false;
  machine::Machine pc(config, host);
  pc.Write16(machine::bda::kColumns, 4);
  pc.Write8(machine::bda::kRowsMinusOne, 0);
  pc.Write16(machine::bda::kPageStart, kTextMemorySize - 4);
  const std::string cells =
      "a\x07"
      "b\x07"
      "c\x07"
      "d\x07";
  pc.WriteBlock(kTextMemoryStart + kTextMemorySize - 4, cells.data(), 4);
  pc.WriteBlock(kTextMemoryStart, cells.data() + 4, 4);
  EXPECT_EQ(ReadTextScreen(pc), "abcd\n");
}

TEST(TextMemoryDump, IsThe32KbAtB800) {
  machine::Host host;
  machine::MachineConfig config;
  config.useMountTable = false;
  machine::Machine pc(config, host);
  for (uint32_t i = 0; i < kTextMemorySize; ++i) {
    pc.Write8(kTextMemoryStart + i, static_cast<uint8_t>(i * 7 + (i >> 8)));
  }
  const std::vector<uint8_t> bytes = ReadTextMemory(pc);
  ASSERT_EQ(bytes.size(), 0x8000u);
  for (uint32_t i = 0; i < kTextMemorySize; ++i) {
    ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7 + (i >> 8))) << i;
  }
}

}  // namespace
}  // namespace zentil::host
