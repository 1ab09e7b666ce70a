// Host directories as DOS sees them: the names of a directory with their DOS aliases (read once
// and kept while the directory is unchanged), and the DOS attributes, size and time of one entry.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zentil::machine {

inline constexpr uint8_t kDosReadOnly = 0x01;
inline constexpr uint8_t kDosHidden = 0x02;
inline constexpr uint8_t kDosSystem = 0x04;
inline constexpr uint8_t kDosVolume = 0x08;
inline constexpr uint8_t kDosDirectory = 0x10;
inline constexpr uint8_t kDosArchive = 0x20;

// The names of one host directory ("." and ".." left out), in byte order, with the DOS name of
// each.
struct DirectoryNames {
  std::vector<std::string> hostNames;
  std::vector<std::string> dosNames;  // empty for a name that has no alias
  std::unordered_map<std::string, uint32_t> byDosName;

  // The host name behind a DOS name, or null.
  const std::string* FindHost(const std::string& dosName) const;
  // The DOS name of a host name, or null when the directory has no such name.
  const std::string* FindDos(const std::string& hostName) const;
};

// Builds the names of a directory from its host names (in any order).
std::shared_ptr<const DirectoryNames> MakeDirectoryNames(std::vector<std::string> hostNames);

// Reads host directories' names and keeps the most recently used ones. A kept listing is used
// again only while the directory's identity and change times are those seen when it was read,
// and only when it was read well after the directory last changed: a name created in the same
// clock tick as the read would otherwise be missing until the next change.
class DirectoryCache {
 public:
  // More folders than lie on the longest way DOS can name (some 120 below the root), so that the
  // whole way to a file stays kept; and no more names in all than a few megabytes hold, however
  // large the folders.
  static constexpr size_t kCapacity = 160;
  static constexpr size_t kMaxNames = 200000;

  // The names of `hostPath`, or null when it cannot be read as a directory.
  std::shared_ptr<const DirectoryNames> Names(const std::string& hostPath);

  // How many listings have been read from the host, for what tests and benchmarks measure.
  uint64_t Reads() const { return reads_; }

 private:
  struct Slot {
    std::shared_ptr<const DirectoryNames> names;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    uint64_t lastUse = 0;
  };
  std::unordered_map<std::string, Slot> slots_;
  size_t names_ = 0;  // in the kept listings
  uint64_t useCount_ = 0;
  uint64_t reads_ = 0;
};

// kPack: a pack (a host file or a member with an archive extension), which DOS shows as a folder.
enum class EntryKind { kFile, kDirectory, kPack, kSpecial };

// One directory entry in DOS terms.
struct EntryInfo {
  EntryKind kind = EntryKind::kFile;
  uint8_t attributes = 0;
  uint32_t size = 0;  // files of 4 GB and more show 4 GB - 1, the largest size DOS can hold
  uint16_t time = 0;
  uint16_t date = 0;
};

// The DOS attributes of a host entry: directories 10h; regular files 20h, with read-only (01h)
// when the owner may not write them; sockets, pipes and devices the system attribute (04h), so
// that only a search that asks for system files meets them. A leading dot adds hidden (02h).
// Packs are shown as directories, but that is InspectEntry's decision, by the name.
uint8_t DosAttributes(const struct stat& st, const std::string& hostName);

// The DOS date and time words of a local time: date = (year - 1980) << 9 | month << 5 | day,
// time = hour << 11 | minute << 5 | second / 2. Years before 1980 give 1 January 1980, years past
// 2107 31 December 2107 23:59:58, the range the words can hold.
void PackDosDateTime(const std::tm& local, uint16_t& date, uint16_t& time);

// What DOS shows of the entry `name` of the host directory open as `directoryFd` (whose path is
// `directoryPath`). A regular file with an archive extension is a pack, shown as a directory
// without being opened. Symbolic links show their target; nothing is returned, so the entry is not
// listed and cannot be opened, for an entry that has vanished, a broken link, a link loop, or a
// link whose target lies outside `driveRoot` (a canonical path).
std::optional<EntryInfo> InspectEntry(int directoryFd, const std::string& directoryPath,
                                      const std::string& name, const std::string& driveRoot);

// InspectEntry for the entries `indices` of `names`, in that order. In a large directory the
// host's stat calls are nearly the whole cost of a search, so they are spread over a few host
// threads; these only stat host files and are joined before this returns, so no program code
// ever runs beside the program's own thread.
std::vector<std::optional<EntryInfo>> InspectEntries(int directoryFd,
                                                     const std::string& directoryPath,
                                                     const DirectoryNames& names,
                                                     const std::vector<uint32_t>& indices,
                                                     const std::string& driveRoot);

// The entry info of a host path's own inode (for "." and "..", and drive roots).
std::optional<EntryInfo> InspectPath(const std::string& hostPath);

// Whether canonical `path` is `root` or lies below it.
bool InsideRoot(const std::string& path, const std::string& root);

}  // namespace zentil::machine
