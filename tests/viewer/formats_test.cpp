// The art format decoders on small files made in the test: header fields, runs, fonts and
// palettes, and headers that lie.
#include "viewer/formats/art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentil {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}
void AppendText(Bytes& b, std::string_view text) {
  b.insert(b.end(), text.begin(), text.end());
}
void AppendWord(Bytes& b, uint16_t w) {
  b.push_back(static_cast<uint8_t>(w));
  b.push_back(static_cast<uint8_t>(w >> 8));
}
void AppendBig32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    b.push_back(static_cast<uint8_t>(v >> shift));
}

// A palette whose colour i is (i, 2i, 63 - i).
Bytes TestPalette() {
  Bytes p;
  for (uint8_t i = 0; i < 16; ++i) {
    p.push_back(i);
    p.push_back(static_cast<uint8_t>(2 * i));
    p.push_back(static_cast<uint8_t>(63 - i));
  }
  return p;
}

// A font of `chars` glyphs of `height` lines whose line l of glyph c is (c + l) & FFh, so that
// every glyph differs from the next and from the ROM font.
Bytes TestFont(uint16_t chars, uint8_t height) {
  Bytes f;
  for (uint32_t c = 0; c < chars; ++c) {
    for (uint32_t l = 0; l < height; ++l)
      f.push_back(static_cast<uint8_t>(c * 7 + l));
  }
  return f;
}

Bytes XBinHeader(uint16_t width, uint16_t height, uint8_t fontHeight, uint8_t flags) {
  Bytes b;
  AppendText(b, std::string_view("XBIN\x1A", 5));
  AppendWord(b, width);
  AppendWord(b, height);
  b.push_back(fontHeight);
  b.push_back(flags);
  return b;
}

std::string Row(const ArtPicture& p, uint32_t y) {
  std::string s;
  for (uint32_t x = 0; x < p.width; ++x) {
    const uint8_t c = p.CellChar(x, y);
    s += c == 0 ? '.' : static_cast<char>(c);
  }
  return s;
}

// --- Recognition ------------------------------------------------------------------------------

TEST(ArtFormats, ExtensionAndSignatureDecideTheFormat) {
  struct Case {
    const char* extension;
    std::string head;
    ArtFormat format;
  };
  const Case cases[] = {
      {"XB", std::string("XBIN\x1A", 5), ArtFormat::kXBin},
      {"XB", "XBIM", ArtFormat::kNone},  // a header that does not match: viewed as before
      {"ANS", std::string("XBIN\x1A", 5), ArtFormat::kXBin},  // the signature alone
      {"BIN", std::string("XBIN\x1A", 5), ArtFormat::kXBin},
      {"ANS", "\x1b[0m", ArtFormat::kNone},
      {"ADF", "\x01", ArtFormat::kAdf},
      {"ADF", "\x02", ArtFormat::kNone},
      {"IDF",
       "\x04"
       "1.4",
       ArtFormat::kIdf},
      {"IDF",
       "\x04"
       "2.0",
       ArtFormat::kNone},
      {"TND", "\x18TUNDRA24", ArtFormat::kTundra},
      {"TND", "\x18TUNDRA", ArtFormat::kNone},
      {"PCB", "@X07hello", ArtFormat::kPcBoard},
      {"AVT", "", ArtFormat::kAvatar},
      {"XBX", std::string("XBI"), ArtFormat::kNone},
  };
  for (const Case& c : cases) {
    const Bytes head(c.head.begin(), c.head.end());
    EXPECT_EQ(ArtFormatOf(c.extension, head), c.format) << c.extension << " " << c.head;
  }
}

TEST(ArtFormats, DataEndsBeforeTheSauceRecordItsCommentsAndTheEndOfFileMark) {
  Bytes file;
  AppendText(file, "DATA");
  const size_t data = file.size();
  file.push_back(0x1A);
  AppendText(file, "COMNT");
  file.insert(file.end(), 64, 'c');
  Bytes record(128, ' ');
  std::copy_n("SAUCE00", 7, record.begin());
  record[104] = 1;  // one comment line
  Append(file, record);
  EXPECT_EQ(ArtDataEnd(file), data);
  EXPECT_EQ(ArtDataEnd(Bytes{'A', 'B'}), 2u) << "no record: the whole file";
}

// --- XBin -----------------------------------------------------------------------------------

