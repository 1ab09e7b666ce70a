#include "viewer/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/load_session.h"

namespace zentil {
namespace {

using testing::BytesOf;
using testing::kMcgaKind;
using testing::kTextKind;
using testing::kVgaKind;
using testing::LoadSession;
using testing::Repeated;

// A BIN document: one character and attribute pair a cell, ended by an attribute 26. The last
// cell is a blank in black on black, so that the 26, which the end of loading places on the next
// line in the last pair's colours, needs no colour register of its own.
std::vector<uint8_t> Cells(std::initializer_list<std::pair<uint8_t, uint8_t>> cells) {
  std::vector<uint8_t> bytes;
  for (const auto& [character, attribute] : cells) {
    bytes.push_back(character);
    bytes.push_back(attribute);
  }
  bytes.push_back(' ');
  bytes.push_back(0x00);
  bytes.push_back(' ');
  bytes.push_back(0x1A);
  return bytes;
}

std::vector<uint8_t> Block(std::string_view rows, uint8_t f, uint8_t b) {
  std::vector<uint8_t> block;
  for (const char c : rows) {
    if (c != '/')
      block.push_back(c == 'F' ? f : b);
  }
  return block;
}

// --- The text layout
// ------------------------------------------------------------------------------

TEST(TextLayout, ACellIsTheCharacterAndForegroundPlus16TimesBackground) {
  LoadSession s;
  s.Open(80);
  s.Load("\x1b[1;5;37;44mA\x1b[0;31mB\x1a");
  EXPECT_EQ(s.TextAt(0, 0, 2), "AB");
  EXPECT_EQ(s.AttributeAt(0, 0), 0x9F);  // 15 on 9: bit 7 for the bright background
  EXPECT_EQ(s.AttributeAt(0, 1), 0x04);
}

TEST(TextLayout, ACellAtTheLastColumnWrapsTheCursorToTheNextLine) {
  LoadSession s;
  s.Open(80);
  std::vector<uint8_t> doc = Repeated("a", 80);
  doc.push_back('b');
  doc.push_back(0x1A);
  s.Load(doc);
  EXPECT_EQ(s.TextAt(0, 78, 2), "aa");
  EXPECT_EQ(s.TextAt(1, 0, 2), "b.");
}

TEST(TextLayout, AfterATabToColumn80TheNextCellWrapsToTheNextLine) {
  LoadSession s;
  s.Open(80);
  s.Load("\x1b[1;80H\tA\x1a");
  EXPECT_EQ(s.TextAt(0, 79, 1), ".");
  EXPECT_EQ(s.TextAt(1, 0, 2), "A.");
}

// --- The block layout
// -----------------------------------------------------------------------------

TEST(BlockLayout, FixedPatternsForShadesHalfBlocksAndPunctuation) {
  struct Case {
    uint8_t code;
    const char* rows;
  };
  const Case cases[] = {
      {221, "FB/FB/FB/FB"}, {222, "BF/BF/BF/BF"}, {176, "BB/BF/BB/FB"},  {177, "BF/FB/BF/FB"},
      {178, "FF/BF/FF/FB"}, {'$', "BF/FB/BF/FB"}, {'S', "BF/FB/BF/FB"},  {'\'', "BF/BB/BB/BB"},
      {'"', "FF/BB/BF/FB"}, {253, "FF/BB/BB/BB"}, {'.', "BB/BB/BB/FB"},  {',', "BB/BB/BB/BF"},
      {254, "BB/FF/FF/BB"}, {'/', "BF/BF/FB/FB"}, {'\\', "FB/FB/BF/BF"}, {'(', "BF/FB/FB/BF"},
      {')', "FB/BF/BF/FB"}, {'~', "FF/BB/BB/BB"}, {'_', "BB/BB/BB/FF"},
  };
  // A font of solid glyphs: any sampling would give foreground everywhere.
  Font solid;
  solid.fill(0xFF);
  for (const Case& c : cases) {
    std::array<uint8_t, 8> block{};
    ASSERT_TRUE(BlockCell(c.code, 14, 1, solid, block)) << int{c.code};
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()), Block(c.rows, 14, 1))
        << "code " << int{c.code};
  }
}

