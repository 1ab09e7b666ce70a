// The setup screen: every option on one panel, which slides in over the browser screen, lets the
// user step the options with a highlight bar, edits the file mask in place, and slides away
// leaving the browser screen as it found it.
#pragma once

#include <array>
#include <cstdint>

namespace zentil {

// The setup panel: 40 x 25 cells, character then attribute, embedded at build time from
// src/screens/setup_panel.screen.
extern const std::array<uint8_t, 2000> SetupPanel;

// The nine options in the order the highlight bar moves through them.
inline constexpr int kSetupItemCount = 9;

// The screen row an option's label and value are drawn on: its index plus 6, plus one for each
// heading row above it (after the second, fourth and seventh option).
uint8_t SetupItemRow(int index);

// Opens the panel, runs it until Esc and slides it away. Options keep their new values; colour
// register 5 returns to the colour it had.
void ShowSetupScreen();

// Brings the options back into range and draws all nine values, the one on `highlightedRow` on
// the blue bar.
void DrawSetupValues(uint8_t highlightedRow);

// Edits the file mask in place on the mask row, then empties the file list so that the directory
// is scanned again with the new mask.
void EditFileMask();

}  // namespace zentil
