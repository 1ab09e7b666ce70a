// Showing a finished canvas: the video preparation before each interpretation pass, the palette
// work after it, the scrollers and the viewer's keys, the restart and the orderly end of a view.
#pragma once

#include <cstdint>

#include "platform/vga.h"
#include "viewer/canvas.h"

namespace zentil {

// How a scroller loop ended.
enum class ViewOutcome : uint8_t {
  kRestart,  // a key changed a setting that needs a new interpretation pass
  kLeave,    // Esc or Enter
};

// The colour registers read after each interpretation pass; choosing ANSi writes them back.
extern DacTable SavedPalette;

// Sets the video mode for the coming pass: BIOS mode, text rows and font, blink or bright
// backgrounds, the widened text line, the hidden cursor.
void PrepareDisplay(uint16_t displayKind, uint16_t textMode, uint8_t scroller, uint8_t iceColour,
                    uint8_t sauceIce);

// Text kind: attribute bit 7 as bright backgrounds when `iceColour` or `sauceIce` is set, else
// as blinking; the graphics kinds draw bright backgrounds whatever it says.
void ShowIceColours(uint16_t displayKind, uint8_t iceColour, uint8_t sauceIce);

// The palette work after a pass: the colour registers saved, and turned grey for the Grey
// palette.
void TakePassPalette(const ViewParameters& view);

// After a pass: palette work, then the scroller of the display kind until a restart or a leave
// is asked for. The keys change `view` and the scroller setting in place.
ViewOutcome ShowCanvas(const Canvas& canvas, ViewParameters& view);

// Turns the colour registers to grey in place.
void GreyPalette();

// The orderly end after a leave: writes the view's settings back, frees the canvas block and
// returns the screen to 25 rows of mode 3 with the cursor hidden.
void EndView(const Canvas& canvas, const ViewParameters& view);

}  // namespace zentil
