// One frame of the text display: canvas rows from extended memory into text memory, and the
// scroll registers of the smooth scrollers.
#pragma once

#include <cstdint>

#include "viewer/canvas.h"

namespace zentil {

// Bytes from one screen row to the next: 82 cells with the smooth scrollers and Smooth Auto, 80
// with Text Manual.
inline constexpr uint32_t kWideRowBytes = 164;
inline constexpr uint32_t kPlainRowBytes = 160;

// With the Text palette, every attribute of `bytes` bytes of cells becomes light grey on black;
// with the others they stay as they are.
void ApplyTextPalette(uint16_t palette, uint8_t* cells, uint32_t bytes);

// Draws viewState.screenRows + 1 canvas rows from (firstRow, firstColumn), canvas row i at the
// start of screen row i; with the Text palette every attribute is light grey on black.
void DrawTextRows(const Canvas& canvas, uint16_t palette, int32_t firstRow, int32_t firstColumn,
                  uint32_t rowBytes);

// The preset row scan, the panning (for a canvas wider than 80 cells) and the rows of one frame
// of the smooth scrollers at viewState's position; called right after the retrace wait, so the
// picture moves between two displayed frames.
void ShowSmoothFrame(const Canvas& canvas, const ViewParameters& view);

}  // namespace zentil
