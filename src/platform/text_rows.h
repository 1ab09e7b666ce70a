// Text rows and cursor shape: the number of rows of the colour text mode, and the cursor shown or
// hidden with its shape kept.
#pragma once

#include <cstdint>

namespace zentil {

// Sets mode 3 without clearing the screen, selects the scan lines for the next mode set and loads
// the ROM font that gives `rows` rows: 8 x 8 for 43 or 50, 8 x 14 for 14 or 28, 8 x 16 otherwise.
// The scan lines chosen here (200 for 12 or 14 rows, 350 for 21 or 43, 400 otherwise) take effect
// only at the mode set of the next call, so a change of scan lines takes two calls.
void SetTextRows(uint8_t rows);

// Clears (shows) or sets (hides) bit 5 of the cursor start line, keeping the shape's lines.
void ShowCursor();
void HideCursor();

}  // namespace zentil
