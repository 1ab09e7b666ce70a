// PCBoard: text whose colours are set by "@X" and two hexadecimal digits (background, then
// foreground, as in an attribute byte) and whose screen is cleared by "@CLS@". Carriage return,
// line feed and tab move the cursor as on a terminal; a byte 26 ends the text.
#include <cctype>

#include "viewer/formats/art.h"

namespace zentil {

namespace {

constexpr uint8_t kEndOfFile = 26;
constexpr uint8_t kDefaultAttribute = 0x07;

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

bool Matches(std::span<const uint8_t> data, size_t at, std::string_view text) {
  if (at + text.size() > data.size())
    return false;
  for (size_t k = 0; k < text.size(); ++k) {
    if (std::toupper(data[at + k]) != static_cast<uint8_t>(text[k]))
      return false;
  }
  return true;
}

}  // namespace

ArtPicture DecodePcBoard(std::span<const uint8_t> file, uint16_t width) {
  ArtPicture picture;
  CellGrid grid(width);
  const uint32_t columns = grid.width();
  const std::span<const uint8_t> data = file.first(ArtDataEnd(file));
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t lastRow = 0;  // rows the cursor has reached, counted from 1
  uint8_t attribute = kDefaultAttribute;
  size_t i = 0;
  while (i < data.size()) {
    const uint8_t b = data[i];
    if (b == kEndOfFile)
      break;
    if (b == '@' && Matches(data, i, "@X") && i + 3 < data.size() && HexValue(data[i + 2]) >= 0 &&
        HexValue(data[i + 3]) >= 0) {
      attribute = static_cast<uint8_t>(HexValue(data[i + 2]) << 4 | HexValue(data[i + 3]));
      i += 4;
      continue;
    }
    if (b == '@' && Matches(data, i, "@CLS@")) {
      grid.Clear();
      x = 0;
      y = 0;
      lastRow = 0;
      i += 5;
      continue;
    }
    ++i;
    switch (b) {
      case '\r':
        x = 0;
        continue;
      case '\n':
        y = std::min(y + 1, kArtMaxRows);
        continue;
      case '\t':
        x = std::min((x / 8 + 1) * 8, columns - 1);
        continue;
      default:
        break;
    }
    grid.Put(x, y, b, attribute);
    lastRow = std::max(lastRow, y + 1);
    if (++x >= columns) {
      x = 0;
      y = std::min(y + 1, kArtMaxRows);
    }
  }
  grid.MoveInto(picture, lastRow);
  return picture;
}

}  // namespace zentil
