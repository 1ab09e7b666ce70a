// The VGA attribute controller (3C0h index and data through one flip-flop, 3C1h data read): the
// sixteen palette registers between pixel values and DAC entries, blinking, pixel panning and the
// display enable.
#pragma once

#include <array>
#include <cstdint>

#include "machine/vga/bits.h"

namespace zentil::machine {

struct AttributeController {
  // Attribute Address Register (3C0h)
  struct Address {
    uint8_t raw = 0x20;
    uint8_t index() const { return Bits<0, 5>(raw); }
    // 0 while the CPU loads the palette registers: the screen then shows the overscan colour.
    bool paletteAddressSource() const { return Flag<5>(raw); }
  };

  // Attribute Mode Control Register (Index 10h)
  struct ModeControl {
    uint8_t raw = 0x0C;
    bool graphics() const { return Flag<0>(raw); }
    bool monochromeEmulation() const { return Flag<1>(raw); }
    // The ninth dot of characters C0h-DFh repeats the eighth, so box-drawing lines join.
    bool lineGraphicsEnable() const { return Flag<2>(raw); }
    // 1: attribute bit 7 blinks the character; 0: it selects the bright backgrounds 8-15.
    bool blinkEnable() const { return Flag<3>(raw); }
    // Pixel panning is reset to 0 below the line compare (the split screen stays put).
    bool pixelPanningMode() const { return Flag<5>(raw); }
    // Two dots form one eight-bit pixel: the 256-colour mode.
    bool eightBitColor() const { return Flag<6>(raw); }
    // Palette bits 5-4 come from colour select bits 1-0 instead.
    bool p54Select() const { return Flag<7>(raw); }
  };

  // Overscan Color Register (Index 11h): the DAC entry of the border.
  struct OverscanColor {
    uint8_t raw = 0x00;
  };

  // Color Plane Enable Register (Index 12h)
  struct ColorPlaneEnable {
    uint8_t raw = 0x0F;
    uint8_t colorPlaneEnable() const { return Bits<0, 4>(raw); }
  };

  // Horizontal Pixel Panning Register (Index 13h)
  struct HorizontalPixelPanning {
    uint8_t raw = 0x08;
    uint8_t pixelShift() const { return Bits<0, 4>(raw); }
  };

  // Color Select Register (Index 14h)
  struct ColorSelect {
    uint8_t raw = 0x00;
    uint8_t colorSelect54() const { return Bits<0, 2>(raw); }
    uint8_t colorSelect76() const { return Bits<2, 2>(raw); }
  };

  Address address;
  // Palette Registers (Index 00h-0Fh): six bits each, the EGA colours of the text modes.
  std::array<uint8_t, 16> palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  ModeControl modeControl;
  OverscanColor overscanColor;
  ColorPlaneEnable colorPlaneEnable;
  HorizontalPixelPanning horizontalPixelPanning;
  ColorSelect colorSelect;
  // The flip-flop of port 3C0h: false when the next write is an index, true when it is data.
  // Reading input status 1 sets it back to the index state.
  bool expectData = false;

  // A write to port 3C0h.
  void Write(uint8_t value);
  // A read of port 3C1h: the register the address register selects.
  uint8_t ReadData() const;
  void ResetFlipFlop() { expectData = false; }

  // The DAC entry that pixel value `colour` (0..15) shows through the palette registers.
  uint8_t DacIndex(uint8_t colour) const;
};

}  // namespace zentil::machine
