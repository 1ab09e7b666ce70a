// The cell renderer: one shown byte, in the cursor's colours, becomes its bytes in the row being
// written, in one of three layouts: a character and attribute for the text screen, a block of
// 2 x 4 pixels for the 16-colour picture, or two pixels in colours blended from the character's
// shape for the 256-colour picture. Rows reach the canvas whole, only when the cursor leaves them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/fonts.h"
#include "platform/vga.h"
#include "viewer/view_record.h"

namespace zentil {

inline constexpr uint16_t kBlankBlockBytes = 1280;

// Every transfer that zeroes canvas bytes copies from here.
extern const std::array<uint8_t, kBlankBlockBytes> blankBlock;

// The renderer's copy of the 256 colour registers, read when the display is prepared for a pass
// and written along with every register the renderer allocates, so that no cell has to read the
// hardware registers. Nothing else writes it: the renderer keeps what it needs of it beside it.
extern const DacTable& registerCopy;

// Reads the colour registers into `registerCopy` for a new pass, as the display left them.
void ReadRegisterCopy();

// The glyphs the block layout samples: the viewer's font, or the character set a file brings.
extern const Font* blockFont;

// --- Decisions ---------------------------------------------------------------------------------

// The 2 x 4 pixels of `ch` in the block layout: byte 2 × y + x is pixel column x of pixel row y.
// False for the two vertical bars, which write nothing and keep what the row buffer holds.
bool BlockCell(uint8_t ch, uint8_t foreground, uint8_t background, const Font& font,
               std::array<uint8_t, 8>& block);

// The colours of the upper and the lower pixel of `ch` in the pixel layout, blended from the
// foreground colour `f` and the background colour `b` by the character's shape.
struct PixelBlend {
  DacColour upper;
  DacColour lower;
  bool ownLower = false;  // the half blocks, "." and "■": the lower pixel has its own register
};
PixelBlend BlendCell(uint8_t ch, DacColour f, DacColour b, bool rows25);

// --- Effects -------------------------------------------------------------------------------------

// The register for an upper pixel of colour `u`: the first of registers 0 .. nextPaletteIndex − 1
// holding it, or else the next free one, written with `u`. Allocation runs from 16 to 254 and
// then starts again at 16.
uint8_t UpperRegister(DacColour u);
// The register for a lower pixel of colour `l`: the last of registers 0..15 holding it, or else
// `upper`.
uint8_t LowerRegister(DacColour l, uint8_t upper);

// The parts of PlaceCell that most cells skip.
void WrapBeforeCell();
void ChangeBufferedRow();
void PlaceGraphicsCell(uint8_t ch);
void WrapAfterCell();
// Places `count` cells of the graphics layouts, codes[0..count), from the cursor's column on in
// the cursor's colours, as PlaceGraphicsCell does one by one, and moves the column past them. No
// cell may reach the last column, nor the buffer be of another row.
void PlaceGraphicsCells(const uint8_t* codes, uint32_t count);

// Places `ch` at the cursor in the cursor's colours and moves the cursor on: a cursor past the
// last column first wraps to the next line; a cursor on another row than the buffered one first
// writes the buffer to the canvas and takes up what the canvas holds of the new row; after the
// cell, the column advances and wraps. Every shown byte of a document comes here, so the text
// layout's cell is written inline.
inline void PlaceCell(uint8_t ch) {
  ViewRecord& v = View;
  CursorState& c = v.cursor;
  const int32_t width = v.canvas.width;
  if (c.column >= width) [[unlikely]]
    WrapBeforeCell();
  if (c.row != v.rowBuffer.bufferedRow) [[unlikely]]
    ChangeBufferedRow();
  const int32_t column = c.column;
  if (v.canvas.layout == CanvasLayout::textLayout) [[likely]] {
    // Everything is read and the cursor moved before the cell's two bytes are stored, which
    // the compiler must otherwise assume may change any of it.
    const auto attribute = static_cast<uint8_t>(c.foreground + 16 * c.background);
    c.column = column + 1;
    uint8_t* cell = &v.rowBuffer.bytes[2 * static_cast<uint32_t>(column)];
    cell[0] = ch;
    cell[1] = attribute;
  } else {
    PlaceGraphicsCell(ch);
    c.column = column + 1;
  }
  if (column + 1 >= width) [[unlikely]]
    WrapAfterCell();
}

// Writes the row buffer to its canvas row and clears it.
void FlushRow();

// Moves the cursor `lines` text lines down, stopping at the cursor limit.
void AdvanceLines(int32_t lines);

// Zeroes the start of the cursor's row in the canvas, as a line feed or a wrap does: 480 bytes,
// or 1,280 in the block layout.
void ZeroRowStart();

// Zeroes `count` canvas bytes (at most 1,280, even) from `offset`.
void ZeroCanvas(uint64_t offset, uint16_t count);

// Moves `count` bytes (even) from `source` to the canvas at `offset`. A transfer that would not
// lie wholly within the block is the one the driver refuses; it is not made, and its bytes are
// lost.
void WriteCanvas(uint64_t offset, uint16_t count, const uint8_t* source);

}  // namespace zentil