TEST(BlockLayout, OtherCodesSampleFourGlyphRowsThroughTheirThreeRightmostPixels) {
  Font font;
  font.fill(0xFF);  // rows the sampling must not look at
  const uint8_t code = 'A';
  font[code * 16 + 0] = 0x02;   // the second pixel from the right: both pixels
  font[code * 16 + 3] = 0x04;   // the third from the right: only the right pixel
  font[code * 16 + 7] = 0x01;   // the rightmost: only the right pixel
  font[code * 16 + 11] = 0xF8;  // nothing in the three rightmost: neither
  std::array<uint8_t, 8> block{};
  ASSERT_TRUE(BlockCell(code, 12, 3, font, block));
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()), Block("FF/BF/BF/BB", 12, 3));
}

TEST(BlockLayout, CellsOfAnArtFileWithTheViewersFont) {
  LoadSession s;
  s.Open(80, {kVgaKind, 0, 0, 1});
  s.Load(Cells({{221, 0x1E}, {' ', 0x1E}, {219, 0x1E}, {220, 0x4F}, {0, 0x25}}));
  EXPECT_EQ(s.BlockAt(0, 0), (std::vector<uint8_t>{14, 1, 14, 1, 14, 1, 14, 1}));  // ▌
  EXPECT_EQ(s.BlockAt(0, 1), std::vector<uint8_t>(8, 1));   // a space: background
  EXPECT_EQ(s.BlockAt(0, 2), std::vector<uint8_t>(8, 14));  // █: foreground
  EXPECT_EQ(s.BlockAt(0, 3), Block("BB/BB/FF/FF", 15, 4));  // ▄ sampled: the lower half
  EXPECT_EQ(s.BlockAt(0, 4), std::vector<uint8_t>(8, 2));   // code 0 samples a blank glyph
}

TEST(BlockLayout, TheVerticalBarsWriteNothingAndKeepWhatTheRowHolds) {
  LoadSession s;
  s.Open(80, {kVgaKind, 0, 0, 0});
  // ▌ then back over it with |; then │ on a fresh cell.
  s.Load("\x1b[1;33;44m\xdd\x1b[D|\xb3\x1a");
  EXPECT_EQ(s.BlockAt(0, 0), (std::vector<uint8_t>{14, 1, 14, 1, 14, 1, 14, 1}));
  EXPECT_EQ(s.BlockAt(0, 1), std::vector<uint8_t>(8, 0));
}

// --- The pixel layout
// -----------------------------------------------------------------------------

struct Registers {
  uint8_t upper;
  uint8_t lower;
  friend bool operator==(const Registers&, const Registers&) = default;
};

std::ostream& operator<<(std::ostream& out, const Registers& r) {
  return out << "upper " << int{r.upper} << ", lower " << int{r.lower};
}

// The upper and lower pixel of cell `column` on the first line.
Registers PixelsAt(const LoadSession& s, int32_t column) {
  return {s.PixelAt(0, column), s.PixelAt(1, column)};
}

TEST(PixelLayout, BlendsWithTheRegistersOfMode13h) {
  LoadSession s;
  s.Open(80, {kMcgaKind, 0, 0, 1});
  // ▒ light grey on black: (21, 21, 21), which register 8 holds. ▒ light red on blue:
  // (31, 10, 31), new, so register 16, and the next such cell reuses it.
  s.Load(Cells({{177, 0x07}, {177, 0x1C}, {177, 0x1C}, {219, 0x1C}, {' ', 0x1C}}));
  EXPECT_EQ(PixelsAt(s, 0), (Registers{8, 8}));
  EXPECT_EQ(PixelsAt(s, 1), (Registers{16, 16}));
  EXPECT_EQ(PixelsAt(s, 2), (Registers{16, 16}));
  EXPECT_EQ(PixelsAt(s, 3), (Registers{12, 12}));  // █: the foreground register itself
  EXPECT_EQ(PixelsAt(s, 4), (Registers{1, 1}));    // a space: the background
  EXPECT_EQ(Settings.nextPaletteIndex, 17);
  uint8_t r = 0, g = 0, b = 0;
  ReadDacEntry(16, r, g, b);
  EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{31, 10, 31}));
  EXPECT_EQ(registerCopy[16 * 3], 31);
}

