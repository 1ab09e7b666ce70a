// The picture of a finished canvas, in the layout of its display kind: text cells 8 dots wide (9
// where the card shows 9-dot cells) and as tall as the text mode's cells, drawn through the VGA's
// own cell decoding with the font and colour registers the interpretation pass left, so that any
// screenful of it is the viewer's frame there; the pixel layout one dot a canvas pixel in the
// colour registers' colours; the block layout its 2 x 4 blocks of 16 colours through the attribute
// palette.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/export/png_stream.h"
#include "machine/vga/vga_text_cells.h"
#include "viewer/canvas.h"

namespace zentil::host {

class Picture {
 public:
  virtual ~Picture() = default;

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  // 1, 2, 4 or 8: the fewest bits a pixel that hold the picture's colours.
  int BitDepth() const { return bitDepth_; }
  const std::vector<PngColour>& Colours() const { return colours_; }
  // Bytes of one packed picture row.
  uint32_t RowBytes() const { return (width_ * static_cast<uint32_t>(bitDepth_) + 7) / 8; }
  // Picture rows that one canvas row makes, and the canvas rows there are.
  uint32_t LinesPerCanvasRow() const { return linesPerCanvasRow_; }
  int32_t CanvasRows() const { return canvas_.rowCount; }

  // Draws the LinesPerCanvasRow() picture rows of canvas row `row` into `lines`, RowBytes()
  // bytes each, one after the other.
  virtual void DrawCanvasRow(int32_t row, uint8_t* lines) = 0;

 protected:
  Picture(const Canvas& canvas, uint32_t width, uint32_t linesPerCanvasRow);
  // Reads canvas row `row` into cells_ (a failed move leaves what was there).
  void ReadRow(int32_t row);
  // Which of the 256 byte values the first `bytesPerRow` bytes of the canvas's rows hold.
  std::vector<bool> ValuesShown(uint32_t bytesPerRow);
  // The colours of the values `shown` marks, values of the same colour sharing one slot in
  // slotOf_, and the bit depth they need.
  void TakeColours(const std::vector<bool>& shown, const std::vector<machine::DacColour>& colours);

  Canvas canvas_;
  uint32_t width_;
  uint32_t height_;
  uint32_t linesPerCanvasRow_;
  int bitDepth_ = 8;
  std::vector<PngColour> colours_;
  std::array<uint8_t, 256> slotOf_{};  // a canvas or attribute value -> its picture colour
  std::vector<uint8_t> cells_;         // one canvas row
  std::vector<uint8_t> moved_;         // the even span it was moved in
};

// `canvas` is the canvas of the attached machine's last pass, `palette` the view's (0 ANSi,
// 1 Grey, 2 Text). Reads the whole canvas once to find the colours it shows.
std::unique_ptr<Picture> MakePicture(const machine::Vga& vga, const Canvas& canvas,
                                     uint16_t palette);

}  // namespace zentil::host
