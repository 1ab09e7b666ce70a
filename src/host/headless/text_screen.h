// Captures of text memory: the visible screen as UTF-8 text, and the raw 32 KB at B800h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zentil::machine {
class Machine;
}

namespace zentil::host {

inline constexpr uint32_t kTextMemoryStart = 0xB8000;
inline constexpr uint32_t kTextMemorySize = 0x8000;

// `rows` rows of `columns` cells (character, attribute), row after row, as text: each character
// as its code page 437 glyph in UTF-8, each row ending in a line feed, with the blank cells at the
// end of a row left off (codes 0, 32 and 255, which all show as blanks).
std::string TextCellsToUtf8(std::span<const uint8_t> cells, int columns, int rows);

// The screen the BIOS data area describes: its columns (0044Ah), its rows (00484h, plus one) and
// the active page's start in text memory (0044Eh), read through the machine's memory, wrapping
// within the 32 KB of text memory as the CRTC's addresses do.
std::string ReadTextScreen(const machine::Machine& machine);

// The 32 KB of text memory at B800h.
std::vector<uint8_t> ReadTextMemory(const machine::Machine& machine);

}  // namespace zentil::host