TEST(XBin, HeaderPaletteFontAndEveryKindOfRun) {
  Bytes file = XBinHeader(6, 2, 8, 0x01 | 0x02 | 0x04 | 0x08);
  Append(file, TestPalette());
  Append(file, TestFont(256, 8));
  // Row 0: two plain cells, then three of one character in their own attributes, then one
  // cell of a character run cut into the next row by width: runs go on across rows.
  Append(file, {0x01, 'A', 0x1F, 'B', 0x2E});   // plain, 2 cells
  Append(file, {0x42, 'C', 0x01, 0x02, 0x03});  // character run, 3 cells
  Append(file, {0x81, 0x4F, 'D', 'E'});         // attribute run, 2 cells
  Append(file, {0xC4, 'F', 0x70});              // both, 5 cells
  const ArtPicture p = DecodeXBin(file);
  EXPECT_EQ(p.width, 6);
  EXPECT_EQ(p.height, 2u);
  EXPECT_TRUE(p.iceColours);
  EXPECT_EQ(Row(p, 0), "ABCCCD");
  EXPECT_EQ(Row(p, 1), "EFFFFF");
  EXPECT_EQ(p.CellAttribute(0, 0), 0x1F);
  EXPECT_EQ(p.CellAttribute(1, 0), 0x2E);
  EXPECT_EQ(p.CellAttribute(4, 0), 0x03);
  EXPECT_EQ(p.CellAttribute(5, 0), 0x4F);
  EXPECT_EQ(p.CellAttribute(0, 1), 0x4F);
  EXPECT_EQ(p.CellAttribute(5, 1), 0x70);
  ASSERT_TRUE(p.hasPalette);
  EXPECT_EQ(Bytes(p.palette.begin(), p.palette.end()), TestPalette());
  EXPECT_EQ(p.fontHeight, 8);
  EXPECT_EQ(p.fontChars, 256);
  EXPECT_EQ(p.font, TestFont(256, 8));
}

TEST(XBin, UncompressedWithoutFontOrPaletteBlinks) {
  Bytes file = XBinHeader(2, 1, 16, 0);
  Append(file, {'x', 0x87, 'y', 0x07});
  const ArtPicture p = DecodeXBin(file);
  EXPECT_EQ(Row(p, 0), "xy");
  EXPECT_EQ(p.CellAttribute(0, 0), 0x87);
  EXPECT_FALSE(p.hasPalette);
  EXPECT_EQ(p.fontHeight, 0);
  EXPECT_FALSE(p.iceColours);
}

TEST(XBin, FiveHundredTwelveCharactersKeepBothSets) {
  Bytes file = XBinHeader(2, 1, 14, 0x02 | 0x10);
  Append(file, TestFont(512, 14));
  Append(file, {'a', 0x07, 'a', 0x0F});
  const ArtPicture p = DecodeXBin(file);
  EXPECT_EQ(p.fontChars, 512);
  EXPECT_EQ(p.fontHeight, 14);
  EXPECT_EQ(p.font, TestFont(512, 14));
  EXPECT_EQ(Row(p, 0), "aa") << "the cells follow the 512 glyphs";
  EXPECT_EQ(p.CellAttribute(1, 0), 0x0F);
}

