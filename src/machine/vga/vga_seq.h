// The VGA sequencer (3C4h index, 3C5h data): dot clocking, which planes CPU writes reach, where the
// character generator finds its fonts and how CPU addresses map onto the planes.
#pragma once

#include <cstdint>

#include "machine/vga/bits.h"

namespace zentil::machine {

struct Sequencer {
  // Reset Register (Index 00h)
  struct Reset {
    uint8_t raw = 0x03;
    bool asynchronousResetOff() const { return Flag<0>(raw); }
    bool synchronousResetOff() const { return Flag<1>(raw); }
  };

  // Clocking Mode Register (Index 01h)
  struct ClockingMode {
    uint8_t raw = 0x01;
    // 1: character clocks are 8 dots wide; 0: 9 dots.
    bool eightDotChars() const { return Flag<0>(raw); }
    bool shiftLoadRate() const { return Flag<2>(raw); }
    // The dot clock is divided by two: 320- and 360-dot modes, each dot shown twice.
    bool dotClockHalved() const { return Flag<3>(raw); }
    bool shiftFour() const { return Flag<4>(raw); }
    bool screenOff() const { return Flag<5>(raw); }
  };

  // Map Mask Register (Index 02h)
  struct MapMask {
    uint8_t raw = 0x03;
    uint8_t planes() const { return Bits<0, 4>(raw); }
  };

  // Character Map Select Register (Index 03h)
  struct CharacterMapSelect {
    uint8_t raw = 0x00;
    // Map A serves cells whose attribute bit 3 is 1, map B those whose bit 3 is 0.
    uint8_t mapA() const { return static_cast<uint8_t>(Bits<2, 2>(raw) | (Bits<5, 1>(raw) << 2)); }
    uint8_t mapB() const { return static_cast<uint8_t>(Bits<0, 2>(raw) | (Bits<4, 1>(raw) << 2)); }
  };

  // Sequencer Memory Mode Register (Index 04h)
  struct MemoryMode {
    uint8_t raw = 0x02;
    bool extendedMemory() const { return Flag<1>(raw); }
    // 0: CPU writes go to planes 0/2 at even and 1/3 at odd addresses.
    bool oddEvenDisabled() const { return Flag<2>(raw); }
    // The low two address bits pick the plane: the 256-colour packed-pixel mode.
    bool chain4() const { return Flag<3>(raw); }
  };

  // Sequencer Address Register (3C4h)
  uint8_t index = 0;
  Reset reset;
  ClockingMode clockingMode;
  MapMask mapMask;
  CharacterMapSelect characterMapSelect;
  MemoryMode memoryMode;

  uint8_t ReadData() const;
  void WriteData(uint8_t value);
};

// Offset in plane 2 of character map `map` (0..7), as the character map select fields number
// them: maps 0-3 at 16 KB steps, maps 4-7 in the 8 KB gaps between them.
constexpr uint32_t FontMapOffset(uint8_t map) {
  return ((map & 3u) * 2u + (map >> 2)) * 0x2000u;
}

}  // namespace zentil::machine
