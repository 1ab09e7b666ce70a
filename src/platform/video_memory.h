// Direct access to the display memory the program draws into: text memory at B800h and graphics
// memory at A000h, as a DOS program reaches them through a far pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentil {

inline constexpr uint32_t kTextSegmentBase = 0xB8000;
inline constexpr uint32_t kGraphicsSegmentBase = 0xA0000;

void PokeText(uint32_t offset, uint8_t value);
uint8_t PeekText(uint32_t offset);
void CopyToText(uint32_t offset, const void* source, size_t count);
void CopyFromText(uint32_t offset, void* destination, size_t count);

void PokeGraphics(uint32_t offset, uint8_t value);
uint8_t PeekGraphics(uint32_t offset);
void CopyToGraphics(uint32_t offset, const void* source, size_t count);

}  // namespace zentil
