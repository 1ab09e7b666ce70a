// Makes the character sets of the emulated VGA and of the fonts a SAUCE record can name, from
// TrueType renderings, and writes them as C++ arrays.
//
//   fontgen OUTPUT.cpp VGA8x16.ttf EGA8x14.ttf BIOS8x8.ttf
//       the VGA ROM's three code page 437 fonts (the definitions of machine/fonts/rom_fonts.h)
//   fontgen --sauce OUTPUT.cpp VGA8x16.ttf EGA8x14.ttf BIOS8x8.ttf Amiga.ttf
//       the code page designs and the Amiga design (the definitions of
//       platform/font_design_data.h)
//
// The IBM renderings draw every ROM pixel as a square of the font's design grid, so at the right
// size (16 pixels per em for the 8x16 and 8x14 fonts, 8 for the 8x8 font) each outline edge falls
// on a pixel boundary and the monochrome rendering gives back the ROM bitmap exactly. The
// generator proves that for every glyph: an anti-aliased rendering of the same glyph must have no
// partly covered pixel, and it must agree with the monochrome one pixel for pixel. Any glyph that
// is missing, wider than its cell, outside the cell's rows or off the pixel grid stops the build.
//
// A code page design is code page 437's ROM font with every byte that stands for another
// character drawn as that character, from the same renderings. The Amiga rendering draws each
// pixel of the 8 x 8 ROM font as a rounded dot on an 8 x 8 grid; the generator samples each grid
// cell at its centre and stops the build where a centre is not clearly inside or outside a dot.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "code_pages.h"
#include "drawn_glyphs.h"
#include "machine/cp437.h"

namespace {

using zentil::fontgen::CodePage;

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

std::string Describe(const char* path, int code, char32_t unicode) {
  return std::string(path) + ": code " + std::to_string(code) + " (U+" +
         Hex(static_cast<unsigned>(unicode), 4) + ")";
}

// A 26.6 fixed-point FreeType length in pixels, as text ("11" or "10 43/64").
std::string Pixels(FT_Pos value) {
  const std::string whole = std::to_string(value / 64);
  return value % 64 == 0 ? whole : whole + " " + std::to_string(std::abs(value % 64)) + "/64";
}

// One cell as pixels, row-major, 1 where ink is.
using Cell = std::vector<uint8_t>;

// A face opened for the length of one font's work.
class Face {
 public:
  Face(FT_Library library, const char* path, const char* package) {
    if (FT_New_Face(library, path, 0, &face_) != 0) {
      throw Failure{std::string(path) + ": cannot open the font (install the " + package +
                    " package, or point the ZENTIL_FONT_* cache variables at the fonts)"};
    }
  }
  ~Face() { FT_Done_Face(face_); }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Face face_ = nullptr;
};

// The IBM renderings, whose pixels are squares of the design grid.
class GridFont {
 public:
  GridFont(FT_Library library, const FontSpec& spec)
      : spec_(spec), face_(library, spec.path, "fonts-pc and fonts-pc-extra") {
    if (FT_Set_Pixel_Sizes(face_.get(), 0, static_cast<FT_UInt>(spec.pixelsPerEm)) != 0) {
      throw Failure{std::string(spec.path) + ": cannot be set to " +
                    std::to_string(spec.pixelsPerEm) + " pixels per em"};
    }
    // The size metrics are in 26.6 fixed point; the cell is exactly the ascender plus descender.
    const FT_Size_Metrics& metrics = face_.get()->size->metrics;
    if (metrics.ascender % 64 != 0 || metrics.descender % 64 != 0 ||
        (metrics.ascender - metrics.descender) / 64 != spec.cellHeight) {
      throw Failure{std::string(spec.path) + ": at " + std::to_string(spec.pixelsPerEm) +
                    " pixels per em the line is not " + std::to_string(spec.cellHeight) +
                    " whole pixels high (ascender " + Pixels(metrics.ascender) + ", descender " +
                    Pixels(metrics.descender) + ")"};
    }
    ascenderPixels_ = static_cast<int>(metrics.ascender / 64);
  }

  bool Has(char32_t unicode) const {
    return FT_Get_Char_Index(face_.get(), static_cast<FT_ULong>(unicode)) != 0;
  }

