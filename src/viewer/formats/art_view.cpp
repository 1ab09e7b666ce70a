#include "viewer/formats/art_view.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/fonts.h"
#include "platform/text_rows.h"
#include "platform/vga.h"
#include "viewer/reader.h"
#include "viewer/renderer.h"
#include "viewer/sauce_look.h"
#include "viewer/view_record.h"

namespace zentil {

namespace {

constexpr uint8_t kMinShownCellHeight = 3;
constexpr uint16_t kScanLines = 400;
constexpr uint8_t kSampleHeight = 16;
constexpr uint8_t kEightColours = 0x07;

struct ArtViewState {
  bool active = false;
  ArtFormat format = ArtFormat::kNone;
  ArtPicture picture;
  // The glyphs the block layout samples, stretched to 16 lines: one set for each value of
  // attribute bit 3 (the same set twice for 256 characters).
  std::array<Font, 2> sampleFonts{};
};

ArtViewState art;

// The upper-case extension of a NUL-terminated 8.3 name: up to three characters after its dot.
std::string ExtensionOfName(const char* fileName) {
  const std::string_view name(fileName);
  const size_t slash = name.find_last_of("\\:");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const size_t dot = base.find('.');
  if (dot == std::string_view::npos)
    return {};
  std::string extension(base.substr(dot + 1, 3));
  for (char& c : extension)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

// The glyphs of one 256-character set stretched or shrunk to 16 lines, for the block sampler; a
// picture without a font of its own samples the design its SAUCE record names.
void SampleFont(const ArtPicture& p, uint32_t set, Font& out) {
  out = LookSampleFont();
  if (p.fontHeight == 0)
    return;
  for (uint32_t ch = 0; ch < 256; ++ch) {
    const size_t glyph = (size_t{set} * 256 + ch) * p.fontHeight;
    for (uint32_t line = 0; line < kSampleHeight; ++line) {
      const size_t from = glyph + line * p.fontHeight / kSampleHeight;
      out[ch * kSampleHeight + line] = from < p.font.size() ? p.font[from] : 0;
    }
  }
}

// One 256-character set of the picture's font in cells of `height` lines, the lines below the
// font's own blank.
std::vector<uint8_t> DisplayFont(const ArtPicture& p, uint32_t set, uint8_t height) {
  std::vector<uint8_t> glyphs(size_t{256} * height, 0);
  for (uint32_t ch = 0; ch < 256; ++ch) {
    const size_t from = (size_t{set} * 256 + ch) * p.fontHeight;
    for (uint32_t line = 0; line < p.fontHeight && from + line < p.font.size(); ++line)
      glyphs[size_t{ch} * height + line] = p.font[from + line];
  }
  return glyphs;
}

bool HasOwnFont() {
  return art.active && art.picture.fontHeight != 0;
}

bool TwoCharacterSets() {
  return HasOwnFont() && art.picture.fontChars == 512;
}

}  // namespace

ArtFormat ProbeArtFormat(const char* fileName) {
  const std::string extension = ExtensionOfName(fileName);
  FileReader reader;
  if (!OpenReader(reader, fileName))
    return ArtFormat::kNone;
  const ArtFormat format =
      ArtFormatOf(extension, std::span<const uint8_t>(reader.buffer.data(), reader.available));
  CloseReader(reader);
  return format;
}

bool BeginArtView(const char* fileName, ArtFormat format, uint16_t textWidth) {
  EndArtView();
  FileReader reader;
  if (format == ArtFormat::kNone || !OpenReader(reader, fileName))
    return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(
      std::min<uint32_t>(static_cast<uint32_t>(std::max(reader.fileSize, 0)), kArtMaxFileBytes));
  uint8_t b = 0;
  while (bytes.size() < kArtMaxFileBytes && TakeByte(reader, b))
    bytes.push_back(b);
  CloseReader(reader);

  art.active = true;
  art.format = format;
  if (format == ArtFormat::kPcBoard)
    art.picture = DecodePcBoard(bytes, textWidth);
  else if (format == ArtFormat::kAvatar)
    art.picture = DecodeAvatar(bytes, textWidth);
  else
    art.picture = DecodeArt(format, bytes);
  SampleFont(art.picture, 0, art.sampleFonts[0]);
  SampleFont(art.picture, art.picture.fontChars == 512 ? 1 : 0, art.sampleFonts[1]);
  return true;
}

void EndArtView() {
  art = ArtViewState{};
  blockFont = &LookSampleFont();
}

bool IsArtView() {
  return art.active;
}

const ArtPicture& ArtViewPicture() {
  return art.picture;
}

uint8_t ShownCellHeight(uint8_t fontHeight) {
  return std::max(fontHeight, kMinShownCellHeight);
}

bool PrepareArtTextRows() {
  if (!HasOwnFont())
    return false;
  // The 400-line mode 3, as the VGA25 text mode reaches it.
  SetTextRows(50);
  SetTextRows(25);
  const ArtPicture& p = art.picture;
  const uint8_t height = ShownCellHeight(p.fontHeight);
  LoadFontWithHeight(DisplayFont(p, 0, height).data(), height, 0, 256);
  if (TwoCharacterSets()) {
    LoadFontWithHeight(DisplayFont(p, 1, height).data(), height, 1, 256);
    SelectCharacterMaps(0, 1);
    SetColourPlaneEnable(kEightColours);
  }
  return true;
}

void LoadArtColours() {
  if (!art.active || !art.picture.hasPalette)
    return;
  const std::array<uint8_t, 48>& colours = art.picture.palette;
  for (uint8_t i = 0; i < 16; ++i) {
    WriteDacEntry(ReadPaletteRegister(i), colours[i * 3u], colours[i * 3u + 1],
                  colours[i * 3u + 2]);
  }
}

TextGeometry ArtTextGeometry(TextGeometry textMode) {
  if (!HasOwnFont())
    return textMode;
  const uint8_t height = ShownCellHeight(art.picture.fontHeight);
  return {static_cast<uint16_t>(kScanLines / height), height};
}

void PlaceArtCells() {
  ViewRecord& v = View;
  CursorState& c = v.cursor;
  const ArtPicture& p = art.picture;
  // In the graphics layouts attribute bit 3 of a 512-character picture chooses the glyphs the
  // block is sampled from, and only eight colours remain, as on the text screen.
  const bool split = TwoCharacterSets() && v.canvas.layout != CanvasLayout::textLayout;
  const uint32_t columns = std::min<uint32_t>(p.width, v.canvas.width);
  const uint32_t rows = p.CellRows();
  blockFont = &art.sampleFonts[0];
  for (uint32_t y = 0; y < rows; ++y) {
    c.row = static_cast<int32_t>(std::min<int64_t>(int64_t{y} * v.lineStep, kCursorLimit));
    c.column = 0;
    const uint8_t* cell = &p.cells[size_t{y} * p.width * 2];
    for (uint32_t x = 0; x < columns; ++x, cell += 2) {
      const uint8_t attribute = cell[1];
      c.foreground = attribute & 0x0F;
      c.background = static_cast<uint8_t>(attribute >> 4);
      if (split) {
        blockFont = &art.sampleFonts[(attribute >> 3) & 1];
        c.foreground &= kEightColours;
      }
      PlaceCell(cell[0]);
    }
  }
  FlushRow();
  c.column = 0;
  c.row = static_cast<int32_t>(std::min<int64_t>(int64_t{p.height} * v.lineStep, kCursorLimit));
}

}  // namespace zentil
