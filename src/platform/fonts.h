// The program's two 8x16 text fonts and the one operation that loads a font into the VGA's
// character generator.
//
// Both fonts are 256 glyphs in code order, 16 bytes a glyph, one byte a scan line from the top,
// bit 7 the leftmost pixel. Both start from the VGA ROM's 8x16 code page 437 font; they differ
// from each other only in the glyphs listed with each one below.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/font_designs.h"

namespace zentil {

using Font = std::array<uint8_t, 4096>;

// The browser's font: the ROM shapes, except codes 192-202, six two-cell pictograms for the file
// list (192/193 a folder, 194/195 a folder with a return arrow, 197/198 a framed picture,
// 199/200 a drive, 201/202 a decorated page, 196 with the blank 32 a plain page), and codes
// 224-232, a wordmark nine cells wide.
extern const Font BrowserFont;

// The viewer's font: the ROM shapes, except 28 glyphs redrawn so that their strokes reach the
// cell edges and join the neighbouring cells, as text art expects of them.
extern const Font ViewerFont;

// Loads `font` (4,096 bytes) as 256 glyphs of 16 scan lines into character generator block 0,
// through the BIOS video service "load user font" (INT 10h AX = 1100h), which leaves the mode and
// the screen contents alone. A BIOS mode set brings back the ROM font.
void LoadUserFont(const uint8_t* font);

// 256 glyphs of `design` in cells of `cellHeight` lines, drawn over the font that the viewer's text
// modes of that height show: the viewer font at 16 lines, the BIOS ROM fonts at 14 and 8 (and at
// any other height the ROM font of the next one up, cut to it).
std::vector<uint8_t> ViewerGlyphs(FontDesign design, uint8_t cellHeight);

// The same drawn over the BIOS ROM font of that height, as a mode set leaves it.
std::vector<uint8_t> RomGlyphs(FontDesign design, uint8_t cellHeight);

// Loads 256 glyphs of `height` scan lines (one byte a line) into character generator block 0,
// through the BIOS video service "load user font" (INT 10h AX = 1100h): the mode, the cell height
// and the screen contents stay, only the glyph shapes change.
void LoadUserGlyphs(const uint8_t* glyphs, uint8_t height);

// Loads `count` glyphs of `height` scan lines (1..32, one byte a line, `height` bytes a glyph)
// for codes 0 .. count − 1 into character generator block `block` (0..7), through the BIOS video
// service "load user font and recompute" (INT 10h AX = 1110h): in a text mode the cell height
// becomes `height` and the rows as many whole cells as the scan lines hold (400 lines: 16 give
// 25 rows, 8 give 50).
void LoadFontWithHeight(const uint8_t* glyphs, uint8_t height, uint8_t block, uint16_t count);

// The character map select (INT 10h AX = 1103h): cells whose attribute bit 3 is clear take their
// glyphs from block `bit3Clear`, cells with it set from block `bit3Set` (each 0..7). Equal blocks
// give the ordinary 256-character screen.
void SelectCharacterMaps(uint8_t bit3Clear, uint8_t bit3Set);

}  // namespace zentil
