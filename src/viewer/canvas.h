// The interpreted document: one extended-memory block holding canvas rows in one of three
// layouts, the view's parameters, and the interpreter's cursor.
#pragma once

#include <cstdint>

namespace zentil {

// How each column of a canvas row is stored.
enum class CanvasLayout : uint8_t {
  textLayout,   // 2 bytes: character, attribute (text display kind)
  blockLayout,  // 8 bytes: a 2 x 4 block of 16-colour pixels (VGA display kind)
  pixelLayout,  // 1 byte per pixel row, two pixel rows per line (MCGA display kind)
};

struct Canvas {
  uint16_t handle = 0;  // the extended-memory block holding the rows
  uint16_t sizeKB = 0;  // its size: the largest free block when the view began
  uint16_t width = 80;  // document width in columns, 5..320
  CanvasLayout layout = CanvasLayout::textLayout;
  uint32_t rowStride = 160;  // bytes per canvas row
  int32_t rowCount = 0;      // canvas rows to show, padded to the layout's minimum
  uint16_t usedRows = 0;     // canvas rows actually reached by loading
  uint8_t iceFlag = 0;       // the SAUCE record asks for iCE colours
  uint8_t rows25 = 0;        // the text mode has 25 rows
};

// The interpreter's cursor and colours, in canvas terms: `row` counts canvas rows (pixel rows in
// the pixel layout), and neither coordinate is ever negative.
struct CursorState {
  int32_t column = 0;
  int32_t row = 0;
  uint8_t foreground = 7;  // colour numbers 0..15
  uint8_t background = 0;
};

// The view's own copies of the settings it started with; the viewer's keys change these, and the
// end of the view writes them back.
struct ViewParameters {
  uint16_t displayKind = 0;  // compared with textCode, mcgaCode and vgaCode of Settings
  uint16_t palette = 0;      // 0 ANSi, 1 Grey, 2 Text
  uint16_t textMode = 0;     // 0 EGA25, 1 VGA25, 2 EGA43, 3 VGA50
  uint8_t isBinary = 0;      // the file's extension is BIN
};

}  // namespace zentil