TEST(PixelLayout, ShadesMixByTheirShareOfForeground) {
  LoadSession s;
  s.Open(80, {kMcgaKind, 0, 0, 1});
  // Light red (63, 21, 21) on blue (0, 0, 42).
  s.Load(Cells({{176, 0x1C}, {178, 0x1C}, {'A', 0x1C}}));
  const std::array<std::array<uint8_t, 3>, 3> expected{{
      {21, 7, 35},   // ░ (2B + F) div 3
      {42, 14, 28},  // ▓ (B + 2F) div 3
      {31, 10, 31},  // A (B + F) div 2
  }};
  for (int column = 0; column < 3; ++column) {
    const uint8_t reg = s.PixelAt(0, column);
    EXPECT_EQ(s.PixelAt(1, column), reg);
    const std::array<uint8_t, 3> rgb{registerCopy[reg * 3u], registerCopy[reg * 3u + 1],
                                     registerCopy[reg * 3u + 2]};
    EXPECT_EQ(rgb, expected[column]) << "column " << column;
  }
}

TEST(PixelLayout, HalfBlocksGiveTwoColoursInA25RowModeAndOneBlendOtherwise) {
  {
    LoadSession s;
    s.Open(80, {kMcgaKind, 0, 0, 1});
    s.Load(Cells({{220, 0x14}, {223, 0x14}, {'.', 0x14}, {254, 0x14}}));
    EXPECT_EQ(PixelsAt(s, 0), (Registers{1, 4}));  // ▄ red on blue
    EXPECT_EQ(PixelsAt(s, 1), (Registers{4, 1}));  // ▀
    EXPECT_EQ(PixelsAt(s, 2), (Registers{1, 4}));
    EXPECT_EQ(PixelsAt(s, 3), (Registers{4, 1}));
    EXPECT_EQ(Settings.nextPaletteIndex, 16);
  }
  {
    LoadSession s;
    s.Open(80, {kMcgaKind, 0, 2, 1});  // EGA43: one canvas row a line
    s.Load(Cells({{220, 0x14}, {223, 0x14}}));
    // (B + F) div 2 = (21, 0, 21), a new register, and the lower pixel, which has none of its
    // own among 0..15, takes it too; the second line's upper pixels then overwrite row 1.
    EXPECT_EQ(s.PixelAt(0, 0), 16);
    EXPECT_EQ(s.PixelAt(0, 1), 16);
    EXPECT_EQ(s.PixelAt(1, 0), 16);
  }
}

TEST(PixelLayout, TheTextPaletteDrawsEveryCellAsLightGreyOnBlack) {
  LoadSession s;
  s.Open(80, {kMcgaKind, 2, 0, 0});
  s.Load("\x1b[1;31;44mA\xb1\xdb\x1b[32mB\x1a");
  // Blends of light grey on black: (21, 21, 21) is register 8; █ is register 7.
  EXPECT_EQ(PixelsAt(s, 0), (Registers{8, 8}));
  EXPECT_EQ(PixelsAt(s, 1), (Registers{8, 8}));
  EXPECT_EQ(PixelsAt(s, 2), (Registers{7, 7}));
  EXPECT_EQ(PixelsAt(s, 3), (Registers{8, 8}));
  EXPECT_EQ(Settings.nextPaletteIndex, 16);
  EXPECT_EQ(s.cursor().foreground, 7);  // the change stays in the cursor
  EXPECT_EQ(s.cursor().background, 0);
}

TEST(PixelLayout, AllocationRunsFrom16To254AndThe240thBlendReusesRegister16) {
  LoadSession s;
  s.Open(80, {kMcgaKind, 0, 0, 0});
  // Colours no register of mode 13h's first 16 holds.
  auto colour = [](int i) {
    return DacColour{static_cast<uint8_t>(i / 8), static_cast<uint8_t>(i % 8), 63};
  };
  for (int i = 0; i < 239; ++i) {
    ASSERT_EQ(UpperRegister(colour(i)), 16 + i) << i;
    if (i < 238) {  // found again, not allocated
      ASSERT_EQ(UpperRegister(colour(i / 2)), 16 + i / 2) << i;
    }
  }
  EXPECT_EQ(Settings.nextPaletteIndex, 16);
  EXPECT_EQ(UpperRegister(colour(239)), 16);
  EXPECT_EQ(Settings.nextPaletteIndex, 17);
  uint8_t r = 0, g = 0, b = 0;
  ReadDacEntry(16, r, g, b);
  EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{29, 7, 63}));
  // The search now covers registers 0..16 only: an earlier blend is allocated afresh.
  EXPECT_EQ(UpperRegister(colour(10)), 17);
  EXPECT_EQ(UpperRegister(colour(239)), 16);
  ReadDacEntry(255, r, g, b);
  EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{0, 0, 0}));
}

