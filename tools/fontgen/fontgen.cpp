// Rasterises the VGA ROM's three code page 437 character sets from TrueType renderings of the IBM
// PC ROM fonts and writes them as C++ arrays (the definitions of machine/fonts/rom_fonts.h).
//
//   fontgen OUTPUT.cpp VGA8x16.ttf EGA8x14.ttf BIOS8x8.ttf
//
// The TrueType fonts draw every ROM pixel as a square of the font's design grid, so at the right
// size (16 pixels per em for the 8x16 and 8x14 fonts, 8 for the 8x8 font) each outline edge falls
// on a pixel boundary and the monochrome rendering gives back the ROM bitmap exactly. The
// generator proves that for every glyph: an anti-aliased rendering of the same glyph must have no
// partly covered pixel, and it must agree with the monochrome one pixel for pixel. Any glyph that
// is missing, wider than its cell, outside the cell's rows or off the pixel grid stops the build.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/cp437.h"

namespace {

constexpr int kCellWidth = 8;

struct FontSpec {
  const char* arrayName;
  const char* path;
  int pixelsPerEm;
  int cellHeight;
};

struct Failure {
  std::string message;
};

std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

std::string Describe(const FontSpec& spec, int code) {
  return std::string(spec.path) + ": code " + std::to_string(code) + " (U+" +
         Hex(static_cast<unsigned>(zentil::machine::Cp437ToUnicode(static_cast<uint8_t>(code))),
             4) +
         ")";
}

// A 26.6 fixed-point FreeType length in pixels, as text ("11" or "10 43/64").
std::string Pixels(FT_Pos value) {
  const std::string whole = std::to_string(value / 64);
  return value % 64 == 0 ? whole : whole + " " + std::to_string(std::abs(value % 64)) + "/64";
}

// One cell as pixels, row-major, 1 where ink is.
using Cell = std::vector<uint8_t>;

// Copies a rendered bitmap into a cell. The cell's top row is the font's ascender line, so glyphs
// keep their vertical position relative to each other (a hyphen stays in the middle, an
// underscore at the bottom). `coverage` turns the bitmap's own pixel format into 0 or 1, or -1 for
// a partly covered pixel.
template <typename Coverage>
Cell PlaceOnGrid(const FontSpec& spec, int code, const FT_GlyphSlot slot, int ascenderPixels,
                 Coverage coverage) {
  const FT_Bitmap& bitmap = slot->bitmap;
  const int left = slot->bitmap_left;
  const int top = ascenderPixels - slot->bitmap_top;
  const int width = static_cast<int>(bitmap.width);
  const int rows = static_cast<int>(bitmap.rows);
  Cell cell(static_cast<size_t>(kCellWidth * spec.cellHeight), 0);
  if (width == 0 || rows == 0)
    return cell;
  if (left < 0 || left + width > kCellWidth || top < 0 || top + rows > spec.cellHeight) {
    throw Failure{Describe(spec, code) + " does not fit its " + std::to_string(kCellWidth) + "x" +
                  std::to_string(spec.cellHeight) + " cell (bitmap " + std::to_string(width) + "x" +
                  std::to_string(rows) + " at column " + std::to_string(left) + ", row " +
                  std::to_string(top) + ")"};
  }
  for (int y = 0; y < rows; ++y) {
    const uint8_t* line = bitmap.buffer + y * bitmap.pitch;
    for (int x = 0; x < width; ++x) {
      const int value = coverage(line, x);
      if (value < 0) {
        throw Failure{Describe(spec, code) +
                      " is off the pixel grid (partly covered pixel at column " +
                      std::to_string(left + x) + ", row " + std::to_string(top + y) + ")"};
      }
      cell[static_cast<size_t>((top + y) * kCellWidth + left + x)] = static_cast<uint8_t>(value);
    }
  }
  return cell;
}

std::vector<uint8_t> RasteriseFont(FT_Library library, const FontSpec& spec) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, spec.path, 0, &face) != 0) {
    throw Failure{std::string(spec.path) +
                  ": cannot open the font (install the fonts-pc and fonts-pc-extra packages, or "
                  "point the ZENTIL_FONT_* cache variables at the fonts)"};
  }
  struct FaceCloser {
    FT_Face face;
    ~FaceCloser() { FT_Done_Face(face); }
  } closer{face};

  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(spec.pixelsPerEm)) != 0) {
    throw Failure{std::string(spec.path) + ": cannot be set to " +
                  std::to_string(spec.pixelsPerEm) + " pixels per em"};
  }
  // The size metrics are in 26.6 fixed point; the cell is exactly the ascender plus descender.
  const FT_Size_Metrics& metrics = face->size->metrics;
  if (metrics.ascender % 64 != 0 || metrics.descender % 64 != 0 ||
      (metrics.ascender - metrics.descender) / 64 != spec.cellHeight) {
    throw Failure{std::string(spec.path) + ": at " + std::to_string(spec.pixelsPerEm) +
                  " pixels per em the line is not " + std::to_string(spec.cellHeight) +
                  " whole pixels high (ascender " + Pixels(metrics.ascender) + ", descender " +
                  Pixels(metrics.descender) + ")"};
  }
  const int ascenderPixels = static_cast<int>(metrics.ascender / 64);

  std::vector<uint8_t> glyphs;
  glyphs.reserve(static_cast<size_t>(256 * spec.cellHeight));
  for (int code = 0; code < 256; ++code) {
    const char32_t unicode = zentil::machine::Cp437ToUnicode(static_cast<uint8_t>(code));
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(unicode));
    if (index == 0)
      throw Failure{Describe(spec, code) + " has no glyph in the font"};

    // Unhinted, so the outline is the design grid scaled and nothing else.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
      throw Failure{Describe(spec, code) + " cannot be loaded"};
    }
    if (face->glyph->advance.x != kCellWidth * 64) {
      throw Failure{Describe(spec, code) + " advances " + Pixels(face->glyph->advance.x) +
                    " pixels, not " + std::to_string(kCellWidth)};
    }

    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      throw Failure{Describe(spec, code) + " cannot be rendered"};
    }
    const Cell grey =
        PlaceOnGrid(spec, code, face->glyph, ascenderPixels, [](const uint8_t* line, int x) {
          return line[x] == 0 ? 0 : line[x] == 255 ? 1 : -1;
        });

    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) !=
            0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
      throw Failure{Describe(spec, code) + " cannot be rendered in monochrome"};
    }
    const Cell mono =
        PlaceOnGrid(spec, code, face->glyph, ascenderPixels,
                    [](const uint8_t* line, int x) { return (line[x / 8] >> (7 - x % 8)) & 1; });
    if (mono != grey) {
      throw Failure{Describe(spec, code) +
                    " renders differently in monochrome and anti-aliased, so it is not on the "
                    "pixel grid"};
    }

    for (int y = 0; y < spec.cellHeight; ++y) {
      uint8_t row = 0;
      for (int x = 0; x < kCellWidth; ++x) {
        row =
            static_cast<uint8_t>(row | (mono[static_cast<size_t>(y * kCellWidth + x)] << (7 - x)));
      }
      glyphs.push_back(row);
    }
  }

  // The ROM leaves these codes blank: NUL, the space and the no-break space at 255.
  for (int code : {0, 32, 255}) {
    for (int y = 0; y < spec.cellHeight; ++y) {
      if (glyphs[static_cast<size_t>(code * spec.cellHeight + y)] != 0) {
        throw Failure{Describe(spec, code) + " is not blank"};
      }
    }
  }
  return glyphs;
}

