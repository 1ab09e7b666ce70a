#include "machine/fonts/rom_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace zentil::machine {
namespace {

struct RomFont {
  const char* name;
  const uint8_t* glyphs;
  int height;

  std::vector<uint8_t> Glyph(int code) const {
    return {glyphs + code * height, glyphs + (code + 1) * height};
  }
};

void PrintTo(const RomFont& font, std::ostream* os) {
  *os << font.name;
}

bool Blank(const std::vector<uint8_t>& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](uint8_t row) { return row == 0; });
}

int Ink(const std::vector<uint8_t>& glyph) {
  int count = 0;
  for (uint8_t row : glyph)
    count += std::popcount(row);
  return count;
}

// The glyph's pixels in its bounding box, mirrored left to right or top to bottom. Two shapes
// that are mirror images of each other give the same result once one is mirrored.
enum class Mirror { kNone, kLeftRight, kTopBottom };
std::vector<std::string> Shape(const std::vector<uint8_t>& glyph, Mirror mirror) {
  int top = 0, bottom = static_cast<int>(glyph.size()) - 1;
  while (top <= bottom && glyph[top] == 0)
    ++top;
  while (bottom >= top && glyph[bottom] == 0)
    --bottom;
  uint8_t columns = 0;
  for (uint8_t row : glyph)
    columns = static_cast<uint8_t>(columns | row);
  const int left = std::countl_zero(columns), right = 7 - std::countr_zero(columns);
  std::vector<std::string> shape;
  for (int y = top; y <= bottom; ++y) {
    std::string line;
    for (int x = left; x <= right; ++x)
      line += (glyph[y] >> (7 - x)) & 1 ? '#' : '.';
    if (mirror == Mirror::kLeftRight)
      std::reverse(line.begin(), line.end());
    shape.push_back(line);
  }
  if (mirror == Mirror::kTopBottom)
    std::reverse(shape.begin(), shape.end());
  return shape;
}

class RomFontTest : public ::testing::TestWithParam<RomFont> {
 protected:
  std::vector<uint8_t> Glyph(int code) const { return GetParam().Glyph(code); }
  int Height() const { return GetParam().height; }
};

INSTANTIATE_TEST_SUITE_P(AllSizes, RomFontTest,
                         ::testing::Values(RomFont{"8x8", kRomFont8x8, 8},
                                           RomFont{"8x14", kRomFont8x14, 14},
                                           RomFont{"8x16", kRomFont8x16, 16}),
                         [](const auto& p) { return std::string("Font") + p.param.name; });

TEST_P(RomFontTest, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0 || code == 32 || code == 255;
    EXPECT_EQ(Blank(Glyph(code)), blank) << "code " << code;
  }
}

TEST_P(RomFontTest, Blocks) {
  const int h = Height();
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(Glyph(0xDB)[y], 0xFF) << "full block, row " << y;
    EXPECT_EQ(Glyph(0xDD)[y], 0xF0) << "left half block, row " << y;
    EXPECT_EQ(Glyph(0xDE)[y], 0x0F) << "right half block, row " << y;
    // The lower and upper half blocks are solid rows that together fill the cell once.
    const uint8_t lower = Glyph(0xDC)[y], upper = Glyph(0xDF)[y];
    EXPECT_TRUE(lower == 0x00 || lower == 0xFF) << "row " << y;
    EXPECT_EQ(lower ^ upper, 0xFF) << "row " << y;
  }
  EXPECT_EQ(Glyph(0xDF)[0], 0xFF);
  EXPECT_EQ(Glyph(0xDC)[h - 1], 0xFF);
  const int upperRows = Ink(Glyph(0xDF)) / 8;
  EXPECT_TRUE(upperRows == h / 2 || upperRows == h / 2 - 1) << upperRows << " rows of " << h;
  for (int y = 1; y < h; ++y)
    EXPECT_LE(Glyph(0xDF)[y], Glyph(0xDF)[y - 1]) << "one block, row " << y;

  // The shades darken from light to dark, and none of them is solid.
  EXPECT_LT(Ink(Glyph(0xB0)), Ink(Glyph(0xB1)));
  EXPECT_LT(Ink(Glyph(0xB1)), Ink(Glyph(0xB2)));
  EXPECT_LT(Ink(Glyph(0xB2)), 8 * h);
  // The small square sits inside the cell.
  EXPECT_FALSE(Blank(Glyph(0xFE)));
  EXPECT_EQ(Glyph(0xFE)[0], 0);
}

TEST_P(RomFontTest, LinesRunThroughTheCell) {
  const std::vector<uint8_t> vertical = Glyph(0xB3), horizontal = Glyph(0xC4);
  ASSERT_NE(vertical[0], 0);
  for (uint8_t row : vertical)
    EXPECT_EQ(row, vertical[0]) << "│ keeps one column";
  EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0xFF), 1) << "─ is one full row";
  EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0x00), Height() - 1);

  const std::vector<uint8_t> doubleVertical = Glyph(0xBA), doubleHorizontal = Glyph(0xCD);
  ASSERT_EQ(std::popcount(doubleVertical[0]), 4);
  for (uint8_t row : doubleVertical)
    EXPECT_EQ(row, doubleVertical[0]) << "║ keeps its columns";
  EXPECT_EQ(std::count(doubleHorizontal.begin(), doubleHorizontal.end(), 0xFF), 2)
      << "═ is two full rows";
}

