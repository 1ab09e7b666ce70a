// XBin: an 11-byte header ("XBIN", 1Ah, width and height as 16-bit numbers, the font height and
// a flag byte), then the palette, the font and the cells the flags announce. Compressed cells
// come in runs: each run starts with a byte whose bits 7-6 say what repeats (nothing, the
// character, the attribute, or both) and whose bits 5-0 give the cells in the run less one.
#include <algorithm>

#include "viewer/formats/art.h"

namespace zentil {

namespace {

constexpr size_t kHeaderBytes = 11;
constexpr size_t kPaletteBytes = 48;
constexpr uint8_t kMaxFontHeight = 32;

// Flags (header byte 10)
constexpr uint8_t kFlagPalette = 0x01;
constexpr uint8_t kFlagFont = 0x02;
constexpr uint8_t kFlagCompressed = 0x04;
constexpr uint8_t kFlagNonBlink = 0x08;
constexpr uint8_t kFlag512Chars = 0x10;

// Run types (bits 7-6 of a run's first byte)
constexpr uint8_t kRunPlain = 0;
constexpr uint8_t kRunCharacter = 1;
constexpr uint8_t kRunAttribute = 2;

// Where the cells of the picture go: cell `index` is column index mod width of row index div
// width; columns past the 320 the canvas holds are dropped. The rows are allocated at the start,
// as many as the header announces and the data can reach, so that a cell is two stores.
struct CellSink {
  CellSink(uint32_t columns, uint32_t rows, uint64_t mostCells)
      : width(columns),
        shown(std::min<uint32_t>(columns, kArtMaxWidth)),
        remaining(uint64_t{columns} * rows) {
    const uint64_t reached = std::min<uint64_t>(rows, (mostCells + columns - 1) / columns);
    cells.resize(static_cast<size_t>(reached * shown * 2));
    row = cells.data();
  }

  bool Full() const { return remaining == 0; }
  void Put(uint8_t ch, uint8_t attribute) {
    if (x < shown) {
      row[2 * x] = ch;
      row[2 * x + 1] = attribute;
    }
    --remaining;
    if (++x == width) {
      x = 0;
      ++y;
      row += 2 * shown;
    }
  }
  // The rows reached, as the picture's cells.
  std::vector<uint8_t> Take() {
    const uint32_t rows = y + (x > 0 ? 1 : 0);
    cells.resize(size_t{rows} * shown * 2);
    return std::move(cells);
  }

  uint32_t width;
  uint32_t shown;
  uint64_t remaining;  // cells the header announces that are still to come
  uint32_t x = 0;
  uint32_t y = 0;
  std::vector<uint8_t> cells;
  uint8_t* row = nullptr;
};

void DecodeRaw(std::span<const uint8_t> data, CellSink& sink) {
  for (size_t i = 0; i + 1 < data.size() && !sink.Full(); i += 2)
    sink.Put(data[i], data[i + 1]);
}

void DecodeRuns(std::span<const uint8_t> data, CellSink& sink) {
  size_t i = 0;
  while (i < data.size() && !sink.Full()) {
    const uint8_t head = data[i++];
    const uint8_t type = head >> 6;
    const uint32_t count = (head & 0x3Fu) + 1;
    if (type == kRunPlain) {
      for (uint32_t k = 0; k < count && i + 1 < data.size() && !sink.Full(); ++k, i += 2)
        sink.Put(data[i], data[i + 1]);
    } else if (type == kRunCharacter || type == kRunAttribute) {
      if (i >= data.size())
        return;
      const uint8_t repeated = data[i++];
      for (uint32_t k = 0; k < count && i < data.size() && !sink.Full(); ++k, ++i) {
        if (type == kRunCharacter)
          sink.Put(repeated, data[i]);
        else
          sink.Put(data[i], repeated);
      }
    } else {
      if (i + 1 >= data.size())
        return;
      const uint8_t ch = data[i];
      const uint8_t attribute = data[i + 1];
      i += 2;
      for (uint32_t k = 0; k < count && !sink.Full(); ++k)
        sink.Put(ch, attribute);
    }
  }
}

}  // namespace

ArtPicture DecodeXBin(std::span<const uint8_t> file) {
  ArtPicture picture;
  if (file.size() < kHeaderBytes)
    return picture;
  const uint16_t width = Word16(file, 5);
  const uint16_t height = Word16(file, 7);
  const uint8_t fontHeight = file[9];
  const uint8_t flags = file[10];
  picture.iceColours = (flags & kFlagNonBlink) != 0;

  size_t offset = kHeaderBytes;
  if (flags & kFlagPalette) {
    picture.hasPalette = true;
    CopyFrom(file, offset, kPaletteBytes, picture.palette.data());
    for (uint8_t& component : picture.palette)
      component &= 0x3F;
    offset += kPaletteBytes;
  }
  if (flags & kFlagFont) {
    const uint16_t chars = (flags & kFlag512Chars) ? 512 : 256;
    // A height the character generator cannot show leaves the ROM font; the glyphs are passed
    // over all the same, so that the cells are found where the header says they start.
    if (fontHeight >= 1 && fontHeight <= kMaxFontHeight)
      TakeFont(picture, file, offset, fontHeight, chars);
    offset += size_t{chars} * fontHeight;
  }

  if (width == 0)
    return picture;  // no columns: nothing to show
  const size_t end = ArtDataEnd(file);
  const std::span<const uint8_t> data =
      offset < end ? file.subspan(offset, end - offset) : std::span<const uint8_t>{};
  const bool compressed = (flags & kFlagCompressed) != 0;
  // A run of two bytes gives at most 64 cells; plain cells take two bytes each.
  CellSink sink(width, height, compressed ? uint64_t{data.size()} * 32 : data.size() / 2);
  if (compressed)
    DecodeRuns(data, sink);
  else
    DecodeRaw(data, sink);
  picture.width = static_cast<uint16_t>(sink.shown);
  picture.height = height;
  picture.cells = sink.Take();
  return picture;
}

}  // namespace zentil
