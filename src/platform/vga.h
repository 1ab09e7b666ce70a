// VGA services: the BIOS mode set, the text width, the retrace wait that paces every animation,
// the colour registers, the scroll registers and pixels of the 16-colour graphics mode. Each
// operation is a few direct port or display-memory accesses and keeps no state.
#pragma once

#include <array>
#include <cstdint>

namespace zentil {

// One colour register: red, green and blue, each a 6-bit intensity 0..63.
struct DacColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// All 256 colour registers in index order, three bytes each (red, green, blue): 768 bytes.
using DacTable = std::array<uint8_t, 256 * 3>;

// BIOS video service 00h: sets `mode` and clears the screen.
void SetVideoMode(uint8_t mode);
// The last text column on screen: 79 in the 80-column modes, 39 in the 40-column modes.
uint16_t LastColumnIndex();
// Returns at the start of the next vertical retrace; leaves the attribute controller's flip-flop
// in the index state.
void WaitVerticalRetrace();

void ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// Moves each component of entry `index` one unit toward its target.
void StepDacEntryToward(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void ReadDacTable(DacTable& table);
void WriteDacTable(const DacTable& table);

// Attribute register 13h; call right after WaitVerticalRetrace.
void SetHorizontalPanning(uint8_t pixels);
// Attribute palette register `index` (0..15): the colour register that colour `index` of a text
// or 16-colour mode shows. Leaves the flip-flop in the index state.
uint8_t ReadPaletteRegister(uint8_t index);
// Attribute register 12h (Colour Plane Enable): the bits of each colour number that reach the
// palette registers. 0Fh shows 16 colours; 07h shows 8, so that attribute bit 3 can select the
// second character set of a 512-character screen without changing the colour. Leaves the
// flip-flop in the index state.
void SetColourPlaneEnable(uint8_t planes);
// Text characters nine dots wide, as the VGA's 720-dot text modes show them: the sequencer's
// clocking mode with 9-dot character clocks and the 28 MHz dot clock (chosen in the
// miscellaneous output register, both inside a synchronous reset of the sequencer), line
// graphics in the attribute mode control, so that characters C0h-DFh repeat their eighth dot in
// the ninth and every other one leaves it in its background, and horizontal panning 8, which is
// the unshifted position of 9-dot cells. A BIOS mode set brings back 8-dot cells. Leaves the
// flip-flop in the index state.
void SetNineDotCharacters();
// The value of the Horizontal Pixel Panning register that shifts a text screen `dots` dots to the
// left: the dots themselves with 8-dot cells (0..7); with 9-dot cells 8 for none and dots - 1
// for 1..8.
uint8_t PanningFor(uint8_t dots, uint8_t cellDots);
// CRTC register 08h.
void SetPresetRowScan(uint8_t rows);
// CRTC register 13h (Offset): the words from the start of one text row to the next, 40 (28h) in
// the 80-column modes.
void SetRowOffset(uint8_t words);
// In mode 12h: sets pixel (x, y) to `colour` 0..15, leaving the other pixels of its byte.
void PutPlanarPixel(uint16_t x, uint16_t y, uint8_t colour);

}  // namespace zentil
