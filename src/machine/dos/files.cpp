// File handles: open (3Dh), extended open (6Ch), close (3Eh), read (3Fh), write (40h), seek
// (42h) and attributes (43h). Files are only ever opened for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "machine/dos/dos.h"

namespace zentil::machine {

namespace {

constexpr uint8_t kAccessRead = 0;
constexpr uint8_t kAccessReadWrite = 2;

DosError FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ELOOP:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case ENOMEM:
      return DosError::kNotEnoughMemory;
    default:
      return DosError::kAccessDenied;
  }
}

}  // namespace

Dos::OpenFile* Dos::FindFile(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount)
    return nullptr;
  OpenFile& file = files_[handle];
  return file.Open() ? &file : nullptr;
}

DosError Dos::OpenEntry(const EntryLocation& entry, uint16_t& handle) {
  // Directories cannot be opened as files. Pipes, sockets and devices are never opened at all:
  // opening a pipe waits for a writer, and a device may be anything.
  if (entry.info.kind != EntryKind::kFile)
    return DosError::kAccessDenied;
  int slot = kFirstFileHandle;
  while (slot < kHandleCount && files_[slot].Open())
    ++slot;
  if (slot == kHandleCount)
    return DosError::kTooManyOpenFiles;

  if (entry.directory.InPack()) {
    OpenFile file;
    file.drive = entry.directory.drive;
    if (const DosError e = drives_.OpenMember(entry, file.member, file.packPath, file.packStamp);
        e != DosError::kNone) {
      return e;
    }
    files_[slot] = std::move(file);
    handle = static_cast<uint16_t>(slot);
    return DosError::kNone;
  }

  // O_NONBLOCK keeps even a pipe swapped in since the check above from blocking the open; the
  // check after it turns such a thing away.
  const int fd = open(entry.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return FromErrno(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return DosError::kAccessDenied;
  }
  OpenFile file;
  file.fd = fd;
  file.drive = entry.directory.drive;
  files_[slot] = std::move(file);
  handle = static_cast<uint16_t>(slot);
  return DosError::kNone;
}

void Dos::Open(Regs& r) {
  const uint8_t access = r.al() & 0x07;  // bits 4-6 (sharing) and 7 (inheritance) do not matter
  if (access > kAccessReadWrite)
    return Fail(r, DosError::kInvalidAccessCode);
  EntryLocation entry;
  if (const DosError e = drives_.ResolveEntry(PathArgument(r.dsPtr), entry); e != DosError::kNone) {
    return Fail(r, e);
  }
  // Write access to an existing file is refused as for a read-only file.
  if (access != kAccessRead)
    return Fail(r, DosError::kAccessDenied);
  uint16_t handle = 0;
  if (const DosError e = OpenEntry(entry, handle); e != DosError::kNone)
    return Fail(r, e);
  r.ax = handle;
}

void Dos::ExtendedOpen(Regs& r) {
  if (r.al() != 0x00)
    return Fail(r, DosError::kInvalidFunction);
  const uint8_t access = r.bl() & 0x07;
  const int ifExists = r.dx & 0x0F;          // 0 fail, 1 open, 2 replace
  const int ifMissing = (r.dx >> 4) & 0x0F;  // 0 fail, 1 create
  if (access > kAccessReadWrite)
    return Fail(r, DosError::kInvalidAccessCode);
  if (ifExists > 2 || ifMissing > 1 || (r.dx & 0xFF00) != 0) {
    return Fail(r, DosError::kInvalidFunction);
  }
  EntryLocation entry;
  const DosError e = drives_.ResolveEntry(PathArgument(r.dsPtr), entry);
  if (e == DosError::kFileNotFound) {
    return Fail(r, ifMissing == 1 ? DosError::kAccessDenied : DosError::kFileNotFound);
  }
  if (e != DosError::kNone)
    return Fail(r, e);
  if (ifExists == 0)
    return Fail(r, DosError::kFileExists);
  if (ifExists == 2 || access != kAccessRead)
    return Fail(r, DosError::kAccessDenied);
  uint16_t handle = 0;
  if (const DosError open = OpenEntry(entry, handle); open != DosError::kNone) {
    return Fail(r, open);
  }
  r.ax = handle;
  r.cx = 1;  // the file was opened
}

void Dos::Close(Regs& r) {
  if (r.bx < kFirstFileHandle)
    return;  // the standard devices stay
  OpenFile* file = FindFile(r.bx);
  if (file == nullptr)
    return Fail(r, DosError::kInvalidHandle);
  if (file->fd >= 0)
    close(file->fd);
  *file = OpenFile{};
}

void Dos::Read(Regs& r) {
  if (r.bx < kFirstFileHandle) {
    r.ax = 0;  // the standard devices have no input here: end of file at once
    return;
  }
  OpenFile* file = FindFile(r.bx);
  if (file == nullptr)
    return Fail(r, DosError::kInvalidHandle);
  if (r.cx > 0 && r.dsPtr == nullptr)
    return Fail(r, DosError::kAccessDenied);
  // The position is a 32-bit number; a read never moves it past the last one.
  const uint32_t count = std::min<uint32_t>(r.cx, 0xFFFFFFFFu - file->position);
  auto* buffer = static_cast<uint8_t*>(r.dsPtr);
  if (file->member) {
    // The bytes were unpacked from the pack as it was; once it has changed or gone they are
    // no longer its bytes.
    const std::optional<PackStamp> now = StampOfPath(file->packPath);
    if (!now || !(*now == file->packStamp))
      return Fail(r, DosError::kReadFault);
    const std::vector<uint8_t>& bytes = file->member->bytes;
    const uint32_t done =
        file->position >= bytes.size()
            ? 0
            : static_cast<uint32_t>(std::min<uint64_t>(count, bytes.size() - file->position));
    if (done > 0)
      std::memcpy(buffer, bytes.data() + file->position, done);
    file->position += done;
    r.ax = static_cast<uint16_t>(done);
    return;
  }
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = pread(file->fd, buffer + done, count - done, off_t{file->position} + done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return Fail(r, DosError::kAccessDenied);
    if (n == 0)
      break;
    done += static_cast<uint32_t>(n);
  }
  file->position += done;
  r.ax = static_cast<uint16_t>(done);
}

void Dos::Write(Regs& r) {
  if (r.bx <= 2) {  // CON
    if (r.cx > 0 && r.dsPtr != nullptr) {
      WriteConsole(std::string_view(static_cast<const char*>(r.dsPtr), r.cx));
    }
    r.ax = r.dsPtr != nullptr ? r.cx : 0;
    return;
  }
  if (r.bx < kFirstFileHandle) {  // AUX and PRN take everything and go nowhere
    r.ax = r.cx;
    return;
  }
  if (FindFile(r.bx) == nullptr)
    return Fail(r, DosError::kInvalidHandle);
  Fail(r, DosError::kAccessDenied);  // files are open for reading only
}

void Dos::Seek(Regs& r) {
  if (r.bx < kFirstFileHandle) {  // devices have no position
    r.ax = 0;
    r.dx = 0;
    return;
  }
  OpenFile* file = FindFile(r.bx);
  if (file == nullptr)
    return Fail(r, DosError::kInvalidHandle);
  uint32_t base = 0;
  switch (r.al()) {
    case 0:
      break;
    case 1:
      base = file->position;
      break;
    case 2: {
      if (file->member) {
        base = static_cast<uint32_t>(file->member->bytes.size());
        break;
      }
      struct stat st {};
      if (fstat(file->fd, &st) != 0)
        return Fail(r, DosError::kAccessDenied);
      base = st.st_size >= 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
      break;
    }
    default:
      return Fail(r, DosError::kInvalidFunction);
  }
  // DOS keeps the position as an unsigned 32-bit number: a move before the start is not an error
  // but wraps round to a position far past the end, where reads find nothing.
  const uint32_t offset = (uint32_t{r.cx} << 16) | r.dx;
  file->position = base + offset;
  r.ax = static_cast<uint16_t>(file->position);
  r.dx = static_cast<uint16_t>(file->position >> 16);
}

void Dos::Attributes(Regs& r) {
  if (r.al() > 0x01)
    return Fail(r, DosError::kInvalidFunction);
  EntryLocation entry;
  if (const DosError e = drives_.ResolveEntry(PathArgument(r.dsPtr), entry); e != DosError::kNone) {
    return Fail(r, e);
  }
  if (r.al() == 0x01)
    return Fail(r, DosError::kAccessDenied);
  r.cx = entry.info.attributes;
  r.ax = r.cx;
}

}  // namespace zentil::machine
