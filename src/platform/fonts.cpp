#include "platform/fonts.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "machine/cpu.h"
#include "machine/fonts/rom_fonts.h"
#include "platform/pc.h"

namespace zentil {

namespace {

constexpr size_t kGlyphRows = 16;
constexpr uint8_t kGlyphBytes = 16;

// A picture laid over the glyphs of `codes`, left to right: one string a scan line, eight
// characters a cell with `gap` spacer columns between cells, '#' for a foreground pixel and '.'
// for a background one.
struct GlyphPicture {
  std::array<uint8_t, 9> codes{};
  size_t cells = 1;
  size_t gap = 0;
  std::array<std::string_view, kGlyphRows> rows{};
};

// The file list's pictograms, left cell first, and the wordmark.
constexpr GlyphPicture kBrowserPictures[] = {
    {{192, 193},
     2,
     0,
     {
         // A folder.
         "................",
         "................",
         "................",
         "..####..........",
         ".#....#########.",
         ".#............#.",
         ".##############.",
         ".#............#.",
         ".#............#.",
         ".#............#.",
         ".#............#.",
         ".#............#.",
         ".#............#.",
         ".##############.",
         "................",
         "................",
     }},
    {{194, 195},
     2,
     0,
     {
         // A folder with a return arrow: the root and parent directory entries.
         "................",
         "................",
         "................",
         "..####..........",
         ".#....#########.",
         ".#............#.",
         ".##############.",
         ".#....#.......#.",
         ".#...##.......#.",
         ".#..########..#.",
         ".#...##....#..#.",
         ".#....#....#..#.",
         ".#.........#..#.",
         ".##############.",
         "................",
         "................",
     }},
    {{196},
     1,
     0,
     {
         // A plain page: other files. The list shows it with code 32, which stays blank, as the
         // right half of the pair.
         "........",
         ".####...",
         ".#..##..",
         ".#..#.#.",
         ".#..####",
         ".#.....#",
         ".#.....#",
         ".#.....#",
         ".#.....#",
         ".#.....#",
         ".#.....#",
         ".#.....#",
         ".#.....#",
         ".#.....#",
         ".#######",
         "........",
     }},
    {{197, 198},
     2,
     0,
     {
         // A framed picture, a landscape with the sun: picture files.
         "................",
         "................",
         ".##############.",
         ".##############.",
         ".##..........##.",
         ".##.......##.##.",
         ".##.......##.##.",
         ".##..........##.",
         ".##...#......##.",
         ".##..###..#..##.",
         ".##.#####.#####.",
         ".##############.",
         ".##############.",
         ".##############.",
         "................",
         "................",
     }},
    {{199, 200},
     2,
     0,
     {
         // A disk drive, front view: slot, latch and the busy light.
         "................",
         "................",
         "................",
         "................",
         ".##############.",
         ".#............#.",
         ".#............#.",
         ".#.##########.#.",
         ".#......##....#.",
         ".#......##....#.",
         ".#............#.",
         ".#.##.........#.",
         ".##############.",
         "................",
         "................",
         "................",
     }},
    {{201, 202},
     2,
     0,
     {
         // A page with a smiling face on it: art files.
         "................",
         ".#######........",
         ".#.....##.......",
         ".#.....#.#......",
         ".#.....#..#.....",
         ".#.....#...#....",
         ".#.....#####....",
         ".#.........#....",
         ".#..#...#..#....",
         ".#..#...#..#....",
         ".#.........#....",
         ".#.#.....#.#....",
         ".#..#####..#....",
         ".#.........#....",
         ".###########....",
         "................",
     }},
    {{224, 225, 226, 227, 228, 229, 230, 231, 232},
     9,
     0,
     {
         // The program's wordmark. No screen draws it; it travels with the font.
         "........................................................................",
         ".....##########..#########..####....###..##########.......###...........",
         ".....##########..#########..#####...###..##########..###..###...........",
         "............###..###........#####...###.....####.....###..###...........",
         "...........###...###........######..###.....####..........###...........",
         "..........###....###........######..###.....####.....###..###...........",
         ".........###.....#######....###.###.###.....####.....###..###...........",
         "........###......#######....###.###.###.....####.....###..###...........",
         ".......###.......###........###..######.....####.....###..###...........",
         "......###........###........###..######.....####.....###..###...........",
         ".....###.........###........###...#####.....####.....###..###...........",
         ".....##########..#########..###...#####.....####.....###..#########.....",
         ".....##########..#########..###....####.....####.....###..#########.....",
         "........................................................................",
         ".....##############################################################.....",
         "........................................................................",
     }},
};

// Glyphs of the ROM font redrawn so that their strokes run out to the cell edges: in text art
// a row of dashes becomes one line, a column of bars one rule, slashes one diagonal, and the
// horizontal strokes sit on scan line 7 like those of the box-drawing characters.
constexpr GlyphPicture kViewerGlyphs[] = {
    {{22, 24, 25, 27, 28, 34, 37},
     7,
     1,
     {
         // 22       24       25       27       28       34       37
         "........ ...##... ...##... ........ ##...... .##..##. .......#",
         "........ ..####.. ...##... ........ ##...... .##..##. ......##",
         "........ .######. ...##... ........ ##...... .##..##. ......##",
         "........ ...##... ...##... ........ ##...... ..#..#.. ##...##.",
         "........ ...##... ...##... ........ ##...... ........ ##...##.",
         "........ ...##... ...##... ..##.... ##...... ........ ##..##..",
         "........ ...##... ...##... .##..... ##...... ........ ....##..",
         "........ ...##... ...##... ######## ##...... ........ ...##...",
         "######## ...##... ...##... .##..... ##...... ........ ...##...",
         "######## ...##... ...##... ..##.... ######## ........ ..##....",
         "######## ...##... ...##... ........ ........ ........ ..##..##",
         "######## ...##... ...##... ........ ........ ........ .##...##",
         "........ ...##... ...##... ........ ........ ........ .##...##",
         "........ ...##... .######. ........ ........ ........ ##......",
         "........ ...##... ..####.. ........ ........ ........ ##......",
         "........ ...##... ...##... ........ ........ ........ #.......",
     }},
    {{39, 40, 41, 43, 45, 47, 48},
     7,
     1,
     {
         // 39       40       41       43       45       47       48
         "..##.... ....##.. ..##.... ...##... ........ .......# ..####..",
         "..##.... ....##.. ..##.... ...##... ........ ......## .##..##.",
         "..##.... ...##... ...##... ...##... ........ ......## ##....##",
         ".##..... ...##... ...##... ...##... ........ .....##. ##....##",
         "........ ..##.... ....##.. ...##... ........ .....##. ##....##",
         "........ ..##.... ....##.. ...##... ........ ....##.. ##....##",
         "........ ..##.... ....##.. ...##... ........ ....##.. ##....##",
         "........ ..##.... ....##.. ######## ######## ...##... ##....##",
         "........ ..##.... ....##.. ...##... ........ ...##... ##....##",
         "........ ..##.... ....##.. ...##... ........ ..##.... ##....##",
         "........ ..##.... ....##.. ...##... ........ ..##.... ##....##",
         "........ ..##.... ....##.. ...##... ........ .##..... ##....##",
         "........ ...##... ...##... ...##... ........ .##..... ##....##",
         "........ ...##... ...##... ...##... ........ ##...... ##....##",
         "........ ....##.. ..##.... ...##... ........ ##...... .##..##.",
         "........ ....##.. ..##.... ...##... ........ #....... ..####..",
     }},
    {{60, 62, 78, 92, 93, 95, 110},
     7,
     1,
     {
         // 60       62       78       92       93       95       110
         ".......# #....... ##....## #....... ..####.. ........ ........",
         "......## ##...... ##....## ##...... ....##.. ........ ........",
         ".....##. .##..... ##....## ##...... ....##.. ........ ........",
         "....##.. ..##.... ###...## .##..... ....##.. ........ ........",
         "...##... ...##... ###...## .##..... ....##.. ........ ........",
         "..##.... ....##.. ####..## ..##.... ....##.. ........ ##.###..",
         ".##..... .....##. ####..## ..##.... ....##.. ........ .##..##.",
         "##...... ......## ##.##.## ...##... ....##.. ........ .##..##.",
         "##...... ......## ##.##.## ...##... ....##.. ........ .##..##.",
         ".##..... .....##. ##..#### ....##.. ....##.. ........ .##..##.",
         "..##.... ....##.. ##..#### ....##.. ....##.. ........ .##..##.",
         "...##... ...##... ##...### .....##. ....##.. ........ .##..##.",
         "....##.. ..##.... ##...### .....##. ....##.. ........ .##..##.",
         ".....##. .##..... ##....## ......## ....##.. ........ .##..##.",
         "......## ##...... ##....## ......## ....##.. ........ .##..##.",
         ".......# #....... ##....## .......# ..####.. ######## .##..##.",
     }},
    {{124, 126, 164, 165, 169, 170, 252},
     7,
     1,
     {
         // 124      126      164      165      169      170      252
         "...##... ........ ........ .###.... ........ ........ ##.###..",
         "...##... ........ .###.... ##.##..# ........ ........ .##..##.",
         "...##... .###.... ##.##..# ....###. ........ ........ .##..##.",
         "...##... ##.##..# ....###. ........ ........ ........ .##..##.",
         "...##... ....###. ........ ##....## ........ ........ .##..##.",
         "...##... ........ ##.###.. ###...## ........ ........ .##..##.",
         "...##... ........ .##..##. ###...## ........ ........ ........",
         "...##... ........ .##..##. ####..## ######## ######## ........",
         "...##... ........ .##..##. ####..## ##...... ......## ........",
         "...##... ........ .##..##. ##.##.## ##...... ......## ........",
         "...##... ........ .##..##. ##.##.## ##...... ......## ........",
         "...##... ........ .##..##. ##..#### ##...... ......## ........",
         "...##... ........ .##..##. ##..#### ##...... ......## ........",
         "...##... ........ .##..##. ##...### ##...... ......## ........",
         "...##... ........ .##..##. ##...### ##...... ......## ........",
         "...##... ........ .##..##. ##....## ##...... ......## ........",
     }},
};

// Every scan line of a picture has eight columns a cell and the spacers between them, each
// column '#' or '.', and every spacer is a blank.
constexpr bool WellDrawn(const GlyphPicture& picture) {
  if (picture.cells < 1 || picture.cells > picture.codes.size())
    return false;
  const size_t width = 8 * picture.cells + picture.gap * (picture.cells - 1);
  for (std::string_view row : picture.rows) {
    if (row.size() != width)
      return false;
    for (size_t x = 0; x < width; ++x) {
      const bool spacer = x % (8 + picture.gap) >= 8;
      if (spacer ? row[x] != ' ' : row[x] != '#' && row[x] != '.')
        return false;
    }
  }
  return true;
}

template <size_t N>
constexpr bool AllWellDrawn(const GlyphPicture (&pictures)[N]) {
  for (const GlyphPicture& picture : pictures) {
    if (!WellDrawn(picture))
      return false;
  }
  return true;
}
static_assert(AllWellDrawn(kBrowserPictures), "a browser picture is drawn off its grid");
static_assert(AllWellDrawn(kViewerGlyphs), "a viewer glyph is drawn off its grid");

template <size_t N>
Font BuildFont(const GlyphPicture (&pictures)[N]) {
  Font font{};
  for (size_t i = 0; i < font.size(); ++i)
    font[i] = machine::kRomFont8x16[i];
  for (const GlyphPicture& picture : pictures) {
    for (size_t cell = 0; cell < picture.cells; ++cell) {
      const size_t glyph = size_t{picture.codes[cell]} * kGlyphBytes;
      const size_t left = cell * (8 + picture.gap);
      for (size_t y = 0; y < kGlyphRows; ++y) {
        uint8_t line = 0;
        for (size_t x = 0; x < 8; ++x) {
          if (picture.rows[y][left + x] == '#')
            line = static_cast<uint8_t>(line | (0x80 >> x));
        }
        font[glyph + y] = line;
      }
    }
  }
  return font;
}

}  // namespace

// The ROM font is constant-initialised data, so it is complete before these are built.
const Font BrowserFont = BuildFont(kBrowserPictures);
const Font ViewerFont = BuildFont(kViewerGlyphs);

namespace {

// The ROM font a text mode of `cellHeight` lines comes up with: 8 x 8 up to 8 lines, 8 x 14 up to
// 14, else 8 x 16; each glyph cut or padded to the height.
std::vector<uint8_t> RomFontOf(uint8_t cellHeight) {
  const uint8_t* rom = cellHeight <= 8    ? machine::kRomFont8x8
                       : cellHeight <= 14 ? machine::kRomFont8x14
                                          : machine::kRomFont8x16;
  const size_t romHeight = cellHeight <= 8 ? 8 : cellHeight <= 14 ? 14 : 16;
  std::vector<uint8_t> glyphs(size_t{256} * cellHeight, 0);
  for (size_t code = 0; code < 256; ++code) {
    for (size_t line = 0; line < std::min<size_t>(cellHeight, romHeight); ++line)
      glyphs[code * cellHeight + line] = rom[code * romHeight + line];
  }
  return glyphs;
}

}  // namespace

std::vector<uint8_t> ViewerGlyphs(FontDesign design, uint8_t cellHeight) {
  std::vector<uint8_t> glyphs = cellHeight == kGlyphBytes
                                    ? std::vector<uint8_t>(ViewerFont.begin(), ViewerFont.end())
                                    : RomFontOf(cellHeight);
  DrawDesign(design, cellHeight, glyphs);
  return glyphs;
}

std::vector<uint8_t> RomGlyphs(FontDesign design, uint8_t cellHeight) {
  std::vector<uint8_t> glyphs = RomFontOf(cellHeight);
  DrawDesign(design, cellHeight, glyphs);
  return glyphs;
}

void LoadUserGlyphs(const uint8_t* glyphs, uint8_t height) {
  machine::Regs regs;
  regs.ax = 0x1100;                    // load user font, keep the mode
  regs.bx = machine::Word(height, 0);  // BH bytes per glyph, BL font block
  regs.cx = 256;
  regs.dx = 0;
  regs.esPtr = const_cast<uint8_t*>(glyphs);
  Pc().Int(0x10, regs);
}

void LoadUserFont(const uint8_t* font) {
  machine::Regs regs;
  regs.ax = 0x1100;                         // load user font, keep the mode
  regs.bx = machine::Word(kGlyphBytes, 0);  // BH bytes per glyph, BL font block
  regs.cx = 256;                            // glyphs
  regs.dx = 0;                              // first code
  // ES:BP. The service only reads the table.
  regs.esPtr = const_cast<uint8_t*>(font);
  Pc().Int(0x10, regs);
}

void LoadFontWithHeight(const uint8_t* glyphs, uint8_t height, uint8_t block, uint16_t count) {
  machine::Regs regs;
  regs.ax = 0x1110;  // load user font, recompute rows
  regs.bx = machine::Word(height, static_cast<uint8_t>(block & 7));  // BH bytes a glyph, BL block
  regs.cx = count;
  regs.dx = 0;
  regs.esPtr = const_cast<uint8_t*>(glyphs);
  Pc().Int(0x10, regs);
}

void SelectCharacterMaps(uint8_t bit3Clear, uint8_t bit3Set) {
  // BL as the sequencer's Character Map Select register holds it: bits 1-0 and 4 the block for
  // attribute bit 3 clear, bits 3-2 and 5 the block for bit 3 set.
  const auto clear = static_cast<uint8_t>((bit3Clear & 3) | (bit3Clear & 4) << 2);
  const auto set = static_cast<uint8_t>((bit3Set & 3) << 2 | (bit3Set & 4) << 3);
  machine::Regs regs;
  regs.ax = 0x1103;
  regs.bx = machine::Word(0, static_cast<uint8_t>(clear | set));
  Pc().Int(0x10, regs);
}

}  // namespace zentil
