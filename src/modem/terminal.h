// The replay's terminal: a small ANSI terminal that writes straight into the colour text memory
// at B800h. It takes one character at a time (`currentChar` of the replay's state), as the timer
// handler hands them over, and knows the control characters and the few ECMA-48 control
// sequences BBS art and animations use.
//
// The terminal uses the rows 0 to R of the screen, R being the number of rows on screen: row R
// lies just below the visible screen and is where the cursor stands after a line feed on the last
// visible row; it comes into view with the next scroll.
#pragma once

#include <cstdint>

#include "modem/modem.h"

namespace zentil {

// --- Text memory --------------------------------------------------------------------------------

// The rows on screen: the BIOS data area's row count (0040h:0084h) plus 1.
uint16_t ScreenRowCount();
// Cells in a row of text memory: 40 in the BIOS video modes 0 and 1, 80 otherwise.
uint16_t CellsPerRow();

// Stores the cell at (`column`, `row`).
void PutCell(uint16_t column, uint16_t row, uint8_t character, uint8_t attribute);
// Moves the rows 1 to R up by one row and fills row R with character 0 in attribute 0.
void TextScrollUp();
// Fills the rows 0 to R with character 0 in `attribute`.
void TextClear(uint8_t attribute);

// --- Graphic rendition, decided apart from the screen -----------------------------------------

struct TerminalRendition {
  uint8_t attribute = 7;
  uint8_t bold = 0;
  friend bool operator==(const TerminalRendition&, const TerminalRendition&) = default;
};

// One SGR parameter applied to `r` in palette mode `paletteMode` (0 colour, 1 Grey; the Text
// mode never gets here).
TerminalRendition SelectGraphicRendition(TerminalRendition r, uint16_t parameter,
                                         uint8_t paletteMode);

// --- The terminal -------------------------------------------------------------------------------

// Handles `currentChar`.
void TerminalPutChar();
// Parses the collected `sequenceText` into `parameters` and carries out its command.
void TerminalExecuteSequence();
// After a character: a cursor past the last column goes to the start of the next row, and a
// cursor below row R scrolls the screen up by one row.
void TerminalWrapCursor();
// One character as the timer handler gives it to the terminal, without the keyboard and file
// checks in between: TerminalPutChar, then TerminalWrapCursor unless the character ended the
// replay.
void TerminalFeed(uint8_t character);

// The terminal at the start of a replay: cursor home, attribute 7, no sequence.
void ResetTerminal();

}  // namespace zentil
