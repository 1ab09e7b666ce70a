// BIOS data and cursor: the video mode and display page the BIOS keeps in its data area, and the
// cursor position on the page recorded at start.
#pragma once

#include <cstdint>

namespace zentil {

extern uint8_t activePage;  // display page recorded at start; the cursor is positioned on it

// BIOS data area 0040h:0049h, the current video mode.
uint8_t GetBiosVideoMode();
// BIOS data area 0040h:0062h, the active display page.
uint8_t GetActivePage();
// BIOS data area 0040h:0084h, the text rows on screen minus one.
uint8_t GetRowsMinusOne();
// BIOS video service 02h on `activePage`.
void SetCursorPosition(uint8_t column, uint8_t row);
// BIOS video service 0Eh: writes `character` as a teletype would on display page `page`; the
// bell (7) sounds the speaker and leaves the screen as it is.
void WriteTeletype(uint8_t character, uint8_t page);

// The video units' start: selects display page 0 (BIOS video service 05h) and records it in
// `activePage`.
void InitVideoUnits();

void ResetBiosDataUnit();

}  // namespace zentil
