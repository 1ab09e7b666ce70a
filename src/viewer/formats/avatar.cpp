// Avatar/0: text with a few control characters of its own. ^L clears the screen and sets the
// attribute 3; ^Y repeats the character after it as many times as the byte after that says; ^V
// starts a command: ^A sets the attribute from the next byte, ^B turns on blinking, ^C to ^F
// move the cursor up, down, left and right, ^G clears to the end of the line, ^H places the
// cursor at the row and column of the next two bytes (counted from 1). Carriage return and line
// feed move the cursor as on a terminal; a byte 26 ends the text.
#include <algorithm>

#include "viewer/formats/art.h"

namespace zentil {

namespace {

constexpr uint8_t kEndOfFile = 26;
constexpr uint8_t kClearScreen = 12;  // ^L
constexpr uint8_t kRepeat = 25;       // ^Y
constexpr uint8_t kCommand = 22;      // ^V
constexpr uint8_t kDefaultAttribute = 0x07;
constexpr uint8_t kClearedAttribute = 0x03;

// The ^V commands.
constexpr uint8_t kSetAttribute = 1;
constexpr uint8_t kBlinkOn = 2;
constexpr uint8_t kCursorUp = 3;
constexpr uint8_t kCursorDown = 4;
constexpr uint8_t kCursorLeft = 5;
constexpr uint8_t kCursorRight = 6;
constexpr uint8_t kClearToEndOfLine = 7;
constexpr uint8_t kCursorPosition = 8;

struct AvatarScreen {
  CellGrid grid;
  uint32_t columns;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t lastRow = 0;
  uint8_t attribute = kDefaultAttribute;

  void Show(uint8_t ch) {
    grid.Put(x, y, ch, attribute);
    lastRow = std::max(lastRow, y + 1);
    if (++x >= columns) {
      x = 0;
      y = std::min(y + 1, kArtMaxRows);
    }
  }
};

}  // namespace

ArtPicture DecodeAvatar(std::span<const uint8_t> file, uint16_t width) {
  ArtPicture picture;
  AvatarScreen s{CellGrid(width), 0};
  s.columns = s.grid.width();
  const std::span<const uint8_t> data = file.first(ArtDataEnd(file));
  size_t i = 0;
  while (i < data.size()) {
    const uint8_t b = data[i++];
    switch (b) {
      case kEndOfFile:
        i = data.size();
        break;
      case '\r':
        s.x = 0;
        break;
      case '\n':
        s.y = std::min(s.y + 1, kArtMaxRows);
        break;
      case kClearScreen:
        s.grid.Clear();
        s.x = 0;
        s.y = 0;
        s.lastRow = 0;
        s.attribute = kClearedAttribute;
        break;
      case kRepeat: {
        if (i + 1 >= data.size()) {
          i = data.size();
          break;
        }
        const uint8_t ch = data[i];
        const uint8_t count = data[i + 1];
        i += 2;
        for (uint32_t k = 0; k < count; ++k)
          s.Show(ch);
        break;
      }
      case kCommand: {
        if (i >= data.size())
          break;
        const uint8_t command = data[i++];
        switch (command) {
          case kSetAttribute:
            if (i < data.size())
              s.attribute = data[i++] & 0x7F;
            break;
          case kBlinkOn:
            s.attribute |= 0x80;
            break;
          case kCursorUp:
            s.y = s.y > 0 ? s.y - 1 : 0;
            break;
          case kCursorDown:
            s.y = std::min(s.y + 1, kArtMaxRows);
            break;
          case kCursorLeft:
            s.x = s.x > 0 ? s.x - 1 : 0;
            break;
          case kCursorRight:
            s.x = std::min(s.x + 1, s.columns - 1);
            break;
          case kClearToEndOfLine:
            for (uint32_t column = s.x; column < s.columns; ++column)
              s.grid.Put(column, s.y, ' ', s.attribute);
            s.lastRow = std::max(s.lastRow, s.y + 1);
            break;
          case kCursorPosition:
            if (i + 1 < data.size()) {
              s.y = std::min<uint32_t>(data[i] > 0 ? data[i] - 1u : 0u, kArtMaxRows);
              s.x = std::min<uint32_t>(data[i + 1] > 0 ? data[i + 1] - 1u : 0u, s.columns - 1);
            }
            i += 2;
            break;
          default:
            break;  // a command this level does not have: passed over
        }
        break;
      }
      default:
        s.Show(b);
        break;
    }
  }
  s.grid.MoveInto(picture, s.lastRow);
  return picture;
}

}  // namespace zentil
