#include "machine/dos/dos.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "machine/machine.h"

namespace zentil::machine {

namespace {

// IOCTL function 4409h: the attribute word of the disk driver for local drives (bit 11: the
// driver supports removable media, which the local driver does for every drive it serves; bit 6:
// generic IOCTL; bit 1: 32-bit sector numbers), and bit 12 alone for redirected drives.
constexpr uint16_t kLocalDriveAttributes = 0x0842;
constexpr uint16_t kRemoteDriveAttributes = 0x1000;

// IOCTL function 4400h: device information of the standard handles. CON: a device (bit 7) that
// is the standard input (bit 0) and output (bit 1), with fast console output (bit 4) and no end
// of file on input (bit 6). AUX and PRN: devices, nothing else.
constexpr uint16_t kConsoleDeviceInfo = 0x80D3;
constexpr uint16_t kOtherDeviceInfo = 0x80C0;
// A file: bits 0-5 the drive, bit 6 "not written since opened".
constexpr uint16_t kFileNotWritten = 0x0040;

bool Redirected(DriveKind kind) {
  return kind == DriveKind::kNetwork || kind == DriveKind::kCdRom;
}

}  // namespace

Dos::Dos(Machine& machine) : machine_(machine), drives_(machine.config()) {
  machine.WriteVector(0x21, machine.RegisterHandler(0xF000, [this](Regs& r) { Service(r); }));
}

Dos::~Dos() {
  for (OpenFile& file : files_) {
    if (file.fd >= 0)
      close(file.fd);
  }
}

void Dos::Fail(Regs& regs, DosError error) {
  regs.carry = true;
  regs.ax = static_cast<uint16_t>(error);
}

std::string_view Dos::PathArgument(const void* text) {
  if (text == nullptr)
    return {};
  const char* chars = static_cast<const char*>(text);
  return std::string_view(chars, strnlen(chars, kMaxDosPath + 1));
}

void Dos::Service(Regs& r) {
  r.carry = false;
  switch (r.ah()) {
    case 0x00:  // terminate
      machine_.Terminate(0);
    case 0x02:  // character output
      WriteConsole(std::string(1, static_cast<char>(r.dl())));
      r.set_al(r.dl());
      break;
    case 0x06:  // direct console I/O: DL = FFh asks for input, of which there is none here
      if (r.dl() == 0xFF) {
        r.set_al(0);
        r.zero = true;
      } else {
        WriteConsole(std::string(1, static_cast<char>(r.dl())));
        r.set_al(r.dl());
      }
      break;
    case 0x09:
      WriteDollarString(r);
      break;
    case 0x0D:  // disk reset: nothing is ever written, so nothing is flushed
      break;
    case 0x0E:
      SelectDisk(r);
      break;
    case 0x19:
      r.set_al(static_cast<uint8_t>(drives_.currentDrive()));
      break;
    case 0x1A:
      dta_ = static_cast<uint8_t*>(r.dsPtr);
      break;
    case 0x25:  // set interrupt vector AL to DS:DX; interrupts are off inside INT 21h
      machine_.WriteVector(r.al(), FarPtr{r.dx, r.ds});
      break;
    case 0x2F:
      r.esPtr = Dta();
      break;
    case 0x30:
      r.set_al(kVersionMajor);
      r.set_ah(kVersionMinor);
      r.bx = 0xFF00;  // OEM FFh, no serial number
      r.cx = 0;
      break;
    case 0x35: {
      const FarPtr vector = machine_.ReadVector(r.al());
      r.es = vector.segment;
      r.bx = vector.offset;
      break;
    }
    case 0x39:  // make directory
    case 0x3A:  // remove directory
    case 0x3C:  // create
    case 0x41:  // delete
    case 0x56:  // rename
    case 0x5A:  // create temporary file
    case 0x5B:  // create new file
      Fail(r, DosError::kAccessDenied);
      break;
    case 0x3B:
      ChangeDirectory(r);
      break;
    case 0x3D:
      Open(r);
      break;
    case 0x3E:
      Close(r);
      break;
    case 0x3F:
      Read(r);
      break;
    case 0x40:
      Write(r);
      break;
    case 0x42:
      Seek(r);
      break;
    case 0x43:
      Attributes(r);
      break;
    case 0x44:
      Ioctl(r);
      break;
    case 0x47:
      GetCurrentDirectory(r);
      break;
    case 0x4B:
      Execute(r);
      break;
    case 0x4C:
      machine_.Terminate(r.al());
    case 0x4D:
      ReturnCode(r);
      break;
    case 0x4E:
      FindFirst(r);
      break;
    case 0x4F:
      FindNext(r);
      break;
    case 0x6C:
      ExtendedOpen(r);
      break;
    default:
      Fail(r, DosError::kInvalidFunction);
      break;
  }
}

void Dos::SelectDisk(Regs& r) {
  // A drive that does not exist is ignored; the caller sees it by asking for the current drive.
  drives_.Select(r.dl());
  r.set_al(static_cast<uint8_t>(drives_.LastDrive()));
}

void Dos::ChangeDirectory(Regs& r) {
  const std::string_view path = PathArgument(r.dsPtr);
  if (path.empty())
    return Fail(r, DosError::kPathNotFound);
  DirectoryLocation location;
  DosError e = drives_.ResolveDirectory(path, location);
  if (e == DosError::kNone)
    e = drives_.SetCurrentDirectory(location);
  if (e != DosError::kNone)
    return Fail(r, DosError::kPathNotFound);
}

void Dos::GetCurrentDirectory(Regs& r) {
  const int drive = r.dl() == 0 ? drives_.currentDrive() : r.dl() - 1;
  if (!drives_.Exists(drive))
    return Fail(r, DosError::kInvalidDrive);
  if (r.dsPtr == nullptr)
    return Fail(r, DosError::kInvalidFunction);
  // The buffer must hold kMaxCurrentDirectory bytes; the text is never longer.
  const std::string text = drives_.CurrentDirectoryText(drive);
  std::memcpy(r.dsPtr, text.c_str(), text.size() + 1);
  r.ax = 0x0100;
}

void Dos::Ioctl(Regs& r) {
  switch (r.al()) {
    case 0x00: {  // device information of a handle
      if (r.bx < kFirstFileHandle) {
        r.dx = r.bx <= 2 ? kConsoleDeviceInfo : kOtherDeviceInfo;
        return;
      }
      const OpenFile* file = FindFile(r.bx);
      if (file == nullptr)
        return Fail(r, DosError::kInvalidHandle);
      r.dx = static_cast<uint16_t>(kFileNotWritten | file->drive);
      return;
    }
    case 0x08:    // is the block device removable
    case 0x09: {  // is the drive remote
      const int drive = r.bl() == 0 ? drives_.currentDrive() : r.bl() - 1;
      const Drive* d = drives_.Get(drive);
      if (d == nullptr)
        return Fail(r, DosError::kInvalidDrive);
      if (r.al() == 0x09) {
        r.dx = Redirected(d->kind) ? kRemoteDriveAttributes : kLocalDriveAttributes;
        return;
      }
      // Redirected drives (network shares, and the CD-ROM extensions' drives, which are
      // redirected too) have no block driver to ask: invalid function.
      if (Redirected(d->kind))
        return Fail(r, DosError::kInvalidFunction);
      r.ax = d->kind == DriveKind::kRemovable ? 0 : 1;
      return;
    }
    default:
      return Fail(r, DosError::kInvalidFunction);
  }
}

void Dos::PackFolderState(Regs& r) {
  if (r.al() == 0x00) {
    r.set_al(0xFF);
    return;
  }
  if (r.al() != 0x01)
    return;
  DirectoryLocation location;
  if (const DosError e = drives_.ResolveDirectory(PathArgument(r.dsPtr), location);
      e != DosError::kNone) {
    return Fail(r, e);
  }
  r.carry = false;
  r.ax = 0;
  r.bx = 0;
  r.cx = 0;
  if (!location.InPack())
    return;
  PackPlace place;
  if (drives_.ResolvePack(location, place) != DosError::kNone)
    return Fail(r, DosError::kPathNotFound);
  const uint64_t unreached = std::min<uint64_t>(place.listing->unreached, 0xFFFFFFFF);
  if (unreached > 0) {
    r.set_al(1);
    r.bx = static_cast<uint16_t>(unreached >> 16);
    r.cx = static_cast<uint16_t>(unreached);
  } else if (!place.listing->complete) {
    r.set_al(2);
  }
}

void Dos::Multiplex(Regs& r) {
  if (r.ah() == kPackMultiplex)
    return PackFolderState(r);
  if (r.ah() == kHostNamesFunction)
    return HostNames(r);
  int count = 0;
  int first = -1;
  for (int d = 0; d < 26; ++d) {
    const Drive* drive = drives_.Get(d);
    if (drive == nullptr || drive->kind != DriveKind::kCdRom)
      continue;
    ++count;
    if (first < 0)
      first = d;
  }
  // Without CD-ROM drives the extensions are not installed and the call returns unchanged.
  if (count == 0)
    return;
  switch (r.ax) {
    case 0x1100:  // installation check
      r.set_al(0xFF);
      break;
    case 0x1500:  // drive letters: BX how many, CX the first (0 = A)
      r.bx = static_cast<uint16_t>(count);
      r.cx = static_cast<uint16_t>(first);
      break;
    case 0x150B: {  // drive check: AX nonzero for a CD-ROM drive, BX the signature
      const Drive* drive = drives_.Get(r.cx);
      r.ax = (drive != nullptr && drive->kind == DriveKind::kCdRom) ? 0xFFFF : 0;
      r.bx = 0xADAD;
      break;
    }
    case 0x150C:  // version
      r.bx = kCdVersion;
      break;
    default:
      break;
  }
}

void Dos::NetworkInterrupt(Regs& r) {
  if (r.ah() != 0x00)
    return;
  bool network = false;
  for (int d = 0; d < 26; ++d) {
    const Drive* drive = drives_.Get(d);
    if (drive != nullptr && drive->kind == DriveKind::kNetwork)
      network = true;
  }
  if (network)
    r.set_ah(0xFF);
  r.carry = machine_.config().netBiosEmulation;
}

}  // namespace zentil::machine
