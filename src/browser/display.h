// The browser screen: the frame picture, the status line, the 14-row list window with its busy
// light, and the direct text writer that puts coloured strings straight into text memory.
//
// Everything here writes into text memory at B800h in 80 x 25 colour text mode, with the browser
// font loaded so that the pictograms show; nothing goes through the BIOS and the hardware cursor
// is neither moved nor shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/strings.h"

namespace zentil {

// The browser frame: 80 x 25 cells, character then attribute, embedded at build time from
// src/browser/browser_frame.screen. Rows 1 to 5, columns 62 to 74 hold the busy light, the only
// cells drawn in colours 4, 5 and 12.
extern const std::array<uint8_t, 4000> BrowserFrame;

// --- The direct text writer (its state is in Settings) ----------------------------------------

void SetTextForeground(uint8_t colour);
void SetTextBackground(uint8_t colour);
void SetTextPosition(uint8_t column, uint8_t row);
// Writes `text` from the column right of `textColumn` on `textRow` and advances `textColumn` by
// its length. Columns are not clipped: past column 79 the text continues on the next row.
void PutText(std::string_view text);
template <size_t N>
void PutText(const PString<N>& text) {
  PutText(text.View());
}

// --- The browser screen -----------------------------------------------------------------------

// The list window's place on screen.
inline constexpr uint8_t kListFirstRow = 8;
inline constexpr int kListRows = 14;

// Colour registers the busy light shows through: the standard text palette maps colours 4, 5 and
// 12 to registers 4, 5 and 60.
struct DacTarget {
  uint8_t index;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
// While a scan runs the light rises towards red and magenta, two steps a frame; when the list is
// complete it sinks, one step a frame, to dark with a dim grey.
inline constexpr std::array<DacTarget, 3> kBusyLightScanning{{
    {4, 40, 0, 0},
    {60, 63, 20, 20},
    {5, 50, 0, 50},
}};
inline constexpr std::array<DacTarget, 3> kBusyLightIdle{{
    {4, 0, 0, 0},
    {60, 0, 0, 0},
    {5, 25, 25, 25},
}};

// Copies the frame picture over the whole screen.
void PaintFrame();
// The current directory on row 23 from column 23, light cyan on green, unclipped; while a search
// is active, its line instead, which fills the field.
void DrawStatusLine();
// The 14 list rows from entry `top`, the selected one on a blue bar, then one step of the busy
// light by `browserState`.
void DrawListWindow();

}  // namespace zentil
