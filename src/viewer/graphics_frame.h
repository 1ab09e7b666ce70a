// One screen of the graphics display kinds: canvas rows from extended memory into graphics memory
// at A000h, centred, from viewState's top row.
#pragma once

#include "viewer/canvas.h"

namespace zentil {

// The MCGA kind (mode 13h): viewState.drawnRows rows of the pixel layout, canvas row
// scrollY + i moved from extended memory straight to pixel line i, its first pixel at
// x = 160 - width div 2. A move that fails leaves its line as it was.
void DrawMcgaScreen(const Canvas& canvas);

// The VGA kind (mode 12h): viewState.drawnRows rows of the block layout, each cell's 2 x 4 pixels
// written one at a time with PutPlanarPixel, cell (scrollY + i, j) at x = 320 - width + 2j and
// lines 4i to 4i + 3. A cell whose move fails is drawn in the colours of the cell before it.
void DrawVgaScreen(const Canvas& canvas);

}  // namespace zentil