TEST(XBin, HeadersThatLieDecodeWhatIsThere) {
  struct Case {
    const char* what;
    Bytes file;
    uint16_t width;
    uint32_t height;
    std::string row0;
    uint32_t cellRows;
  };
  Bytes widthZero = XBinHeader(0, 5, 16, 0);
  Append(widthZero, {'a', 7});
  Bytes tooWide = XBinHeader(400, 1, 16, 0x04);
  Append(tooWide,
         {0xFF, 'w',  7,   0xFF, 'w',  7,   0xFF, 'w',  7,   0xFF, 'w',
          7,    0xFF, 'v', 7,    0xFF, 'v', 7,    0xFF, 'v', 7});  // 448 cells, only 400 in the row
  Bytes tall = XBinHeader(3, 1000, 16, 0);
  Append(tall, {'a', 7, 'b', 7, 'c', 7, 'd', 7});
  Bytes fontShort = XBinHeader(3, 1, 8, 0x02);
  Append(fontShort, Bytes(100, 0x55));  // 2,048 glyph bytes announced
  Bytes paletteShort = XBinHeader(3, 1, 16, 0x01);
  Append(paletteShort, Bytes(10, 0x3F));
  Bytes runPastPicture = XBinHeader(3, 1, 16, 0x04);
  Append(runPastPicture, {0xFF, 'r', 7});  // 64 cells into a picture of 3
  Bytes runPastFile = XBinHeader(3, 2, 16, 0x04);
  Append(runPastFile, {0x3F, 'p', 7, 'q'});  // 64 plain cells announced, one and a half given
  Bytes runHeadAtEnd = XBinHeader(3, 1, 16, 0x04);
  Append(runHeadAtEnd, {0xC5});
  Bytes fontTooTall = XBinHeader(2, 1, 33, 0x02);
  Append(fontTooTall, Bytes(256 * 33, 0));
  Append(fontTooTall, {'t', 7, 'u', 7});
  const Case cases[] = {
      {"width 0", widthZero, 80, 0, std::string(80, '.'), 0},
      {"width 400", tooWide, 320, 1, std::string(256, 'w') + std::string(64, 'v'), 1},
      {"taller than the data", tall, 3, 1000, "abc", 2},
      {"font cut short", fontShort, 3, 1, "...", 0},
      {"palette cut short", paletteShort, 3, 1, "...", 0},
      {"run past the picture", runPastPicture, 3, 1, "rrr", 1},
      {"run past the file", runPastFile, 3, 2, "p..", 1},
      {"run head at the end", runHeadAtEnd, 3, 1, "...", 0},
      {"font of 33 lines", fontTooTall, 2, 1, "tu", 1},
  };
  for (const Case& c : cases) {
    const ArtPicture p = DecodeXBin(c.file);
    EXPECT_EQ(p.width, c.width) << c.what;
    EXPECT_EQ(p.height, c.height) << c.what;
    EXPECT_EQ(Row(p, 0), c.row0) << c.what;
    EXPECT_EQ(p.CellRows(), c.cellRows) << c.what;
    EXPECT_EQ(Row(p, p.height + 5), std::string(p.width, '.')) << c.what << ": beyond is blank";
  }
  const ArtPicture font = DecodeXBin(fontShort);
  EXPECT_EQ(font.fontHeight, 8);
  EXPECT_EQ(font.font.size(), 256u * 8);
  EXPECT_EQ(font.font[99], 0x55);
  EXPECT_EQ(font.font[100], 0) << "the glyph lines the file lacks are blank";
  const ArtPicture palette = DecodeXBin(paletteShort);
  EXPECT_EQ(palette.palette[9], 0x3F);
  EXPECT_EQ(palette.palette[10], 0);
  EXPECT_EQ(DecodeXBin(fontTooTall).fontHeight, 0) << "no font the VGA cannot show";
  EXPECT_EQ(DecodeXBin(Bytes{'X', 'B'}).height, 0u);
}

// --- ADF ---------------------------------------------------------------------------------

TEST(Adf, SixtyFourColoursFontAndEightyColumns) {
  Bytes file{1};
  for (uint8_t i = 0; i < 64; ++i)
    Append(file, {i, static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i / 2)});
  Append(file, TestFont(256, 16));
  for (int i = 0; i < 81; ++i)
    Append(file, {static_cast<uint8_t>('0' + i % 10), static_cast<uint8_t>(i)});
  const ArtPicture p = DecodeAdf(file);
  EXPECT_EQ(p.width, 80);
  EXPECT_EQ(p.height, 2u);
  EXPECT_EQ(Row(p, 1).substr(0, 2), "0.");
  EXPECT_EQ(p.CellAttribute(79, 0), 79);
  EXPECT_TRUE(p.iceColours);
  EXPECT_EQ(p.font, TestFont(256, 16));
  // Colour 6 shows EGA colour 20, colour 8 EGA colour 56.
  EXPECT_EQ(p.palette[6 * 3], 20);
  EXPECT_EQ(p.palette[6 * 3 + 1], 43);
  EXPECT_EQ(p.palette[8 * 3], 56);
  EXPECT_EQ(p.palette[15 * 3 + 2], 31);
}

// --- IDF ---------------------------------------------------------------------------------

Bytes IdfHeader(uint16_t x1, uint16_t x2) {
  Bytes b{4, '1', '.', '4'};
  AppendWord(b, x1);
  AppendWord(b, 0);
  AppendWord(b, x2);
  AppendWord(b, 0);
  return b;
}