// The cell's upper register, placed at column 0 in `foreground` on `background`.
uint8_t PlacedUpper(uint8_t ch, uint8_t foreground, uint8_t background) {
  View.cursor.column = 0;
  View.cursor.foreground = foreground;
  View.cursor.background = background;
  PlaceGraphicsCell(ch);
  return View.rowBuffer.bytes[0];
}

TEST(PixelLayout, ABlendMetBeforeIsFoundAgainOnlyWhileItsRegisterStillHoldsIt) {
  LoadSession s;
  s.Open(80, {kMcgaKind, 0, 0, 1});
  // ▒ light red on blue, (31, 10, 31): register 16, then found there again.
  ASSERT_EQ(PlacedUpper(177, 12, 1), 16);
  ASSERT_EQ(PlacedUpper(177, 12, 1), 16);
  // Register 16 given another colour and the registers read again, the search reaching as far
  // as before: the blend is allocated afresh.
  WriteDacEntry(16, 1, 2, 3);
  ReadRegisterCopy();
  EXPECT_EQ(PlacedUpper(177, 12, 1), 17);
  EXPECT_EQ(registerCopy[17 * 3], 31);
  // 237 more colours fill registers 18 to 254: the search comes back to 0..15, and the blend,
  // whose register now lies past it, is allocated afresh in 16.
  for (int i = 0; i < 237; ++i)
    UpperRegister({static_cast<uint8_t>(i / 8), static_cast<uint8_t>(i % 8), 63});
  ASSERT_EQ(Settings.nextPaletteIndex, 16);
  EXPECT_EQ(PlacedUpper(177, 12, 1), 16);
  EXPECT_EQ((std::array<uint8_t, 3>{registerCopy[16 * 3], registerCopy[16 * 3 + 1],
                                    registerCopy[16 * 3 + 2]}),
            (std::array<uint8_t, 3>{31, 10, 31}));
  EXPECT_EQ(PlacedUpper(177, 12, 1), 16);
}

TEST(PixelLayout, TheLowerPixelTakesTheLastOfTheFirst16RegistersThatHoldsItsColour) {
  LoadSession s;
  s.Open(80, {kMcgaKind, 0, 0, 0});
  const DacColour red{42, 0, 0};
  EXPECT_EQ(LowerRegister(red, 99), 4);
  EXPECT_EQ(LowerRegister(DacColour{1, 2, 3}, 99), 99);
  // A copy of red in register 9, as a pass reads the registers, is found first from the top.
  WriteDacEntry(9, 42, 0, 0);
  ReadRegisterCopy();
  EXPECT_EQ(LowerRegister(red, 99), 9);
}

TEST(PixelLayout, ALineOfA25RowModeFillsTwoCanvasRowsAndOfA50RowModeOne) {
  {
    LoadSession s;
    s.Open(10, {kMcgaKind, 0, 1, 0});
    s.Load("\xdc\n\xdf\x1a");  // ▄ then ▀ on the next line, light grey on black
    EXPECT_EQ(s.PixelAt(0, 0), 0);
    EXPECT_EQ(s.PixelAt(1, 0), 7);
    EXPECT_EQ(s.PixelAt(2, 0), 7);
    EXPECT_EQ(s.PixelAt(3, 0), 0);
  }
  {
    LoadSession s;
    s.Open(10, {kMcgaKind, 0, 3, 0});
    s.Load("A\nB\x1a");
    // Line 0's lower row is overwritten by line 1's upper row; only the last line keeps its own.
    EXPECT_EQ(s.PixelAt(0, 0), 8);
    EXPECT_EQ(s.PixelAt(1, 0), 8);
    EXPECT_EQ(s.PixelAt(2, 0), 8);
    EXPECT_EQ(s.canvas().rowCount, 200);
  }
}

}  // namespace
}  // namespace zentil