void WriteArray(std::ostream& out, const FontSpec& spec, const std::vector<uint8_t>& glyphs) {
  out << "\n// " << spec.path << " at " << spec.pixelsPerEm << " pixels per em.\n";
  out << "const uint8_t " << spec.arrayName << "[256 * " << spec.cellHeight << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "   ";
    for (int y = 0; y < spec.cellHeight; ++y) {
      out << " 0x" << Hex(glyphs[static_cast<size_t>(code * spec.cellHeight + y)], 2) << ",";
    }
    out << "  // " << Hex(static_cast<unsigned>(code), 2) << "h '"
        << zentil::machine::Cp437ToUtf8(static_cast<uint8_t>(code)) << "'\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp VGA8x16.ttf EGA8x14.ttf BIOS8x8.ttf\n", argv[0]);
    return 2;
  }
  const std::array<FontSpec, 3> specs = {{
      {"kRomFont8x8", argv[4], 8, 8},
      {"kRomFont8x14", argv[3], 16, 14},
      {"kRomFont8x16", argv[2], 16, 16},
  }};

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "fontgen: FreeType cannot start\n");
    return 1;
  }
  std::ostringstream out;
  int status = 0;
  try {
    out << "// Generated by tools/fontgen from the TrueType renderings of the IBM PC ROM fonts\n"
           "// (The Ultimate Oldschool PC Font Pack by VileR, CC BY-SA 4.0). Do not edit.\n\n"
           "#include \"machine/fonts/rom_fonts.h\"\n\n"
           "namespace zentil::machine {\n";
    for (const FontSpec& spec : specs)
      WriteArray(out, spec, RasteriseFont(library, spec));
    out << "\n}  // namespace zentil::machine\n";
  } catch (const Failure& failure) {
    std::fprintf(stderr, "fontgen: error: %s\n", failure.message.c_str());
    status = 1;
  }
  FT_Done_FreeType(library);
  if (status != 0)
    return status;

  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::fprintf(stderr, "fontgen: error: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
