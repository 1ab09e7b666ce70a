#include "platform/drives.h"

#include <array>

#include "platform/dos_files.h"
#include "platform/pc.h"

namespace zentil {

uint16_t driveError = 0;

namespace {

constexpr uint16_t kInvalidDrive = 15;
// IOCTL 4409h: bit 11 of the attribute word is set by the local disk driver; the test for "not
// remote" is on this bit, not on bit 12 (remote).
constexpr uint16_t kLocalDriverBit = 0x0800;

}  // namespace

uint8_t GetCurrentDrive() {
  machine::Regs r;
  r.ax = 0x1900;
  Pc().Int(0x21, r);
  return r.al();
}

void SetCurrentDrive(uint8_t drive) {
  const uint8_t before = GetCurrentDrive();
  if (drive == before) {
    driveError = 0;
    return;
  }
  machine::Regs r;
  r.ax = 0x0E00;
  r.set_dl(drive);
  Pc().Int(0x21, r);
  driveError = GetCurrentDrive() == before ? kInvalidDrive : 0;
}

void QueryDrives(DriveTable& table) {
  for (uint8_t n = 1; n <= 26; ++n) {
    DriveInfo& info = table[n - 1];
    machine::Regs removable;
    removable.ax = 0x4408;
    removable.set_bl(n);
    Pc().Int(0x21, removable);
    // AX 0 or 1 is an answer (removable or fixed), but also error 1, invalid function, which is
    // what redirected drives give: those count as present and fixed.
    if (removable.ax == 0 || removable.ax == 1) {
      info.present = 1;
      info.fixed = removable.al();
      machine::Regs remote;
      remote.ax = 0x4409;
      remote.set_bl(n);
      Pc().Int(0x21, remote);
      info.remote = (remote.dx & kLocalDriverBit) != 0 ? 0 : 1;
    } else {
      info = DriveInfo{};
    }
  }
  driveError = 0;
}

ShortString GetCurrentDirectory() {
  ShortString result(std::string(1, static_cast<char>('A' + GetCurrentDrive())) + ":\\");
  std::array<char, 256> buffer{};
  machine::Regs r;
  r.ax = 0x4700;
  r.set_dl(0);  // the current drive
  r.dsPtr = buffer.data();
  Pc().Int(0x21, r);
  if (!r.carry)
    result.Append(buffer.data());
  return result;
}

void ChangeDirectory(const ShortString& path) {
  // A drive prefix selects the drive first, as DOS's own function changes only the directory of
  // the drive it names.
  if (path.length >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z')
      letter = static_cast<char>(letter - 'a' + 'A');
    SetCurrentDrive(static_cast<uint8_t>(letter - 'A'));
    if (driveError != 0) {
      dosError = kInvalidDrive;
      return;
    }
    if (path.length == 2) {
      dosError = 0;
      return;
    }
  }
  std::array<char, 256> buffer{};
  ToZ(buffer.data(), path);
  machine::Regs r;
  r.ax = 0x3B00;
  r.dsPtr = buffer.data();
  Pc().Int(0x21, r);
  dosError = r.carry ? r.ax : 0;
}

void ResetDrivesUnit() {
  driveError = 0;
}

}  // namespace zentil
