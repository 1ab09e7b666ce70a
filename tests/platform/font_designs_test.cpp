// The designs a SAUCE font name chooses, checked against sources of their own: the character each
// byte of a code page stands for as the C library's iconv converts it, its glyph as FreeType draws
// it from the same fonts-pc renderings, and the Amiga rendering sampled again at twice the size.
#include "platform/font_designs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/fonts/rom_fonts.h"
#include "platform/font_design_data.h"
#include "platform/fonts.h"

namespace zentil {
namespace {

// --- Sources of their own ---------------------------------------------------------------------

// The character byte `code` stands for in the code page iconv calls `charset`; absent where it
// has none.
std::optional<char32_t> IconvCharacter(const char* charset, uint8_t code) {
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::nullopt;
  char in[1] = {static_cast<char>(code)};
  std::array<char, 8> out{};
  char* inPtr = in;
  char* outPtr = out.data();
  size_t inLeft = 1;
  size_t outLeft = out.size();
  const size_t converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (converted == static_cast<size_t>(-1) || outLeft != out.size() - 4)
    return std::nullopt;
  uint32_t unicode = 0;
  std::memcpy(&unicode, out.data(), 4);
  return static_cast<char32_t>(unicode);
}

// Letters of the Latin, Greek and Cyrillic scripts.
bool IsLetter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
    return true;
  if (c == 0xAA || c == 0xB5 || c == 0xBA)
    return true;
  if (c >= 0xC0 && c <= 0x24F)
    return c != 0xD7 && c != 0xF7;
  return (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x4FF);
}

// A TrueType rendering drawn as the ROM's cells: monochrome at the font's size, the cell's top
// row the ascender line.
class Rendering {
 public:
  Rendering(const char* path, int pixelsPerEm, int cellHeight) : cellHeight_(cellHeight) {
    ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, path, 0, &face_) == 0 &&
          FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelsPerEm)) == 0;
  }
  ~Rendering() {
    if (face_ != nullptr)
      FT_Done_Face(face_);
    if (library_ != nullptr)
      FT_Done_FreeType(library_);
  }
  Rendering(const Rendering&) = delete;
  Rendering& operator=(const Rendering&) = delete;

  bool ok() const { return ok_; }

  std::vector<uint8_t> Glyph(char32_t c) const {
    std::vector<uint8_t> rows(static_cast<size_t>(cellHeight_), 0);
    const FT_UInt index = FT_Get_Char_Index(face_, c);
    EXPECT_NE(index, 0u) << "U+" << std::hex << static_cast<unsigned>(c);
    if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0) {
      return rows;
    }
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    const int top = static_cast<int>(face_->size->metrics.ascender / 64) - face_->glyph->bitmap_top;
    for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
      for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
        if ((bitmap.buffer[y * bitmap.pitch + x / 8] >> (7 - x % 8)) & 1) {
          const int column = face_->glyph->bitmap_left + x;
          rows[static_cast<size_t>(top + y)] |= static_cast<uint8_t>(0x80 >> column);
        }
      }
    }
    return rows;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int cellHeight_;
  bool ok_ = false;
};