  // The glyph of `unicode` as one byte a scan line, bit 7 the leftmost pixel; `code` names it in
  // messages.
  std::vector<uint8_t> Glyph(int code, char32_t unicode) const {
    FT_Face face = face_.get();
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(unicode));
    if (index == 0)
      throw Failure{Describe(spec_.path, code, unicode) + " has no glyph in the font"};

    // Unhinted, so the outline is the design grid scaled and nothing else.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
      throw Failure{Describe(spec_.path, code, unicode) + " cannot be loaded"};
    if (face->glyph->advance.x != kCellWidth * 64) {
      throw Failure{Describe(spec_.path, code, unicode) + " advances " +
                    Pixels(face->glyph->advance.x) + " pixels, not " + std::to_string(kCellWidth)};
    }
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      throw Failure{Describe(spec_.path, code, unicode) + " cannot be rendered"};
    const Cell grey = PlaceOnGrid(code, unicode, [](const uint8_t* line, int x) {
      return line[x] == 0 ? 0 : line[x] == 255 ? 1 : -1;
    });

    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) !=
            0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
      throw Failure{Describe(spec_.path, code, unicode) + " cannot be rendered in monochrome"};
    }
    const Cell mono = PlaceOnGrid(
        code, unicode, [](const uint8_t* line, int x) { return (line[x / 8] >> (7 - x % 8)) & 1; });
    if (mono != grey) {
      throw Failure{Describe(spec_.path, code, unicode) +
                    " renders differently in monochrome and anti-aliased, so it is not on the "
                    "pixel grid"};
    }

    std::vector<uint8_t> rows;
    for (int y = 0; y < spec_.cellHeight; ++y) {
      uint8_t row = 0;
      for (int x = 0; x < kCellWidth; ++x) {
        row =
            static_cast<uint8_t>(row | (mono[static_cast<size_t>(y * kCellWidth + x)] << (7 - x)));
      }
      rows.push_back(row);
    }
    return rows;
  }

  const FontSpec& spec() const { return spec_; }

 private:
  // Copies the rendered bitmap into a cell. The cell's top row is the font's ascender line, so
  // glyphs keep their vertical position relative to each other (a hyphen stays in the middle, an
  // underscore at the bottom). `coverage` turns the bitmap's own pixel format into 0 or 1, or -1
  // for a partly covered pixel.
  template <typename Coverage>
  Cell PlaceOnGrid(int code, char32_t unicode, Coverage coverage) const {
    const FT_GlyphSlot slot = face_.get()->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = slot->bitmap_left;
    const int top = ascenderPixels_ - slot->bitmap_top;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    Cell cell(static_cast<size_t>(kCellWidth * spec_.cellHeight), 0);
    if (width == 0 || rows == 0)
      return cell;
    if (left < 0 || left + width > kCellWidth || top < 0 || top + rows > spec_.cellHeight) {
      throw Failure{Describe(spec_.path, code, unicode) + " does not fit its " +
                    std::to_string(kCellWidth) + "x" + std::to_string(spec_.cellHeight) +
                    " cell (bitmap " + std::to_string(width) + "x" + std::to_string(rows) +
                    " at column " + std::to_string(left) + ", row " + std::to_string(top) + ")"};
    }
    for (int y = 0; y < rows; ++y) {
      const uint8_t* line = bitmap.buffer + y * bitmap.pitch;
      for (int x = 0; x < width; ++x) {
        const int value = coverage(line, x);
        if (value < 0) {
          throw Failure{Describe(spec_.path, code, unicode) +
                        " is off the pixel grid (partly covered pixel at column " +
                        std::to_string(left + x) + ", row " + std::to_string(top + y) + ")"};
        }
        cell[static_cast<size_t>((top + y) * kCellWidth + left + x)] = static_cast<uint8_t>(value);
      }
    }
    return cell;
  }

  FontSpec spec_;
  Face face_;
  int ascenderPixels_ = 0;
};

std::vector<uint8_t> RomFont(const GridFont& font) {
  std::vector<uint8_t> glyphs;
  for (int code = 0; code < 256; ++code) {
    const std::vector<uint8_t> rows =
        font.Glyph(code, zentil::machine::Cp437ToUnicode(static_cast<uint8_t>(code)));
    glyphs.insert(glyphs.end(), rows.begin(), rows.end());
  }
  // The ROM leaves these codes blank: NUL, the space and the no-break space at 255.
  const int height = font.spec().cellHeight;
  for (int code : {0, 32, 255}) {
    for (int y = 0; y < height; ++y) {
      if (glyphs[static_cast<size_t>(code * height + y)] != 0) {
        throw Failure{Describe(font.spec().path, code,
                               zentil::machine::Cp437ToUnicode(static_cast<uint8_t>(code))) +
                      " is not blank"};
      }
    }
  }
  return glyphs;
}