TEST(Idf, RunsThenFontAndPaletteAtTheEnd) {
  Bytes file = IdfHeader(0, 3);
  Append(file, {'a', 0x1E, 1, 0, 5, 0, 'r', 0x4F, 'z', 0x07});
  Append(file, TestFont(256, 16));
  Append(file, TestPalette());
  file.push_back(0x1A);
  Bytes record(128, ' ');
  std::copy_n("SAUCE00", 7, record.begin());
  Append(file, record);
  const ArtPicture p = DecodeIdf(file);
  EXPECT_EQ(p.width, 4);
  EXPECT_EQ(Row(p, 0), "arrr");
  EXPECT_EQ(Row(p, 1), "rrz.");
  EXPECT_EQ(p.CellAttribute(1, 1), 0x4F);
  EXPECT_EQ(p.font, TestFont(256, 16));
  EXPECT_EQ(Bytes(p.palette.begin(), p.palette.end()), TestPalette());
  EXPECT_TRUE(p.iceColours);
}

TEST(Idf, AFileTooShortForItsFontIsAllCellsAndARunCutShortEnds) {
  Bytes file = IdfHeader(0, 1);
  Append(file, {'a', 7, 'b', 7, 1, 0, 0xFF});
  const ArtPicture p = DecodeIdf(file);
  EXPECT_EQ(p.fontHeight, 0);
  EXPECT_FALSE(p.hasPalette);
  EXPECT_EQ(Row(p, 0), "ab");
  EXPECT_EQ(p.CellRows(), 1u);
  EXPECT_EQ(DecodeIdf(IdfHeader(5, 2)).height, 0u) << "no columns";
}

// --- TundraDraw -----------------------------------------------------------------------------

Bytes TundraHeader() {
  Bytes b{24};
  AppendText(b, "TUNDRA24");
  return b;
}

TEST(Tundra, CommandsDrawAndStandardColoursKeepTheirNumbers) {
  Bytes file = TundraHeader();
  AppendText(file, "ab");  // light grey on black
  Append(file, {2, 'c'});
  AppendBig32(file, 0xFFFF55);  // yellow
  Append(file, {4, 'd'});
  AppendBig32(file, 0x0000AA);  // on blue
  Append(file, {6, 'e'});
  AppendBig32(file, 0x123456);  // not a standard colour
  AppendBig32(file, 0xAA0000);
  Append(file, {1});
  AppendBig32(file, 2);     // row 2
  AppendBig32(file, 78);    // column 78
  AppendText(file, "fgh");  // wraps to row 3
  const ArtPicture p = DecodeTundra(file);
  EXPECT_EQ(p.width, 80);
  EXPECT_EQ(p.height, 4u);
  EXPECT_EQ(Row(p, 0).substr(0, 6), "abcde.");
  EXPECT_EQ(Row(p, 2).substr(78), "fg");
  EXPECT_EQ(Row(p, 3).substr(0, 2), "h.");
  EXPECT_EQ(p.CellAttribute(0, 0), 0x07);
  EXPECT_EQ(p.CellAttribute(2, 0), 0x0E);
  EXPECT_EQ(p.CellAttribute(3, 0), 0x1E);
  const uint8_t odd = p.CellAttribute(4, 0) & 0x0F;
  EXPECT_EQ(p.CellAttribute(4, 0) >> 4, 4);
  // The colour that is not standard takes the first number left free (0, 1, 4, 7 and 14 are
  // taken by the standard ones).
  EXPECT_EQ(odd, 2);
  EXPECT_EQ(p.palette[odd * 3], 0x12 >> 2);
  EXPECT_EQ(p.palette[odd * 3 + 1], 0x34 >> 2);
  EXPECT_EQ(p.palette[odd * 3 + 2], 0x56 >> 2);
  EXPECT_EQ(p.palette[14 * 3], 63);
  EXPECT_TRUE(p.iceColours);
}

TEST(Tundra, MoreThanSixteenColoursGoToTheNearestOfTheSixteenMostUsed) {
  Bytes file = TundraHeader();
  // Sixteen greys, k × 0F0F0Fh, each the foreground and background of three cells; then a red
  // on one cell, used least, which is not among them.
  for (uint32_t k = 1; k <= 16; ++k) {
    for (int n = 0; n < 3; ++n) {
      Append(file, {6, 'x'});
      AppendBig32(file, 0x0F0F0F * k);
      AppendBig32(file, 0x0F0F0F * k);
    }
  }
  Append(file, {6, 'y'});
  AppendBig32(file, 0x121212);  // nearest the first grey
  AppendBig32(file, 0xE00000);  // nearest the fifth, 4B4B4Bh
  const ArtPicture p = DecodeTundra(file);
  const uint8_t first = p.CellAttribute(0, 0) & 0x0F;
  const uint8_t fifth = p.CellAttribute(12, 0) & 0x0F;
  const uint8_t y = p.CellAttribute(48, 0);
  EXPECT_EQ(y & 0x0F, first);
  EXPECT_EQ(y >> 4, fifth);
  EXPECT_EQ(p.palette[first * 3], 0x0F >> 2);
  EXPECT_EQ(p.palette[fifth * 3 + 2], 0x4B >> 2);
  for (size_t k = 0; k < 16; ++k)
    EXPECT_NE(p.palette[k * 3 + 1], 0) << "the red is not one of the sixteen";
}