std::vector<uint8_t> GlyphOf(const std::vector<uint8_t>& font, uint8_t code, int height) {
  return {font.begin() + code * height, font.begin() + (code + 1) * height};
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

FontDesign CodePage(std::string_view name) {
  const std::optional<uint8_t> index = FindCodePageDesign(name);
  EXPECT_TRUE(index.has_value()) << name;
  return {FontDesignKind::kCodePage, index.value_or(0)};
}

// --- The names ----------------------------------------------------------------------------------

TEST(CodePageDesigns, EveryCodePageOfTheFontTableHasADesignUnderItsName) {
  const char* names[] = {"720", "737", "775", "819", "850", "852", "855",
                         "857", "858", "860", "861", "862", "863", "864",
                         "865", "866", "869", "872", "KAM", "MAZ", "MIK"};
  ASSERT_EQ(std::size(names), kCodePageDesignCount);
  for (const char* name : names) {
    const std::optional<uint8_t> index = FindCodePageDesign(name);
    ASSERT_TRUE(index.has_value()) << name;
    EXPECT_EQ(CodePageDesignName(*index), name);
  }
  for (const char* name : {"437", "912", "kam", "86", "8666", ""})
    EXPECT_FALSE(FindCodePageDesign(name).has_value()) << "'" << name << "'";
  EXPECT_EQ(CodePageDesignName(static_cast<uint8_t>(kCodePageDesignCount)), "");
}

// --- The code pages against the renderings ------------------------------------------------------

struct Size {
  uint8_t height;
  const char* font;
  int pixelsPerEm;
};

void PrintTo(const Size& size, std::ostream* os) {
  *os << int{size.height} << " lines";
}

class CodePageLetters : public ::testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(EverySize, CodePageLetters,
                         ::testing::Values(Size{16, ZENTIL_FONT_8X16_PATH, 16},
                                           Size{14, ZENTIL_FONT_8X14_PATH, 16},
                                           Size{8, ZENTIL_FONT_8X8_PATH, 8}),
                         [](const auto& p) { return std::to_string(p.param.height) + "Lines"; });

// Every letter of code pages 866 and 850 is the rendering's glyph of the letter iconv says the
// byte stands for, or, where that is code page 437's letter too, the glyph of the font the design
// is drawn over (the viewer font's own at 16 lines, so that its redrawn ñ and Ñ stay).
TEST_P(CodePageLetters, Cp866AndCp850LettersAreTheRenderingsOfTheirCharacters) {
  const Size size = GetParam();
  const Rendering rendering(size.font, size.pixelsPerEm, size.height);
  ASSERT_TRUE(rendering.ok()) << size.font;
  struct Page {
    const char* name;
    const char* iconvName;
    int letters;  // how many bytes 80h-FFh stand for letters
  };
  for (const Page page : {Page{"866", "CP866", 72}, Page{"850", "CP850", 67}}) {
    const std::vector<uint8_t> font = ViewerGlyphs(CodePage(page.name), size.height);
    const std::vector<uint8_t> base = ViewerGlyphs({}, size.height);
    int letters = 0;
    for (int code = 0x80; code < 0x100; ++code) {
      const auto b = static_cast<uint8_t>(code);
      const std::optional<char32_t> c = IconvCharacter(page.iconvName, b);
      ASSERT_TRUE(c.has_value()) << page.name << " " << Hex(b);
      if (!IsLetter(*c))
        continue;
      ++letters;
      const std::vector<uint8_t> expected =
          *c == machine::Cp437ToUnicode(b) ? GlyphOf(base, b, size.height) : rendering.Glyph(*c);
      EXPECT_EQ(GlyphOf(font, b, size.height), expected)
          << "code page " << page.name << ", " << Hex(b) << " (U+" << std::hex
          << static_cast<unsigned>(*c) << ")";
    }
    EXPECT_EQ(letters, page.letters) << page.name;
  }
}

TEST(CodePageDesigns, BytesThatStandForCodePage437sCharactersKeepTheFontDrawnOver) {
  const std::vector<uint8_t> viewer = ViewerGlyphs({}, 16);
  const std::vector<uint8_t> cp866 = ViewerGlyphs(CodePage("866"), 16);
  const std::vector<uint8_t> cp850 = ViewerGlyphs(CodePage("850"), 16);
  for (int code = 0; code < 0x80; ++code) {
    const auto b = static_cast<uint8_t>(code);
    EXPECT_EQ(GlyphOf(cp866, b, 16), GlyphOf(viewer, b, 16)) << Hex(b);
  }
  // The shades and box drawing of 866 are 437's; 850 keeps only some of them.
  for (int code = 0xB0; code <= 0xDF; ++code) {
    const auto b = static_cast<uint8_t>(code);
    EXPECT_EQ(GlyphOf(cp866, b, 16), GlyphOf(viewer, b, 16)) << Hex(b);
  }
  EXPECT_EQ(GlyphOf(cp850, 0xA4, 16), GlyphOf(viewer, 0xA4, 16)) << "ñ, the viewer's own";
  EXPECT_NE(GlyphOf(cp850, 0x9B, 16), GlyphOf(viewer, 0x9B, 16)) << "ø where 437 has ¢";
  // The ROM fonts are the base at 14 lines and in the modem replay's 16.
  const std::vector<uint8_t> rom16 = RomGlyphs(CodePage("850"), 16);
  EXPECT_EQ(GlyphOf(rom16, 0xA4, 16), std::vector<uint8_t>(machine::kRomFont8x16 + 0xA4 * 16,
                                                           machine::kRomFont8x16 + 0xA5 * 16));
  EXPECT_EQ(GlyphOf(rom16, 0x9B, 16), GlyphOf(cp850, 0x9B, 16));
}

TEST(CodePageDesigns, AByteWithoutACharacterKeepsTheGlyphItHad) {
  // Code page 857 leaves D5h undefined, and 819 has control codes at 80h-9Fh.
  const std::vector<uint8_t> viewer = ViewerGlyphs({}, 16);
  EXPECT_EQ(GlyphOf(ViewerGlyphs(CodePage("857"), 16), 0xD5, 16), GlyphOf(viewer, 0xD5, 16));
  const std::vector<uint8_t> latin1 = ViewerGlyphs(CodePage("819"), 16);
  for (int code = 0x80; code < 0xA0; ++code) {
    const auto b = static_cast<uint8_t>(code);
    EXPECT_EQ(GlyphOf(latin1, b, 16), GlyphOf(viewer, b, 16)) << Hex(b);
  }
}

TEST(CodePageDesigns, TheEuroSignsOf858And872AreTheirOnlyDepartures) {
  const Rendering vga(ZENTIL_FONT_8X16_PATH, 16, 16);
  ASSERT_TRUE(vga.ok());
  const std::vector<uint8_t> cp850 = ViewerGlyphs(CodePage("850"), 16);
  const std::vector<uint8_t> cp858 = ViewerGlyphs(CodePage("858"), 16);
  const std::vector<uint8_t> cp855 = ViewerGlyphs(CodePage("855"), 16);
  const std::vector<uint8_t> cp872 = ViewerGlyphs(CodePage("872"), 16);
  for (int code = 0; code < 256; ++code) {
    const auto b = static_cast<uint8_t>(code);
    EXPECT_EQ(GlyphOf(cp858, b, 16) != GlyphOf(cp850, b, 16), b == 0xD5) << Hex(b);
    EXPECT_EQ(GlyphOf(cp872, b, 16) != GlyphOf(cp855, b, 16), b == 0xCF) << Hex(b);
  }
  EXPECT_EQ(GlyphOf(cp858, 0xD5, 16), vga.Glyph(0x20AC));
  EXPECT_EQ(GlyphOf(cp872, 0xCF, 16), vga.Glyph(0x20AC));
}

TEST(CodePageDesigns, TheArabicCodePagesDrawTheirLettersWithInk) {
  // The renderings have no Arabic; the letters drawn for it stand in every size, none blank.
  struct Page {
    const char* name;
    std::array<uint8_t, 4> letters;
  };
  // 720: hamza, teh marbuta, lam, yeh; 864: beh, hamza, lam initial, yeh (their forms).
  for (const Page& page :
       {Page{"720", {0x98, 0xA1, 0xE9, 0xEF}}, Page{"864", {0xA9, 0xC1, 0xE4, 0xFD}}}) {
    for (const uint8_t height : {uint8_t{16}, uint8_t{14}, uint8_t{8}}) {
      const std::vector<uint8_t> base = ViewerGlyphs({}, height);
      const std::vector<uint8_t> font = ViewerGlyphs(CodePage(page.name), height);
      for (const uint8_t b : page.letters) {
        const std::vector<uint8_t> glyph = GlyphOf(font, b, height);
        EXPECT_NE(glyph, GlyphOf(base, b, height)) << page.name << " " << Hex(b);
        EXPECT_NE(glyph, std::vector<uint8_t>(height, 0)) << page.name << " " << Hex(b);
      }
    }
  }
}

// --- The Amiga design ---------------------------------------------------------------------------

// Design rows as pictures.
std::vector<std::string> DesignPicture(uint8_t code) {
  std::vector<std::string> rows;
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x)
      row += (kAmigaDesign[code * 8u + static_cast<unsigned>(y)] << x) & 0x80 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(AmigaDesign, TheLettersAreTopazs) {
  EXPECT_EQ(DesignPicture('A'), (std::vector<std::string>{
                                    "...##...",
                                    "..####..",
                                    "..####..",
                                    ".##..##.",
                                    ".######.",
                                    "##....##",
                                    "##....##",
                                    "........",
                                }));
  // The descender of g takes the eighth row.
  EXPECT_EQ(DesignPicture('g'), (std::vector<std::string>{
                                    "........",
                                    "........",
                                    "..###.##",
                                    ".##..##.",
                                    ".##..##.",
                                    "..####..",
                                    "##...##.",
                                    ".#####..",
                                }));
  EXPECT_EQ(DesignPicture(0xE9), (std::vector<std::string>{
                                     // é
                                     "....##..",
                                     "...#....",
                                     "..####..",
                                     ".##..##.",
                                     ".######.",
                                     ".##.....",
                                     "..####..",
                                     "........",
                                 }));
}

// The rendering sampled again, at sixteen pixels a grid column instead of the generator's eight:
// every glyph must come out the same.
TEST(AmigaDesign, EveryGlyphIsTheRenderingSampledAtItsGridCentres) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, ZENTIL_FONT_AMIGA_PATH, 0, &face), 0);
  const long columnUnits = 64;  // 512 units wide, 1,024 high: 64 x 128 a grid cell
  ASSERT_EQ(face->units_per_EM, 1024);
  const long ppem = 1024 * 16 / columnUnits;
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(ppem), static_cast<FT_UInt>(ppem)), 0);
  const long ascender = long{face->ascender} * ppem / 1024;
  for (int code = 0; code < 256; ++code) {
    std::array<uint8_t, 8> sampled{};
    const bool drawn = (code >= 0x20 && code < 0x7F) || code > 0xA0;
    if (drawn) {
      ASSERT_EQ(
          FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0)
          << code;
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          const long x = column * 16 + 8 - face->glyph->bitmap_left;
          const long y = row * 32 + 16 - ascender + face->glyph->bitmap_top;
          const bool inside = x >= 0 && y >= 0 && x < long{bitmap.width} && y < long{bitmap.rows};
          if (inside && bitmap.buffer[y * bitmap.pitch + x] > 127)
            sampled[static_cast<size_t>(row)] |= static_cast<uint8_t>(0x80 >> column);
        }
      }
    }
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(kAmigaDesign[static_cast<size_t>(code * 8 + row)],
                sampled[static_cast<size_t>(row)])
          << "code " << Hex(static_cast<unsigned>(code)) << ", row " << row;
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(AmigaDesign, ControlCodesAndTheNoBreakSpaceAreBlank) {
  for (int code : {0x00, 0x01, 0x0D, 0x1A, 0x1B, 0x1F, 0x20, 0x7F, 0x80, 0x9B, 0x9F, 0xA0}) {
    for (int row = 0; row < 8; ++row)
      EXPECT_EQ(kAmigaDesign[static_cast<size_t>(code * 8 + row)], 0) << Hex(code);
  }
}

