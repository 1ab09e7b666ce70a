// The buffered reader of the viewed file: 4,000 bytes at a time through DOS, one byte at a time to
// the loading loop and the interpreter.
#pragma once

#include <array>
#include <cstdint>

namespace zentil {

inline constexpr uint16_t kReaderBufferBytes = 4000;

struct FileReader {
  uint16_t file = 0;  // DOS handle, valid while `open` is set
  uint8_t open = 0;
  std::array<uint8_t, kReaderBufferBytes> buffer{};
  uint32_t index = 0;    // next byte in `buffer`, 0..3,999
  int32_t fileSize = 0;  // bytes the file holds; the reader never returns more
  int32_t consumed = 0;  // bytes returned so far
};

// Opens `fileName` read-only, takes its size and reads the first block. Returns false, with
// nothing left open, when DOS cannot open the file; `dosError` then says why.
bool OpenReader(FileReader& reader, const char* fileName);

// Reads the next block into the buffer from its start.
void RefillReader(FileReader& reader);

// The next byte. The reader never reports the end itself: its callers compare `consumed` with
// `fileSize` first, so no byte from past the end of the file is ever taken.
inline uint8_t NextByte(FileReader& reader) {
  const uint8_t b = reader.buffer[reader.index];
  ++reader.consumed;
  if (++reader.index == kReaderBufferBytes)
    RefillReader(reader);
  return b;
}

// Takes the next byte into `b` when the file still has one; false at its end.
inline bool TakeByte(FileReader& reader, uint8_t& b) {
  if (reader.consumed >= reader.fileSize)
    return false;
  b = NextByte(reader);
  return true;
}

// Closes the file if it is open.
void CloseReader(FileReader& reader);

}  // namespace zentil
