// The same picture in five formats (../shared/corpus/ANSILOVE/BS-ALOVE.*): where the formats hold
// the same data, the decoders give the same cells. Skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "viewer/formats/art.h"

namespace zentil {
namespace {

const std::filesystem::path kFolder = "/work/shared/corpus/ANSILOVE";

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The BIN: pairs 80 columns wide up to the SAUCE record.
ArtPicture DecodeBin(const std::vector<uint8_t>& file) {
  ArtPicture p;
  CellGrid grid(80);
  const size_t end = ArtDataEnd(file);
  for (size_t i = 0; i + 1 < end; i += 2)
    grid.Put(static_cast<uint32_t>(i / 2 % 80), static_cast<uint32_t>(i / 2 / 80), file[i],
             file[i + 1]);
  grid.MoveInto(p);
  return p;
}

struct Difference {
  uint32_t cells = 0;
  uint32_t differing = 0;
};

// A cell as the screen shows it: a blank (code 0, 32 or 255), or any character in its own
// background colour, shows only the background. A format that leaves a cell unwritten holds a
// blank on black, and TundraDraw cannot hold code 1, its cursor command, at all.
uint16_t Shown(const ArtPicture& p, uint32_t x, uint32_t y) {
  const uint8_t ch = p.CellChar(x, y);
  const uint8_t attribute = p.CellAttribute(x, y);
  if (ch == 0 || ch == 32 || ch == 255 || (attribute & 0x0F) == attribute >> 4)
    return attribute & 0xF0;
  return static_cast<uint16_t>(ch << 8 | attribute);
}

// Compares the cells both pictures decoded.
Difference Compare(const ArtPicture& a, const ArtPicture& b) {
  Difference d;
  const uint32_t rows = std::min(a.CellRows(), b.CellRows());
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < 80; ++x) {
      ++d.cells;
      if (Shown(a, x, y) != Shown(b, x, y))
        ++d.differing;
    }
  }
  return d;
}

TEST(ArtCorpus, TheSameAnsiLovePictureInFiveFormatsGivesTheSameCells) {
  if (!std::filesystem::exists(kFolder / "BS-ALOVE.BIN"))
    GTEST_SKIP() << "the corpus is not here";
  const ArtPicture bin = DecodeBin(ReadAll(kFolder / "BS-ALOVE.BIN"));
  ASSERT_GT(bin.CellRows(), 20u);
  struct Case {
    const char* name;
    ArtFormat format;
  };
  for (const Case& c :
       {Case{"BS-ALOVE.XB", ArtFormat::kXBin}, Case{"BS-ALOVE.ADF", ArtFormat::kAdf},
        Case{"BS-ALOVE.TND", ArtFormat::kTundra}, Case{"BS-ALOVE.PCB", ArtFormat::kPcBoard}}) {
    const std::vector<uint8_t> file = ReadAll(kFolder / c.name);
    ASSERT_EQ(ArtFormatOf(std::string_view(c.name).substr(9), file), c.format) << c.name;
    const ArtPicture p = DecodeArt(c.format, file);
    EXPECT_EQ(p.width, 80) << c.name;
    EXPECT_GE(p.CellRows() + 1, bin.CellRows()) << c.name;
    const Difference d = Compare(bin, p);
    EXPECT_EQ(d.differing, 0u) << c.name << ": " << d.differing << " of " << d.cells;
  }
}

}  // namespace
}  // namespace zentil
