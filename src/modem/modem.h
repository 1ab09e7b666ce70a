// MODEMulate: replaying a file at the pace of a modem line, through a small terminal of its own.
#pragma once

#include <cstdint>

namespace zentil {

// What the replay needs from its caller before it starts.
struct ModemTerminal {
  uint16_t lineSpeed = 0;           // bits per second, 300 to 38,400
  uint8_t terminalPaletteMode = 0;  // the Palette setting: 0 ANSi, 1 Grey, 2 Text
};

extern ModemTerminal modemTerminal;

// Replays `fileName` at `lineSpeed`. Needs mode 3 set. Returns 0 at the end of the file, 255
// when stopped with Esc, else a DOS error code.
uint16_t PlayModem(const char* fileName);

}  // namespace zentil
