// What the attribute controller makes of one text cell on one scan line: the font map its
// attribute selects, the glyph row, the blink rule for bit 7 and the colour plane enable. The
// scan-out draws every text line through it, and so does anything that draws whole canvases with
// the card's fonts and colours, so that both show the same dots.
#pragma once

#include <cstdint>

#include "machine/vga/vga_dac.h"

namespace zentil::machine {

class Vga;

// Which half of the blink cycle characters with bit 7 set are drawn in.
enum class BlinkPhase : uint8_t {
  kCurrent,  // the phase of the frame being shown
  kShown,    // the half in which blinking characters are visible
};

// One cell on one scan line: the glyph row's dots (bit 7 the leftmost) and the attribute palette
// registers of its two colours.
struct CellLine {
  uint8_t glyph = 0;
  uint8_t foreground = 0;
  uint8_t background = 0;
};

struct CellGlyph {
  const uint8_t* rows = nullptr;  // the glyph's 32 rows in the font plane
  uint8_t foreground = 0;
  uint8_t background = 0;
  bool hidden = false;  // a blinking character in the half of the cycle that hides it
};

class TextCellDecoder {
 public:
  // Takes the sequencer, attribute controller and font plane as they stand.
  TextCellDecoder(const Vga& vga, BlinkPhase phase);

  // The cell on every scan line at once: the glyph's rows, and its two colours.
  CellGlyph Glyph(uint8_t code, uint8_t attribute) const {
    // Font maps start at multiples of 8 KB below 64 KB, so a glyph's 32 rows never cross the
    // plane's end.
    CellGlyph cell;
    cell.rows = fonts_ + ((attribute & 0x08) ? fontA_ : fontB_) + code * 32u;
    uint8_t background = static_cast<uint8_t>(attribute >> 4);
    if (blinkEnable_) {
      // Bit 7 blinks the character; the background then has only three bits.
      background &= 0x07;
      cell.hidden = (attribute & 0x80) && !blinkVisible_;
    }
    cell.foreground = attribute & 0x0F & planeEnable_;
    cell.background = background & planeEnable_;
    return cell;
  }

  CellLine Decode(uint8_t code, uint8_t attribute, uint32_t rowScan) const {
    const CellGlyph cell = Glyph(code, attribute);
    return {cell.hidden ? uint8_t{0} : cell.rows[rowScan & 31u], cell.foreground, cell.background};
  }

  // Scan lines per character row: the CRTC's maximum scan line + 1.
  uint32_t CellHeight() const { return cellHeight_; }

 private:
  const uint8_t* fonts_;
  uint32_t fontA_ = 0;
  uint32_t fontB_ = 0;
  uint32_t cellHeight_ = 16;
  bool blinkEnable_ = false;
  bool blinkVisible_ = true;
  uint8_t planeEnable_ = 0x0F;
};

// The colour an attribute palette register shows: the DAC entry it selects, through the pixel
// mask.
DacColour AttributeColour(const Vga& vga, uint8_t paletteRegister);

// The colour a byte of the 256-colour mode shows: the DAC entry it names, through the pixel mask.
DacColour PixelColour(const Vga& vga, uint8_t value);

}  // namespace zentil::machine
