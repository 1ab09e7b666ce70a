// iCE Draw IDF: a 12-byte header (04h, "1.4", then the corners x1, y1, x2, y2 as 16-bit
// numbers), the cells as character and attribute pairs, where the 16-bit number 1 (the pair 01h
// 00h, a character that would not show) starts a run: a 16-bit count, then the pair to repeat, and
// at the end of the data an 8 x 16 font of 256 glyphs followed by the 16 colours.
#include "viewer/formats/art.h"

#include <algorithm>

namespace zentil {

namespace {

constexpr size_t kHeaderBytes = 12;
constexpr uint8_t kFontHeight = 16;
constexpr size_t kFontBytes = 256 * kFontHeight;
constexpr size_t kPaletteBytes = 48;

}  // namespace

ArtPicture DecodeIdf(std::span<const uint8_t> file) {
  ArtPicture picture;
  picture.iceColours = true;
  if (file.size() < kHeaderBytes)
    return picture;
  const uint16_t x1 = Word16(file, 4);
  const uint16_t x2 = Word16(file, 8);
  if (x2 < x1)
    return picture;  // no columns
  const uint32_t width = uint32_t{x2} - x1 + 1;

  // The font and the colours are found from the end; a file too short for them has neither, and
  // all it holds past the header is cells.
  const size_t end = ArtDataEnd(file);
  size_t cellsEnd = end;
  if (end >= kHeaderBytes + kFontBytes + kPaletteBytes) {
    cellsEnd = end - kFontBytes - kPaletteBytes;
    TakeFont(picture, file, cellsEnd, kFontHeight, 256);
    picture.hasPalette = true;
    CopyFrom(file, end - kPaletteBytes, kPaletteBytes, picture.palette.data());
    for (uint8_t& component : picture.palette)
      component &= 0x3F;
  }

  CellGrid grid(static_cast<uint16_t>(std::min<uint32_t>(width, kArtMaxWidth)));
  uint64_t index = 0;
  const uint64_t lastIndex = uint64_t{width} * kArtMaxRows;
  const auto put = [&](uint8_t ch, uint8_t attribute) {
    grid.Put(static_cast<uint32_t>(index % width), static_cast<uint32_t>(index / width), ch,
             attribute);
    ++index;
  };
  size_t i = kHeaderBytes;
  while (i + 1 < cellsEnd && index < lastIndex) {
    if (file[i] == 1 && file[i + 1] == 0) {
      if (i + 5 >= cellsEnd)
        break;  // a run cut short
      const uint16_t count = Word16(file, i + 2);
      const uint8_t ch = file[i + 4];
      const uint8_t attribute = file[i + 5];
      for (uint32_t k = 0; k < count && index < lastIndex; ++k)
        put(ch, attribute);
      i += 6;
    } else {
      put(file[i], file[i + 1]);
      i += 2;
    }
  }
  grid.MoveInto(picture);
  return picture;
}

}  // namespace zentil
