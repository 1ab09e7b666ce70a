// The host names extension (INT 2Fh, AH = CEh): what DOS's short names hide of an entry, its long
// name, whether a folder is a pack, and an identity by which a program that walks folders knows
// a folder it has already walked (through a symbolic link or a bind mount). The layout of the
// calls is in dos.h.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "machine/dos/dos.h"

namespace zentil::machine {

namespace {

constexpr size_t kKindAt = 0;
constexpr size_t kIdentityAt = 2;
constexpr size_t kNameAt = 10;
constexpr size_t kLongestName = Dos::kEntryRecordSize - kNameAt - 1;

enum class EntryRecordKind : uint8_t { kFile = 0, kFolder = 1, kPack = 2, kOther = 3 };

EntryRecordKind RecordKind(EntryKind kind) {
  switch (kind) {
    case EntryKind::kFile:
      return EntryRecordKind::kFile;
    case EntryKind::kDirectory:
      return EntryRecordKind::kFolder;
    case EntryKind::kPack:
      return EntryRecordKind::kPack;
    case EntryKind::kSpecial:
      break;
  }
  return EntryRecordKind::kOther;
}

// A mix of the host's device and inode numbers (the finaliser of SplitMix64 over both), never 0.
// Two distinct host objects share an identity with a chance of about one in 2^64.
uint64_t IdentityOf(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0)
    return 0;
  uint64_t x =
      static_cast<uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(st.st_ino);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x == 0 ? 1 : x;
}

void WriteRecord(uint8_t* record, EntryRecordKind kind, uint64_t identity,
                 const std::string& longName) {
  std::memset(record, 0, Dos::kEntryRecordSize);
  record[kKindAt] = static_cast<uint8_t>(kind);
  for (int i = 0; i < 8; ++i)
    record[kIdentityAt + i] = static_cast<uint8_t>(identity >> (8 * i));
  std::memcpy(record + kNameAt, longName.data(), std::min(longName.size(), kLongestName));
}

}  // namespace

void Dos::HostNames(Regs& r) {
  switch (r.al()) {
    case 0x00:
      r.set_al(0xFF);
      r.bx = kHostNamesSignature;
      return;
    case 0x01:
      return DescribeEntry(r);
    default:
      // As for any multiplex function a resident program does not know: nothing changes.
      return;
  }
}

void Dos::DescribeEntry(Regs& r) {
  r.carry = false;
  const std::string_view path = PathArgument(r.dsPtr);
  auto* record = static_cast<uint8_t*>(r.esPtr);
  if (path.empty() || record == nullptr)
    return Fail(r, DosError::kPathNotFound);

  EntryLocation entry;
  const DosError e = drives_.ResolveEntry(path, entry);
  if (e != DosError::kNone) {
    // A drive's root (or a folder given with its closing backslash) is a folder, not an entry.
    DirectoryLocation folder;
    if (drives_.ResolveDirectory(path, folder) != DosError::kNone || folder.InPack())
      return Fail(r, e);
    const std::string name = folder.parts.empty() ? std::string() : folder.parts.back();
    return WriteRecord(record, EntryRecordKind::kFolder, IdentityOf(drives_.HostPath(folder)),
                       MemberPathToCp437(name.c_str(), nullptr));
  }

  const EntryRecordKind kind = RecordKind(entry.info.kind);
  if (entry.directory.InPack()) {
    PackPlace place;
    if (drives_.ResolvePack(entry.directory, place) != DosError::kNone)
      return Fail(r, DosError::kPathNotFound);
    const PackMember* member = place.Find(entry.hostName);
    if (member == nullptr)
      return Fail(r, DosError::kFileNotFound);
    return WriteRecord(record, kind, 0, std::string(place.listing->Name(*member)));
  }
  // "." and ".." name the folder itself or its parent, whose host name is the last part of it.
  std::string hostName = entry.hostName;
  if (hostName.empty() && !entry.directory.parts.empty())
    hostName = entry.directory.parts.back();
  const bool walkable = kind == EntryRecordKind::kFolder || kind == EntryRecordKind::kPack;
  const uint64_t identity = walkable && !entry.hostPath.empty() ? IdentityOf(entry.hostPath) : 0;
  // Host names are UTF-8; the program reads code page 437.
  WriteRecord(record, kind, identity, MemberPathToCp437(hostName.c_str(), nullptr));
}

}  // namespace zentil::machine
