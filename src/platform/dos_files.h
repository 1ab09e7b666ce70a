// DOS file handles: open, extended open, seek, size, read, close. Paths are NUL-terminated.
// Failures are recorded in `dosError` (and `bytesRead`); out-parameters are left unchanged.
#pragma once

#include <cstdint>

namespace zentil {

extern uint16_t dosError;   // 0 after a successful file call, else the DOS error code
extern uint16_t bytesRead;  // bytes transferred by the last FileRead; 0 after a failed read

void FileOpen(const char* path, uint8_t mode, uint16_t& handle);
// Returns CX, the action taken, whether or not the open succeeded.
uint16_t FileOpenExtended(const char* path, uint16_t mode, uint16_t attributes, uint16_t action,
                          uint16_t& handle);
// Returns the new position (DX:AX), or 0 when the move failed.
uint32_t FileSeek(uint16_t handle, uint8_t method, int32_t offset);
uint32_t FileSizeOf(uint16_t handle);
void FileRead(uint16_t handle, uint16_t count, void* buffer);
void FileClose(uint16_t handle);

void ResetDosFilesUnit();

}  // namespace zentil