TEST(Tundra, CommandsCutShortEndThePicture) {
  for (const Bytes& tail : {Bytes{1, 0, 0}, Bytes{2, 'a', 0}, Bytes{6, 'a', 0, 0, 0, 0}}) {
    Bytes file = TundraHeader();
    AppendText(file, "ok");
    Append(file, tail);
    const ArtPicture p = DecodeTundra(file);
    EXPECT_EQ(Row(p, 0).substr(0, 3), "ok.");
  }
  Bytes far = TundraHeader();
  Append(far, {1});
  AppendBig32(far, 0xFFFFFFFF);
  AppendBig32(far, 0xFFFFFFFF);
  AppendText(far, "lost");
  EXPECT_EQ(DecodeTundra(far).CellRows(), 0u) << "a position past the picture draws nothing";
}

// --- PCBoard -------------------------------------------------------------------------------

TEST(PcBoard, ColourCodesClearScreenAndLineBreaks) {
  Bytes file;
  AppendText(file, "junk@CLS@@X1Fab\r\n@x4ec@XZZd\tT@");
  const ArtPicture p = DecodePcBoard(file, 80);
  EXPECT_EQ(p.width, 80);
  EXPECT_EQ(p.height, 2u);
  EXPECT_EQ(Row(p, 0).substr(0, 3), "ab.");
  EXPECT_EQ(p.CellAttribute(0, 0), 0x1F);
  EXPECT_EQ(Row(p, 1).substr(0, 9), "c@XZZd..T");
  EXPECT_EQ(p.CellAttribute(0, 1), 0x4E);
  EXPECT_EQ(p.CellAttribute(1, 1), 0x4E) << "a code that is not one is shown";
  EXPECT_EQ(Row(p, 1).substr(9, 2), "@.");
}

// --- Avatar --------------------------------------------------------------------------------

TEST(Avatar, CommandsRepeatsAndClearScreen) {
  Bytes file;
  AppendText(file, "gone");
  Append(file, {12});  // ^L: attribute 3, home
  AppendText(file, "a");
  Append(file, {22, 1, 0x9E});  // ^V^A: yellow on blue, the blink bit masked off
  Append(file, {25, 'r', 3});   // ^Y: "rrr"
  Append(file, {22, 2});        // ^V^B: blink
  AppendText(file, "b");
  Append(file, {22, 8, 3, 5});  // ^V^H: row 3, column 5
  AppendText(file, "c");
  Append(file, {22, 3, 22, 5, 22, 5});  // up, left, left
  AppendText(file, "d");
  Append(file, {22, 7});  // clear to the end of the line
  const ArtPicture p = DecodeAvatar(file, 80);
  EXPECT_EQ(Row(p, 0).substr(0, 6), "arrrb.");
  EXPECT_EQ(p.CellAttribute(0, 0), 0x03);
  EXPECT_EQ(p.CellAttribute(1, 0), 0x1E);
  EXPECT_EQ(p.CellAttribute(4, 0), 0x9E);
  EXPECT_EQ(Row(p, 2).substr(0, 6), "....c.");
  EXPECT_EQ(Row(p, 1).substr(0, 6), "...d  ");
  EXPECT_EQ(p.CellAttribute(79, 1), 0x9E);
  EXPECT_EQ(p.height, 3u);
  // Commands cut short at the end of the file.
  for (const Bytes& tail : {Bytes{25}, Bytes{25, 'x'}, Bytes{22}, Bytes{22, 1}, Bytes{22, 8, 1}}) {
    Bytes cut;
    AppendText(cut, "ok");
    Append(cut, tail);
    EXPECT_EQ(Row(DecodeAvatar(cut, 80), 0).substr(0, 3), "ok.");
  }
}

}  // namespace
}  // namespace zentil
