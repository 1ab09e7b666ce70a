// The record the viewer's procedures share for one view: the canvas, the row being written, the
// file being read and the cursor, with what an interpretation pass needs to know of the view.
#pragma once

#include <array>
#include <cstdint>

#include "viewer/canvas.h"
#include "viewer/reader.h"

namespace zentil {

// 320 columns of 8 bytes: the widest row of the widest layout.
inline constexpr uint32_t kRowBufferBytes = 2560;

// The one canvas row being written, in the layout's byte order. It is never reloaded from the
// canvas: whenever the cursor leaves the row, the buffer replaces that whole canvas row.
struct RowBuffer {
  std::array<uint8_t, kRowBufferBytes> bytes{};
  int32_t bufferedRow = 0;
};

// The row and column never go beyond this, so that no count of line feeds or cursor moves can
// overflow them; a row this far down lies past the end of every block the driver can give.
inline constexpr int32_t kCursorLimit = 1 << 30;

struct ViewRecord {
  Canvas canvas;
  CursorState cursor;
  RowBuffer rowBuffer;
  FileReader reader;
  uint16_t palette = 0;     // the pass's palette: the pixel layout draws "Text" in grey itself
  uint8_t isBinary = 0;     // the file is read as pairs of character and attribute
  int32_t lineStep = 1;     // canvas rows per text line
  uint64_t blockBytes = 0;  // the canvas block's size in bytes
  // The bytes of the file a pass reads: all of them, or with the modern reading of ANSI those in
  // front of its SAUCE trailer.
  int32_t textEnd = INT32_MAX;
  // Every canvas byte from here to the end of the block is known to be zero: the driver gives
  // blocks zeroed, and this grows with every row written. Zeroing at or past it changes nothing
  // and is left out.
  uint64_t dirtyEnd = 0;
};

extern ViewRecord View;

// Canvas rows per text line: two pixel rows in the pixel layout of a 25-row mode, else one.
inline int32_t LineStepOf(CanvasLayout layout, uint8_t rows25) {
  return layout == CanvasLayout::pixelLayout && rows25 != 0 ? 2 : 1;
}

// Bytes per canvas row of a `width`-column canvas.
inline uint32_t RowStrideOf(CanvasLayout layout, uint16_t width) {
  switch (layout) {
    case CanvasLayout::textLayout:
      return 2u * width;
    case CanvasLayout::blockLayout:
      return 8u * width;
    case CanvasLayout::pixelLayout:
      return width;
  }
  return 2u * width;
}

// The fewest rows a canvas of the layout shows: one screenful of its display kind.
inline int32_t MinimumRowCount(CanvasLayout layout) {
  switch (layout) {
    case CanvasLayout::textLayout:
      return 25;
    case CanvasLayout::blockLayout:
      return 120;
    case CanvasLayout::pixelLayout:
      return 200;
  }
  return 25;
}

}  // namespace zentil
