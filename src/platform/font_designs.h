// The glyph designs a SAUCE record's font name can choose: the viewer's own font, an IBM code
// page drawn in the IBM VGA and EGA designs, or the Amiga ROM font.
//
// A design is drawn over a font the caller holds, of 256 glyphs in one of the text modes' cell
// heights (16, 14 or 8 lines), so that the text mode keeps deciding the size: a code page
// replaces only the bytes whose characters differ from code page 437's, and those drawn over the
// viewer font keep its own glyphs everywhere else; the Amiga design replaces every byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zentil {

enum class FontDesignKind : uint8_t {
  kViewer,    // the font as it is
  kCodePage,  // an IBM code page other than 437
  kAmiga,     // the Amiga ROM font (Topaz)
};

struct FontDesign {
  FontDesignKind kind = FontDesignKind::kViewer;
  uint8_t codePage = 0;  // kCodePage: the index of the code page
  friend bool operator==(const FontDesign&, const FontDesign&) = default;
};

// The index of the code page whose name the SAUCE font names write as `name` ("866", "KAM",
// exactly so), or absent for a code page that has no design here.
std::optional<uint8_t> FindCodePageDesign(std::string_view name);

// The name of code page `index`, or "" for an index past the last one.
std::string_view CodePageDesignName(uint8_t index);

// The Amiga design's row that line `line` of a cell of `cellHeight` lines shows. The Amiga's
// pixels are twice as tall as wide, so in the 16-line cell each of the 8 rows fills two lines
// and in the 8-line cell one. The 14-line cell shows the first and the last row (the top of the
// capitals and the descenders) on one line each and the six between them on two.
uint8_t AmigaDesignRow(uint8_t line, uint8_t cellHeight);

// Draws `design` over `glyphs`, 256 glyphs of `cellHeight` lines each. A cell height other than
// 16, 14 or 8 has no code page glyphs, and the font stays as it is for those designs.
void DrawDesign(FontDesign design, uint8_t cellHeight, std::span<uint8_t> glyphs);

}  // namespace zentil
