#include "platform/video_memory.h"

#include "platform/pc.h"

namespace zentil {

void PokeText(uint32_t offset, uint8_t value) {
  Pc().Write8(kTextSegmentBase + offset, value);
}
uint8_t PeekText(uint32_t offset) {
  return Pc().Read8(kTextSegmentBase + offset);
}
void CopyToText(uint32_t offset, const void* source, size_t count) {
  Pc().WriteBlock(kTextSegmentBase + offset, source, count);
}
void CopyFromText(uint32_t offset, void* destination, size_t count) {
  Pc().ReadBlock(kTextSegmentBase + offset, destination, count);
}

void PokeGraphics(uint32_t offset, uint8_t value) {
  Pc().Write8(kGraphicsSegmentBase + offset, value);
}
uint8_t PeekGraphics(uint32_t offset) {
  return Pc().Read8(kGraphicsSegmentBase + offset);
}
void CopyToGraphics(uint32_t offset, const void* source, size_t count) {
  Pc().WriteBlock(kGraphicsSegmentBase + offset, source, count);
}

}  // namespace zentil
