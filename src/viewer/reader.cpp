#include "viewer/reader.h"

#include <algorithm>

#include "platform/dos_files.h"

namespace zentil {

namespace {

constexpr uint8_t kReadOnly = 0;

// Reads one block from the file's current position into the buffer. A block that comes back
// short ends the file there: at the real end of the file that is where its size already says,
// and a file cut shorter while it is read ends where its bytes end instead of at bytes the buffer
// still holds from before.
void ReadBlock(FileReader& reader) {
  FileRead(reader.file, kReaderBufferBytes, reader.buffer.data());
  if (bytesRead < kReaderBufferBytes)
    reader.fileSize = std::min(reader.fileSize, reader.consumed + int32_t{bytesRead});
}

}  // namespace

bool OpenReader(FileReader& reader, const char* fileName) {
  reader.index = 0;
  reader.consumed = 0;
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

void RefillReader(FileReader& reader) {
  reader.index = 0;
  ReadBlock(reader);
}

void CloseReader(FileReader& reader) {
  if (reader.open == 0)
    return;
  FileClose(reader.file);
  reader.open = 0;
}

}  // namespace zentil
