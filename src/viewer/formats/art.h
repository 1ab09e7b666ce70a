// The VGA art formats that are not ANSI text: XBin, ArtWorx ADF, iCE Draw IDF, TundraDraw TND,
// PCBoard and Avatar/0. Each decoder turns a whole file's bytes into the same picture: a grid of
// character and attribute cells, with the font and the 16 colours the file brings along, if any.
// The viewer then places the cells on the canvas through the cell renderer, as it places the
// cells of an ANSI file, and loads the font and colours into the VGA.
//
// Every decoder takes whatever bytes it is given: a header that lies, a font or palette cut
// short, a run that overruns the picture or the file, all decode as far as the bytes go, and
// every cell they do not reach stays blank (code 0, attribute 0).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zentil {

enum class ArtFormat : uint8_t {
  kNone,  // not one of these: viewed as ANSI text or BIN pairs
  kXBin,
  kAdf,
  kIdf,
  kTundra,
  kPcBoard,
  kAvatar,
};

// The widest picture the canvas holds, in columns.
inline constexpr uint16_t kArtMaxWidth = 320;
// The most rows a decoder produces: the canvas never shows more (its row count is 16 bits).
inline constexpr uint32_t kArtMaxRows = 0xFFFF;
// The most bytes of a file the viewer reads for a picture.
inline constexpr uint32_t kArtMaxFileBytes = 16u << 20;

struct ArtPicture {
  uint16_t width = 80;  // columns, 1..320
  uint32_t height = 0;  // rows to show, at most kArtMaxRows
  // The decoded rows, width cells each, two bytes a cell: character code, attribute (low nibble
  // foreground, high nibble background). The rows from CellRows() to `height` are blank.
  std::vector<uint8_t> cells;

  // The file's character set: `fontChars` glyphs (256, or 512 when attribute bit 3 chooses the
  // second 256) of `fontHeight` scan lines (1..32), one byte a line. 0: the file has none.
  uint8_t fontHeight = 0;
  uint16_t fontChars = 0;
  std::vector<uint8_t> font;

  // The file's 16 colours, red, green and blue 0..63 each, in colour-number order.
  bool hasPalette = false;
  std::array<uint8_t, 48> palette{};

  // The high nibble of an attribute is a background of 16 colours (iCE colours), not a blink bit.
  bool iceColours = false;

  uint32_t CellRows() const { return static_cast<uint32_t>(cells.size() / (2u * width)); }
  // The cell at (x, y): blank outside the decoded rows.
  uint8_t CellChar(uint32_t x, uint32_t y) const { return CellByte(x, y, 0); }
  uint8_t CellAttribute(uint32_t x, uint32_t y) const { return CellByte(x, y, 1); }

 private:
  uint8_t CellByte(uint32_t x, uint32_t y, uint32_t which) const {
    if (x >= width)
      return 0;
    const size_t at = (size_t{y} * width + x) * 2 + which;
    return at < cells.size() ? cells[at] : 0;
  }
};

// --- Recognising a file --------------------------------------------------------------------------

// The format an extension names ("XB", "ADF", "IDF", "TND", "PCB", "AVT", upper case, without the
// dot and padding), or kNone.
ArtFormat ArtFormatForExtension(std::string_view extension);

// What a file with that extension whose bytes begin with `head` is viewed as. A format with a
// signature whose header does not carry it is viewed as before (kNone); a file of any extension
// that begins with the XBin signature is an XBin.
ArtFormat ArtFormatOf(std::string_view extension, std::span<const uint8_t> head);

// The bytes of a file in front of its SAUCE record, comment block and end-of-file mark: where a
// format that keeps things at the end of its data (the iCE Draw font and palette) finds them.
size_t ArtDataEnd(std::span<const uint8_t> file);

// --- The decoders -----------------------------------------------------------------------------

ArtPicture DecodeArt(ArtFormat format, std::span<const uint8_t> file);

ArtPicture DecodeXBin(std::span<const uint8_t> file);
ArtPicture DecodeAdf(std::span<const uint8_t> file);
ArtPicture DecodeIdf(std::span<const uint8_t> file);
ArtPicture DecodeTundra(std::span<const uint8_t> file);
ArtPicture DecodePcBoard(std::span<const uint8_t> file, uint16_t width);
ArtPicture DecodeAvatar(std::span<const uint8_t> file, uint16_t width);

// --- Shared by the decoders ------------------------------------------------------------------

// A grid that grows downwards as a stream writes into it, for the formats that move a cursor.
class CellGrid {
 public:
  explicit CellGrid(uint16_t width);
  uint16_t width() const { return width_; }
  uint32_t rows() const { return rows_; }
  // Writes a cell at (x, y); a cell right of the last column or below the last row the grid may
  // hold is dropped. Every decoded cell comes here, so it is written inline.
  void Put(uint32_t x, uint32_t y, uint8_t ch, uint8_t attribute) {
    if (x >= width_ || y >= kArtMaxRows) [[unlikely]]
      return;
    if (y >= rows_) [[unlikely]]
      GrowTo(y + 1);
    uint8_t* cell = &cells_[(size_t{y} * width_ + x) * 2];
    cell[0] = ch;
    cell[1] = attribute;
  }
  // Every cell blank again and no rows: a clear screen.
  void Clear();
  // Hands the cells to `picture` with the grid's width and at least `minRows` rows.
  void MoveInto(ArtPicture& picture, uint32_t minRows = 0);

 private:
  void GrowTo(uint32_t rows);

  uint16_t width_;
  uint32_t rows_ = 0;
  std::vector<uint8_t> cells_;
};

// Copies up to `count` bytes from `file` at `offset` into `out`, as many as the file holds there;
// returns how many.
size_t CopyFrom(std::span<const uint8_t> file, size_t offset, size_t count, uint8_t* out);

// Stores `chars` glyphs of `height` lines from `file` at `offset` into the picture's font, as far
// as the file holds them (the rest blank); `height` 0 or a glyph count of 0 leaves no font.
void TakeFont(ArtPicture& picture, std::span<const uint8_t> file, size_t offset, uint8_t height,
              uint16_t chars);

// Reads a 16-bit little-endian number at `offset`, 0 where the file ends.
uint16_t Word16(std::span<const uint8_t> file, size_t offset);

}  // namespace zentil