void WriteRows(std::ostream& out, const std::vector<uint8_t>& rows, size_t at, int height) {
  out << "   ";
  for (int y = 0; y < height; ++y)
    out << " 0x" << Hex(rows[at + static_cast<size_t>(y)], 2) << ",";
}

void WriteRomArray(std::ostream& out, const FontSpec& spec, const std::vector<uint8_t>& glyphs) {
  out << "\n// " << spec.path << " at " << spec.pixelsPerEm << " pixels per em.\n";
  out << "const uint8_t " << spec.arrayName << "[256 * " << spec.cellHeight << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    WriteRows(out, glyphs, static_cast<size_t>(code * spec.cellHeight), spec.cellHeight);
    out << "  // " << Hex(static_cast<unsigned>(code), 2) << "h '"
        << zentil::machine::Cp437ToUtf8(static_cast<uint8_t>(code)) << "'\n";
  }
  out << "};\n";
}

std::string WriteRomFonts(FT_Library library, const std::array<FontSpec, 3>& specs) {
  std::ostringstream out;
  out << "// Generated by tools/fontgen from the TrueType renderings of the IBM PC ROM fonts\n"
         "// (The Ultimate Oldschool PC Font Pack by VileR, CC BY-SA 4.0). Do not edit.\n\n"
         "#include \"machine/fonts/rom_fonts.h\"\n\n"
         "namespace zentil::machine {\n";
  for (const FontSpec& spec : specs)
    WriteRomArray(out, spec, RomFont(GridFont(library, spec)));
  out << "\n}  // namespace zentil::machine\n";
  return out.str();
}

// --- The code page designs --------------------------------------------------------------------

// The character a code page's byte shows in its own design, or 0 where it keeps code page 437's
// glyph: a byte without a character, or one that stands for the same character.
char32_t OwnCharacter(const CodePage& page, int code) {
  const char32_t unicode = page.CharacterOf(static_cast<unsigned char>(code));
  if (unicode == 0 || unicode == zentil::machine::Cp437ToUnicode(static_cast<uint8_t>(code)))
    return 0;
  return unicode;
}

// The glyph of `unicode` in one of the three sizes: the rendering's, or, for a character the
// renderings do not have, the project's own drawing of it.
std::vector<uint8_t> DesignGlyph(const GridFont& font, int code, char32_t unicode) {
  if (font.Has(unicode))
    return font.Glyph(code, unicode);
  const std::optional<std::vector<uint8_t>> drawn =
      zentil::fontgen::DrawnGlyph(unicode, font.spec().cellHeight);
  if (!drawn) {
    throw Failure{Describe(font.spec().path, code, unicode) +
                  " has no glyph in the font and none is drawn in tools/fontgen/drawn_glyphs.cpp"};
  }
  return *drawn;
}

std::string Identifier(std::string_view name) {
  std::string id;
  for (char c : name)
    id += c;
  return id;
}

void WriteCodePage(std::ostream& out, const CodePage& page, const std::array<GridFont*, 3>& fonts,
                   std::ostream& table) {
  std::array<uint8_t, 32> own{};
  std::vector<int> codes;
  for (int code = 0; code < 256; ++code) {
    if (OwnCharacter(page, code) != 0) {
      own[static_cast<size_t>(code / 8)] =
          static_cast<uint8_t>(own[static_cast<size_t>(code / 8)] | (1u << (code % 8)));
      codes.push_back(code);
    }
  }
  out << "\n// Code page " << page.name << ", " << page.origin << ": the " << codes.size()
      << " bytes\n// whose characters differ from code page 437's.\n";
  const std::string id = Identifier(page.name);
  for (const GridFont* font : fonts) {
    const int height = font->spec().cellHeight;
    out << "const uint8_t kCp" << id << "Rows" << height << "[" << std::max<size_t>(codes.size(), 1)
        << " * " << height << "] = {\n";
    for (int code : codes) {
      const char32_t unicode = OwnCharacter(page, code);
      const std::vector<uint8_t> rows = DesignGlyph(*font, code, unicode);
      WriteRows(out, rows, 0, height);
      out << "  // " << Hex(static_cast<unsigned>(code), 2) << "h U+"
          << Hex(static_cast<unsigned>(unicode), 4) << "\n";
    }
    out << "};\n";
  }
  table << "    {\"" << page.name << "\",\n     {";
  for (size_t i = 0; i < own.size(); ++i)
    table << (i == 0 ? "" : ", ") << "0x" << Hex(own[i], 2);
  table << "},\n     kCp" << id << "Rows16,\n     kCp" << id << "Rows14,\n     kCp" << id
        << "Rows8},\n";
}

