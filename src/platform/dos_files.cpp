#include "platform/dos_files.h"

#include "platform/pc.h"

namespace zentil {

uint16_t dosError = 0;
uint16_t bytesRead = 0;

namespace {

// Records the outcome of a call: the error code on failure, 0 on success. Returns success.
bool Record(const machine::Regs& r) {
  dosError = r.carry ? r.ax : 0;
  return !r.carry;
}

// DOS function 42h. Returns whether the move succeeded; `position` gets DX:AX when it did.
bool Seek(uint16_t handle, uint8_t method, int32_t offset, uint32_t& position) {
  machine::Regs r;
  r.ax = machine::Word(0x42, method);
  r.bx = handle;
  const auto distance = static_cast<uint32_t>(offset);
  r.cx = static_cast<uint16_t>(distance >> 16);
  r.dx = static_cast<uint16_t>(distance);
  Pc().Int(0x21, r);
  if (!Record(r))
    return false;
  position = (uint32_t{r.dx} << 16) | r.ax;
  return true;
}

}  // namespace

void FileOpen(const char* path, uint8_t mode, uint16_t& handle) {
  machine::Regs r;
  r.ax = machine::Word(0x3D, mode);
  r.dsPtr = const_cast<char*>(path);
  Pc().Int(0x21, r);
  if (Record(r))
    handle = r.ax;
}

uint16_t FileOpenExtended(const char* path, uint16_t mode, uint16_t attributes, uint16_t action,
                          uint16_t& handle) {
  machine::Regs r;
  r.ax = 0x6C00;
  r.bx = mode;
  r.cx = attributes;
  r.dx = action;
  r.dsPtr = const_cast<char*>(path);  // DS:SI
  Pc().Int(0x21, r);
  if (Record(r))
    handle = r.ax;
  return r.cx;
}

uint32_t FileSeek(uint16_t handle, uint8_t method, int32_t offset) {
  uint32_t position = 0;
  Seek(handle, method, offset, position);
  return position;
}

uint32_t FileSizeOf(uint16_t handle) {
  uint32_t position = 0;
  uint32_t size = 0;
  uint32_t ignored = 0;
  if (!Seek(handle, 1, 0, position))
    return 0;
  if (!Seek(handle, 2, 0, size))
    return 0;
  if (!Seek(handle, 0, static_cast<int32_t>(position), ignored))
    return 0;
  return size;
}

void FileRead(uint16_t handle, uint16_t count, void* buffer) {
  machine::Regs r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = count;
  r.dsPtr = buffer;
  Pc().Int(0x21, r);
  bytesRead = Record(r) ? r.ax : 0;
}

void FileClose(uint16_t handle) {
  machine::Regs r;
  r.ax = 0x3E00;
  r.bx = handle;
  Pc().Int(0x21, r);
  Record(r);
}

void ResetDosFilesUnit() {
  dosError = 0;
  bytesRead = 0;
}

}  // namespace zentil
