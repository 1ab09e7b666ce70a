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
  uint32_t index = 0;       // next byte in `buffer`, 0..4,000
  uint32_t available = 0;   // bytes of the file in `buffer`: `index` never passes them
  int32_t bufferStart = 0;  // the file offset of buffer[0]
  int32_t fileSize = 0;     // bytes the file holds; the reader never returns more
};

// Bytes returned so far.
inline int32_t Consumed(const FileReader& reader) {
  return reader.bufferStart + static_cast<int32_t>(reader.index);
}

// Whether every byte of the file has been returned.
inline bool AtEnd(const FileReader& reader) {
  return Consumed(reader) >= reader.fileSize;
}

// Opens `fileName` read-only, takes its size and reads the first block. Returns false, with
// nothing left open, when DOS cannot open the file; `dosError` then says why.
bool OpenReader(FileReader& reader, const char* fileName);

// Ends the file for the reader at `end` bytes, when it holds more: the bytes from there on are
// never returned.
void EndReaderAt(FileReader& reader, int32_t end);

// TakeByte once the buffer is used up: reads the next block when the file goes on past it.
// Returns the byte, or -1 at the end of the file.
int TakeByteFromNextBlock(FileReader& reader);

// Takes the next byte into `b` when the file still has one; false at its end. No byte from past
// the end of the file is ever returned.
inline bool TakeByte(FileReader& reader, uint8_t& b) {
  if (reader.index < reader.available) [[likely]] {
    b = reader.buffer[reader.index++];
    return true;
  }
  const int next = TakeByteFromNextBlock(reader);
  if (next < 0)
    return false;
  b = static_cast<uint8_t>(next);
  return true;
}

// Closes the file if it is open.
void CloseReader(FileReader& reader);

}  // namespace zentil
