// The video parameter table of the VGA BIOS: the register values of each mode it sets, and the
// default colour sets it loads into the DAC. Shared by the mode set and by the services that need
// to know a mode's memory layout.
#pragma once

#include <array>
#include <cstdint>

namespace zentil::machine::video {

enum class MemoryLayout : uint8_t {
  kText,    // character/attribute pairs in planes 0 and 1 at B8000h, fonts in plane 2
  kPlanar,  // four bit planes at A0000h, one bit per pixel in each (mode 12h)
  kChained  // one byte per pixel at A0000h, spread over the planes by chain 4 (mode 13h)
};

struct ModeParameters {
  uint8_t mode = 0;
  MemoryLayout layout = MemoryLayout::kText;
  uint8_t columns = 0;
  uint8_t rows = 0;
  uint8_t charHeight = 0;
  uint16_t pageSize = 0;                // bytes of one display page (BIOS data area 044Ch)
  uint16_t cursorShape = 0;             // start line high, end line low (0460h)
  uint8_t cgaModeControl = 0;           // the CGA mode register value kept at 0465h
  uint8_t misc = 0;                     // Miscellaneous Output Register (write 3C2h)
  std::array<uint8_t, 4> sequencer{};   // Sequencer registers 01h-04h
  std::array<uint8_t, 25> crtc{};       // CRTC registers 00h-18h
  std::array<uint8_t, 20> attribute{};  // Attribute registers 00h-13h
  std::array<uint8_t, 9> graphics{};    // Graphics Controller registers 00h-08h
};

// Scan lines a text mode is set up with, as selected by INT 10h AH=12h BL=30h.
enum class TextScanLines : uint8_t { k200, k350, k400 };

// The parameters of `mode` (00h-03h, 12h, 13h), or null for a mode this BIOS does not set. The
// scan-line selection applies to the text modes only.
const ModeParameters* FindMode(uint8_t mode, TextScanLines scanLines);

// The 64 colours of the EGA, in the order of the 6-bit attribute value rgbRGB, as 6-bit DAC
// intensities red, green, blue.
const std::array<uint8_t, 64 * 3>& EgaColours();
// The 256 colours the BIOS loads for mode 13h.
const std::array<uint8_t, 256 * 3>& StandardColours256();

// The ROM font with `charHeight` scan lines per glyph: 8, 14, or 16 for any other height.
const uint8_t* RomFont(uint8_t charHeight);

}  // namespace zentil::machine::video
