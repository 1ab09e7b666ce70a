// ArtWorx ADF: a version byte, 64 colour registers (the EGA's 64 colours, three bytes each), an
// 8 x 16 font of 256 glyphs, then character and attribute pairs 80 columns wide.
#include "viewer/formats/art.h"

namespace zentil {

namespace {

constexpr size_t kPaletteOffset = 1;
constexpr size_t kPaletteEntries = 64;
constexpr size_t kFontOffset = kPaletteOffset + kPaletteEntries * 3;
constexpr uint8_t kFontHeight = 16;
constexpr size_t kCellsOffset = kFontOffset + 256 * kFontHeight;
constexpr uint16_t kColumns = 80;

// The EGA colours that the 16 colour numbers of the text modes show.
constexpr uint8_t kEgaColours[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

ArtPicture DecodeAdf(std::span<const uint8_t> file) {
  ArtPicture picture;
  picture.iceColours = true;
  picture.hasPalette = true;
  uint8_t registers[kPaletteEntries * 3] = {};
  CopyFrom(file, kPaletteOffset, sizeof registers, registers);
  for (size_t i = 0; i < 16; ++i) {
    for (size_t c = 0; c < 3; ++c)
      picture.palette[i * 3 + c] = registers[kEgaColours[i] * 3u + c] & 0x3F;
  }
  TakeFont(picture, file, kFontOffset, kFontHeight, 256);

  CellGrid grid(kColumns);
  const size_t end = ArtDataEnd(file);
  uint32_t index = 0;
  for (size_t i = kCellsOffset; i + 1 < end; i += 2, ++index)
    grid.Put(index % kColumns, index / kColumns, file[i], file[i + 1]);
  grid.MoveInto(picture);
  return picture;
}

}  // namespace zentil
