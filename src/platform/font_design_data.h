// The glyph data of the fonts a SAUCE record can name, made at build time by tools/fontgen from
// the Debian font packages (see platform/font_designs.h for what they are and how they are used).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zentil {

// One code page's design: the bytes whose characters differ from code page 437's, drawn in the
// three ROM sizes. Every other byte keeps the glyph of the font it is drawn over.
struct CodePageGlyphs {
  const char* name;  // as the SAUCE font names write it: "866", "KAM"
  // Bit (code % 8) of byte code / 8 is set where `code` has a glyph of its own here.
  std::array<uint8_t, 32> ownGlyphs;
  // The own glyphs in code order, one byte a scan line, bit 7 the leftmost pixel.
  const uint8_t* rows16;
  const uint8_t* rows14;
  const uint8_t* rows8;
};

inline constexpr size_t kCodePageDesignCount = 21;
extern const std::array<CodePageGlyphs, kCodePageDesignCount> kCodePageGlyphs;

// The Amiga ROM font's 8 x 8 design: 256 glyphs of 8 rows, ISO 8859-1, the control codes blank.
extern const std::array<uint8_t, 256 * 8> kAmigaDesign;

}  // namespace zentil