// --- The Amiga design -------------------------------------------------------------------------

// Samples the centre of every cell of the rendering's 8 x 8 grid for the ISO 8859-1 characters
// 20h-7Eh and A1h-FFh; the control codes, DEL and the no-break space stay blank.
std::vector<uint8_t> SampleAmiga(FT_Library library, const char* path) {
  const Face face(library, path, "fonts-amiga");
  FT_Face f = face.get();
  // The grid: eight columns over the advance width, eight rows from the ascender down to the
  // descender, in font units.
  const FT_UInt probe = FT_Get_Char_Index(f, 'A');
  if (probe == 0 || FT_Load_Glyph(f, probe, FT_LOAD_NO_SCALE) != 0)
    throw Failure{std::string(path) + ": has no letter A to take the grid from"};
  const long advance = f->glyph->advance.x;
  const long height = long{f->ascender} - long{f->descender};
  if (advance <= 0 || advance % 8 != 0 || height <= 0 || height % 8 != 0) {
    throw Failure{std::string(path) + ": the glyphs are " + std::to_string(advance) + " by " +
                  std::to_string(height) + " font units, not an 8 x 8 grid of whole units"};
  }
  // Rendered at a size where a grid cell is 8 pixels wide, so that its centre is a pixel well
  // inside a dot or well clear of one; the cell's height and the ascender must be whole pixels
  // there too.
  const long columnUnits = advance / 8;
  const long rowUnits = height / 8;
  constexpr long kColumnPixels = 8;
  const long ppem = long{f->units_per_EM} * kColumnPixels / columnUnits;
  const long rowPixels = rowUnits * kColumnPixels / columnUnits;
  const long ascenderPixels = long{f->ascender} * ppem / f->units_per_EM;
  if (long{f->units_per_EM} * kColumnPixels % columnUnits != 0 ||
      rowUnits * kColumnPixels % columnUnits != 0 ||
      long{f->ascender} * ppem % f->units_per_EM != 0 ||
      FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(ppem), static_cast<FT_UInt>(ppem)) != 0) {
    throw Failure{std::string(path) + ": its grid does not fall on whole pixels at " +
                  std::to_string(ppem) + " pixels per em"};
  }

  std::vector<uint8_t> glyphs(256 * 8, 0);
  for (int code = 0x20; code < 0x100; ++code) {
    if (code >= 0x7F && code <= 0xA0)
      continue;
    const auto unicode = static_cast<char32_t>(code);
    const FT_UInt index = FT_Get_Char_Index(f, static_cast<FT_ULong>(unicode));
    if (index == 0)
      throw Failure{Describe(path, code, unicode) + " has no glyph in the font"};
    if (FT_Load_Glyph(f, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      throw Failure{Describe(path, code, unicode) + " cannot be rendered"};
    }
    if (f->glyph->advance.x != static_cast<FT_Pos>(8 * kColumnPixels * 64)) {
      throw Failure{Describe(path, code, unicode) + " advances " + Pixels(f->glyph->advance.x) +
                    " pixels, not the grid's " + std::to_string(8 * kColumnPixels)};
    }
    const FT_Bitmap& bitmap = f->glyph->bitmap;
    for (int row = 0; row < 8; ++row) {
      uint8_t bits = 0;
      for (int column = 0; column < 8; ++column) {
        // The cell's centre, in pixels from the origin and down from the ascender line, as a
        // place in the bitmap.
        const long cx = column * kColumnPixels + kColumnPixels / 2;
        const long cy = row * rowPixels + rowPixels / 2;
        const long x = cx - f->glyph->bitmap_left;
        const long y = cy - ascenderPixels + f->glyph->bitmap_top;
        int value = 0;
        if (x >= 0 && y >= 0 && x < long{bitmap.width} && y < long{bitmap.rows})
          value = bitmap.buffer[y * bitmap.pitch + x];
        if (value != 0 && value != 255) {
          throw Failure{Describe(path, code, unicode) +
                        " has no clear dot or gap at the centre of " + "grid column " +
                        std::to_string(column) + ", row " + std::to_string(row)};
        }
        if (value == 255)
          bits = static_cast<uint8_t>(bits | (0x80 >> column));
      }
      glyphs[static_cast<size_t>(code * 8 + row)] = bits;
    }
  }
  if (std::all_of(glyphs.begin() + 'A' * 8, glyphs.begin() + 'A' * 8 + 8,
                  [](uint8_t row) { return row == 0; })) {
    throw Failure{std::string(path) +
                  ": the letter A samples blank; the grid is not where the "
                  "generator looks for it"};
  }
  return glyphs;
}

