// Drives and directories: current drive, drive queries, current directory.
#pragma once

#include <array>
#include <cstdint>

#include "platform/strings.h"

namespace zentil {

struct DriveInfo {
  uint8_t present = 0;  // 1 or 0
  uint8_t fixed = 0;    // 1 fixed, 0 removable
  uint8_t remote = 0;   // 1 or 0
};

using DriveTable = std::array<DriveInfo, 26>;  // A to Z

extern uint16_t driveError;  // 0 success, 15 when a drive change had no effect

uint8_t GetCurrentDrive();  // 0 = A
void SetCurrentDrive(uint8_t drive);
void QueryDrives(DriveTable& table);

// The current drive and directory with its drive prefix ("C:\ART"), as DOS gives it.
ShortString GetCurrentDirectory();
// Changes the current directory (and, with a drive prefix, the current drive); sets `dosError`.
void ChangeDirectory(const ShortString& path);

void ResetDrivesUnit();

}  // namespace zentil