// Every box-drawing piece carries the arms it names to the cell edges, in the columns and rows of
// the plain lines, so that neighbouring pieces join; where it has no arm, the edge is blank.
TEST_P(RomFontTest, BoxDrawingPiecesJoin) {
  struct Piece {
    int code;
    const char* name;
    bool up, down, left, right;
  };
  const Piece single[] = {
      {0xB3, "│", 1, 1, 0, 0}, {0xC4, "─", 0, 0, 1, 1}, {0xDA, "┌", 0, 1, 0, 1},
      {0xBF, "┐", 0, 1, 1, 0}, {0xC0, "└", 1, 0, 0, 1}, {0xD9, "┘", 1, 0, 1, 0},
      {0xC3, "├", 1, 1, 0, 1}, {0xB4, "┤", 1, 1, 1, 0}, {0xC2, "┬", 0, 1, 1, 1},
      {0xC1, "┴", 1, 0, 1, 1}, {0xC5, "┼", 1, 1, 1, 1},
  };
  const Piece doubled[] = {
      {0xBA, "║", 1, 1, 0, 0}, {0xCD, "═", 0, 0, 1, 1}, {0xC9, "╔", 0, 1, 0, 1},
      {0xBB, "╗", 0, 1, 1, 0}, {0xC8, "╚", 1, 0, 0, 1}, {0xBC, "╝", 1, 0, 1, 0},
      {0xCC, "╠", 1, 1, 0, 1}, {0xB9, "╣", 1, 1, 1, 0}, {0xCB, "╦", 0, 1, 1, 1},
      {0xCA, "╩", 1, 0, 1, 1}, {0xCE, "╬", 1, 1, 1, 1},
  };
  const auto leftColumn = [](const std::vector<uint8_t>& g) {
    std::vector<bool> c;
    for (uint8_t row : g)
      c.push_back(row & 0x80);
    return c;
  };
  const auto rightColumn = [](const std::vector<uint8_t>& g) {
    std::vector<bool> c;
    for (uint8_t row : g)
      c.push_back(row & 0x01);
    return c;
  };
  const std::vector<bool> noColumn(Height(), false);
  for (const auto& [pieces, verticalCode, horizontalCode] :
       {std::tuple{std::vector<Piece>(std::begin(single), std::end(single)), 0xB3, 0xC4},
        std::tuple{std::vector<Piece>(std::begin(doubled), std::end(doubled)), 0xBA, 0xCD}}) {
    const std::vector<uint8_t> vertical = Glyph(verticalCode), horizontal = Glyph(horizontalCode);
    for (const Piece& p : pieces) {
      const std::vector<uint8_t> g = Glyph(p.code);
      EXPECT_EQ(g.front(), p.up ? vertical.front() : 0) << p.name << " top edge";
      EXPECT_EQ(g.back(), p.down ? vertical.back() : 0) << p.name << " bottom edge";
      EXPECT_EQ(leftColumn(g), p.left ? leftColumn(horizontal) : noColumn) << p.name << " left";
      EXPECT_EQ(rightColumn(g), p.right ? rightColumn(horizontal) : noColumn) << p.name << " right";
    }
  }
}

TEST_P(RomFontTest, SmilingFaces) {
  const std::vector<uint8_t> white = Glyph(0x01), black = Glyph(0x02);
  ASSERT_FALSE(Blank(white));
  EXPECT_EQ(Shape(white, Mirror::kLeftRight), Shape(white, Mirror::kNone)) << "☺ is symmetric";
  // ☻ is ☺ with the face filled in: between the outline's side walls the features are inverted.
  for (int y = 0; y < Height(); ++y) {
    const bool walls = (white[y] & 0x81) == 0x81;
    EXPECT_EQ(black[y], walls ? 0xFF ^ (white[y] & 0x7E) : white[y]) << "row " << y;
  }
}

TEST_P(RomFontTest, ArrowsAndTrianglesComeInMirrorPairs) {
  const struct {
    int code, mirrorCode;
    Mirror mirror;
  } pairs[] = {
      {0x18, 0x19, Mirror::kTopBottom},  // ↑ ↓
      {0x1E, 0x1F, Mirror::kTopBottom},  // ▲ ▼
      {0x10, 0x11, Mirror::kLeftRight},  // ► ◄
      {0x1A, 0x1B, Mirror::kLeftRight},  // → ←
      {0x28, 0x29, Mirror::kLeftRight},  // ( )
      {0x3C, 0x3E, Mirror::kLeftRight},  // < >
  };
  for (const auto& p : pairs) {
    EXPECT_FALSE(Blank(Glyph(p.code))) << "code " << p.code;
    EXPECT_EQ(Shape(Glyph(p.code), p.mirror), Shape(Glyph(p.mirrorCode), Mirror::kNone))
        << "codes " << p.code << " and " << p.mirrorCode;
  }
}

// Two glyphs as the IBM ROMs have them, byte for byte.
TEST(RomFonts, KnownRomGlyphs) {
  const std::vector<uint8_t> smiley8x8(kRomFont8x8 + 1 * 8, kRomFont8x8 + 2 * 8);
  EXPECT_EQ(smiley8x8, (std::vector<uint8_t>{0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}));
  const std::vector<uint8_t> a8x16(kRomFont8x16 + 'A' * 16, kRomFont8x16 + 'B' * 16);
  EXPECT_EQ(a8x16, (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6,
                                         0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace zentil::machine
