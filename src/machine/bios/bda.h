// Addresses of the BIOS data area (segment 0040h) that the ROM services and the program use.
#pragma once

#include <cstdint>

namespace zentil::machine::bda {

inline constexpr uint32_t kBase = 0x400;

inline constexpr uint32_t kShiftFlags1 = 0x417;      // insert, caps, num, scroll, alt, ctrl, shifts
inline constexpr uint32_t kShiftFlags2 = 0x418;      // keys physically held
inline constexpr uint32_t kAltKeypad = 0x419;        // Alt + keypad digits being typed
inline constexpr uint32_t kKeyBufferHead = 0x41A;    // word: offset in 0040h of the oldest key
inline constexpr uint32_t kKeyBufferTail = 0x41C;    // word: offset where the next key goes
inline constexpr uint32_t kKeyBuffer = 0x41E;        // 16 words, scan code high, character low
inline constexpr uint32_t kVideoMode = 0x449;        // current video mode
inline constexpr uint32_t kColumns = 0x44A;          // word: text columns on screen
inline constexpr uint32_t kPageSize = 0x44C;         // word: bytes per display page
inline constexpr uint32_t kPageStart = 0x44E;        // word: start offset of the active page
inline constexpr uint32_t kCursorPositions = 0x450;  // 8 words: column low, row high, per page
inline constexpr uint32_t kCursorShape = 0x460;      // word: end line low, start line high
inline constexpr uint32_t kActivePage = 0x462;       // active display page
inline constexpr uint32_t kCrtcBase = 0x463;         // word: 3D4h for colour adapters
inline constexpr uint32_t kModeControl = 0x465;      // last value written to the mode control
inline constexpr uint32_t kPalette = 0x466;          // CGA palette register
inline constexpr uint32_t kTimerTicks = 0x46C;       // dword: timer ticks since midnight
inline constexpr uint32_t kTimerOverflow = 0x470;    // passed midnight
inline constexpr uint32_t kKeyBufferStart = 0x480;   // word: offset of the buffer's first word
inline constexpr uint32_t kKeyBufferEnd = 0x482;     // word: offset just past the buffer
inline constexpr uint32_t kRowsMinusOne = 0x484;     // text rows on screen minus 1
inline constexpr uint32_t kCharHeight = 0x485;       // word: scan lines per character
inline constexpr uint32_t kEgaMisc = 0x487;          // EGA/VGA control
inline constexpr uint32_t kEgaSwitches = 0x488;      // EGA feature bits and switches
inline constexpr uint32_t kVgaFlags = 0x489;         // VGA mode-set options (scan-line selection)
inline constexpr uint32_t kKeyboardFlags3 = 0x496;   // E0/E1 prefix seen, enhanced keyboard
inline constexpr uint32_t kKeyboardFlags4 = 0x497;   // keyboard LEDs

// Ticks in a day as the BIOS counts them (1800B0h).
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace zentil::machine::bda
