// A view of an art format: the file read and decoded once when the view begins, the display set
// up for its font and colours before every pass, and its cells placed on the canvas through the
// cell renderer, so that every display kind, scroller, palette key and the restart work on it
// as on any piece.
#pragma once

#include <cstdint>

#include "viewer/formats/art.h"
#include "viewer/scrollers.h"

namespace zentil {

// The format of `fileName` (NUL-terminated, in the current directory), by its extension and the
// first bytes of the file; kNone for a file that is read as ANSI text or BIN pairs, or that
// cannot be opened.
ArtFormat ProbeArtFormat(const char* fileName);

// Reads and decodes the whole file (at most kArtMaxFileBytes of it) for the view that begins;
// `textWidth` is the width the SAUCE record gives the text formats. The view is then an art view
// until EndArtView. False, with no art view, when the file cannot be opened.
bool BeginArtView(const char* fileName, ArtFormat format, uint16_t textWidth);
void EndArtView();
bool IsArtView();
const ArtPicture& ArtViewPicture();

// The text display of a picture with its own font: mode 3 with 400 lines, the font loaded with
// its height (rows as many as the lines hold), and for 512 characters the second set in block 1
// with the character map select and eight foreground colours. False, changing nothing, when the
// view is not of such a picture.
bool PrepareArtTextRows();

// Writes the picture's 16 colours, if it has them, into the colour registers that the attribute
// palette registers select for colours 0 to 15, in whatever mode is set.
void LoadArtColours();

// The text screen the picture's font gives, in place of the text mode's; unchanged for a view
// without its own font.
TextGeometry ArtTextGeometry(TextGeometry textMode);

// The cell height at which a font of `fontHeight` lines is shown: its own, but at least 3 lines,
// since the text memory the viewer writes holds no more than 133 rows of 82 cells.
uint8_t ShownCellHeight(uint8_t fontHeight);

// Places every cell of the picture on the canvas, row by row, and leaves the cursor at the row
// below the picture.
void PlaceArtCells();

}  // namespace zentil