TEST(AmigaDesign, EachRowFillsTwoLinesOfSixteenOneOfEightAndFourteenSqueezeTheFirstAndLast) {
  const FontDesign amiga{FontDesignKind::kAmiga, 0};
  const std::vector<uint8_t> sixteen = ViewerGlyphs(amiga, 16);
  const std::vector<uint8_t> fourteen = ViewerGlyphs(amiga, 14);
  const std::vector<uint8_t> eight = ViewerGlyphs(amiga, 8);
  const std::array<uint8_t, 14> rowOfLine14 = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7};
  for (int code = 0; code < 256; ++code) {
    const uint8_t* design = &kAmigaDesign[static_cast<size_t>(code * 8)];
    for (int line = 0; line < 16; ++line)
      EXPECT_EQ(sixteen[static_cast<size_t>(code * 16 + line)], design[line / 2]) << code;
    for (int line = 0; line < 14; ++line) {
      EXPECT_EQ(fourteen[static_cast<size_t>(code * 14 + line)],
                design[rowOfLine14[static_cast<size_t>(line)]])
          << code;
    }
    for (int line = 0; line < 8; ++line)
      EXPECT_EQ(eight[static_cast<size_t>(code * 8 + line)], design[line]) << code;
  }
}

TEST(FontDesigns, TheViewerDesignAndUnknownHeightsLeaveTheFontAlone) {
  EXPECT_EQ(ViewerGlyphs({}, 16), std::vector<uint8_t>(ViewerFont.begin(), ViewerFont.end()));
  EXPECT_EQ(ViewerGlyphs({}, 14),
            std::vector<uint8_t>(machine::kRomFont8x14, machine::kRomFont8x14 + 256 * 14));
  EXPECT_EQ(ViewerGlyphs({}, 8),
            std::vector<uint8_t>(machine::kRomFont8x8, machine::kRomFont8x8 + 256 * 8));
  // A height no text mode has gets no code page glyphs, and a code page index past the table
  // changes nothing.
  std::vector<uint8_t> glyphs(256 * 12, 0x5A);
  DrawDesign(CodePage("866"), 12, glyphs);
  EXPECT_EQ(glyphs, std::vector<uint8_t>(256 * 12, 0x5A));
  std::vector<uint8_t> font(ViewerFont.begin(), ViewerFont.end());
  DrawDesign({FontDesignKind::kCodePage, 200}, 16, font);
  EXPECT_EQ(font, std::vector<uint8_t>(ViewerFont.begin(), ViewerFont.end()));
  // A buffer too short for 256 glyphs is left as it is.
  std::vector<uint8_t> shortBuffer(100, 1);
  DrawDesign({FontDesignKind::kAmiga, 0}, 16, shortBuffer);
  EXPECT_EQ(shortBuffer, std::vector<uint8_t>(100, 1));
}

}  // namespace
}  // namespace zentil