std::string WriteSauceFonts(FT_Library library, const std::array<FontSpec, 3>& specs,
                            const char* amigaPath) {
  GridFont vga(library, specs[2]);
  GridFont ega(library, specs[1]);
  GridFont bios(library, specs[0]);
  const std::array<GridFont*, 3> fonts = {&vga, &ega, &bios};

  std::ostringstream out;
  out << "// Generated by tools/fontgen. Do not edit.\n"
         "//\n"
         "// The code page designs come from the TrueType renderings of the IBM PC ROM fonts (The\n"
         "// Ultimate Oldschool PC Font Pack by VileR, CC BY-SA 4.0), with the characters they "
         "lack\n"
         "// drawn in tools/fontgen/drawn_glyphs.cpp; the Amiga design is sampled from the Amiga\n"
         "// font of the Homecomputer Fonts project (Jens Kutilek, SIL Open Font License 1.1).\n\n"
         "#include \"platform/font_design_data.h\"\n\n"
         "namespace zentil {\n\nnamespace {\n";
  std::ostringstream table;
  size_t count = 0;
  for (const CodePage& page : zentil::fontgen::CodePages()) {
    WriteCodePage(out, page, fonts, table);
    ++count;
  }
  out << "\n}  // namespace\n\n"
      << "const std::array<CodePageGlyphs, kCodePageDesignCount> kCodePageGlyphs = {{\n"
      << table.str() << "}};\n";
  out << "static_assert(kCodePageDesignCount == " << count << ");\n";

  const std::vector<uint8_t> amiga = SampleAmiga(library, amigaPath);
  out << "\n// " << amigaPath << ", each cell of its 8 x 8 grid sampled at its centre.\n"
      << "const std::array<uint8_t, 256 * 8> kAmigaDesign = {{\n";
  for (int code = 0; code < 256; ++code) {
    WriteRows(out, amiga, static_cast<size_t>(code * 8), 8);
    out << "  // " << Hex(static_cast<unsigned>(code), 2) << "h\n";
  }
  out << "}};\n\n}  // namespace zentil\n";
  return out.str();
}

bool WriteFile(const char* path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::fprintf(stderr, "fontgen: error: cannot write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sauce = argc > 1 && std::strcmp(argv[1], "--sauce") == 0;
  const int first = sauce ? 2 : 1;
  if (argc != first + (sauce ? 5 : 4)) {
    std::fprintf(stderr,
                 "usage: %s OUTPUT.cpp VGA8x16.ttf EGA8x14.ttf BIOS8x8.ttf\n"
                 "       %s --sauce OUTPUT.cpp VGA8x16.ttf EGA8x14.ttf BIOS8x8.ttf Amiga.ttf\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::array<FontSpec, 3> specs = {{
      {"kRomFont8x8", argv[first + 3], 8, 8},
      {"kRomFont8x14", argv[first + 2], 16, 14},
      {"kRomFont8x16", argv[first + 1], 16, 16},
  }};

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "fontgen: FreeType cannot start\n");
    return 1;
  }
  std::string text;
  int status = 0;
  try {
    text = sauce ? WriteSauceFonts(library, specs, argv[first + 4]) : WriteRomFonts(library, specs);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "fontgen: error: %s\n", failure.message.c_str());
    status = 1;
  }
  FT_Done_FreeType(library);
  if (status != 0)
    return status;
  return WriteFile(argv[first], text) ? 0 : 1;
}
