// The graphics display kinds: the whole piece as a picture, one or two pixels a cell at
// 320 x 200 in 256 colours (MCGA) or a 2 x 4 block a cell at 640 x 480 in 16 colours (VGA), so
// that a wide or long piece fits on one screen. Preparation, palette work, the shared keys, the
// restart and the end are the text display's (text_display.h); this is the colour set-up, the
// drawing and the motion.
#pragma once

#include "viewer/canvas.h"

namespace zentil {

// The colour set-up after the mode set of a graphics pass: in the MCGA kind, colour registers
// 16 to 255 go black one by one, for the renderer to fill from 16 upward with the colours it
// blends; the VGA kind keeps the mode's own.
void PrepareGraphicsColours(CanvasLayout layout);

// The graphics branch of ShowCanvas, after the palette work: the scroller of the MCGA kind for
// a pixel canvas, or the VGA kind's loop for a block canvas, until viewState asks for a restart
// or a leave.
void ShowGraphics(const Canvas& canvas, ViewParameters& view);

}  // namespace zentil
