// The picture of a finished text canvas: every canvas row, each cell 8 dots wide and as tall as the
// text mode's cells, drawn through the VGA's own cell decoding with the font and colour
// registers the interpretation pass left, so that any screenful of it is the viewer's frame there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/export/png_stream.h"
#include "machine/vga/vga_text_cells.h"
#include "viewer/canvas.h"

namespace zentil::host {

class CanvasPicture {
 public:
  // `canvas` is the text-layout canvas of the attached machine's last pass, `palette` the view's
  // (0 ANSi, 1 Grey, 2 Text). Reads the whole canvas once to find the colours it shows.
  CanvasPicture(const machine::Vga& vga, const Canvas& canvas, uint16_t palette);

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  // 1, 2 or 4: the fewest bits a pixel that hold the picture's colours.
  int BitDepth() const { return bitDepth_; }
  const std::vector<PngColour>& Colours() const { return colours_; }
  // Bytes of one packed picture row.
  uint32_t RowBytes() const { return (width_ * static_cast<uint32_t>(bitDepth_) + 7) / 8; }

  // Draws the picture rows of canvas row `row` into `rows`, RowBytes() bytes each, one row after
  // the other (CellHeight() of them).
  void DrawCanvasRow(int32_t row, uint8_t* rows);
  uint32_t CellHeight() const { return cellHeight_; }
  int32_t CanvasRows() const { return canvas_.rowCount; }

 private:
  void ReadCells(int32_t row);

  machine::TextCellDecoder decoder_;
  Canvas canvas_;
  uint16_t palette_;
  uint32_t cellHeight_;
  uint32_t width_;
  uint32_t height_;
  int bitDepth_ = 4;
  std::vector<PngColour> colours_;
  std::array<uint8_t, 16> slotOf_{};  // attribute palette register -> picture colour
  std::vector<uint8_t> cells_;
};

}  // namespace zentil::host
