#include "viewer/reader.h"

#include <algorithm>

#include "platform/dos_files.h"

namespace zentil {

namespace {

constexpr uint8_t kReadOnly = 0;

// Reads one block from the file's current position into the buffer, for the bytes from
// `bufferStart` on. A block that comes back short ends the file there: at the real end of the
// file that is where its size already says, and a file cut shorter while it is read ends where
// its bytes end instead of at bytes the buffer still holds from before.
void ReadBlock(FileReader& reader) {
  reader.index = 0;
  FileRead(reader.file, kReaderBufferBytes, reader.buffer.data());
  if (bytesRead < kReaderBufferBytes)
    reader.fileSize = std::min(reader.fileSize, reader.bufferStart + int32_t{bytesRead});
  reader.available = static_cast<uint32_t>(
      std::clamp(reader.fileSize - reader.bufferStart, 0, int32_t{kReaderBufferBytes}));
}

}  // namespace

bool OpenReader(FileReader& reader, const char* fileName) {
  reader.index = 0;
  reader.available = 0;
  reader.bufferStart = 0;
  reader.fileSize = 0;
  reader.open = 0;
  FileOpen(fileName, kReadOnly, reader.file);
  if (dosError != 0)
    return false;
  reader.open = 1;
  // Sizes of 2 GB and more come out negative, and such a file is read as an empty one.
  reader.fileSize = static_cast<int32_t>(FileSizeOf(reader.file));
  ReadBlock(reader);
  return true;
}

void EndReaderAt(FileReader& reader, int32_t end) {
  reader.fileSize = std::min(reader.fileSize, std::max(end, 0));
  reader.available = static_cast<uint32_t>(
      std::clamp(reader.fileSize - reader.bufferStart, 0, static_cast<int32_t>(reader.available)));
  reader.index = std::min(reader.index, reader.available);
}

int TakeByteFromNextBlock(FileReader& reader) {
  if (reader.index < kReaderBufferBytes || AtEnd(reader))
    return -1;
  reader.bufferStart += kReaderBufferBytes;
  ReadBlock(reader);
  if (reader.available == 0)
    return -1;
  return reader.buffer[reader.index++];
}

void CloseReader(FileReader& reader) {
  if (reader.open == 0)
    return;
  FileClose(reader.file);
  reader.open = 0;
}

}  // namespace zentil
