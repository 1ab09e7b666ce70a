// The drives of this DOS and the resolution of DOS paths on them.
//
// Drive C: is the host's root directory (config.rootPath); further letters from D: on go to the
// removable, optical and network mounts of the host's mount table, and config.extraDrives adds or
// replaces letters. Each drive has its own current directory, kept as host names from the drive's
// root, and DOS paths are resolved one DOS name at a time against the aliases of each directory,
// so a path can never leave its drive: ".." at a drive's root stays there, and a symbolic link
// whose target lies outside the drive is not shown and cannot be followed.
//
// A pack is a directory too: past it, a path's parts are the DOS names of the folders and packs
// inside it, resolved against the pack's listing, never against the host's file system.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/config.h"
#include "machine/dos/directory.h"
#include "machine/dos/errors.h"
#include "machine/dos/packs/packs.h"

namespace zentil::machine {

// The longest DOS path this DOS takes (without its NUL).
inline constexpr size_t kMaxDosPath = 255;
// The longest current directory, drive prefix included ("C:\ART" is 6): a 12-character name and
// its backslash still fit after it within kMaxDosPath, so that a program that appends a name to
// the current directory gets a path DOS takes.
inline constexpr size_t kMaxCurrentDirectory = kMaxDosPath - 13;

struct Drive {
  DriveKind kind = DriveKind::kFixed;
  // The host directory the drive shows, with links resolved, so that a link's target can be
  // tested against it.
  std::string root;
  std::vector<std::string> currentDirectory;  // host names below the root, as DirectoryLocation
  int packPart = -1;
};

// A DOS path split into its parts, each part upper-cased.
struct DosPath {
  int drive = -1;  // 0 = A; -1 when the path names no drive
  bool absolute = false;
  bool trailingSeparator = false;
  std::vector<std::string> parts;
};

// A directory on a drive, by host names from the drive's root. When the path passes through a
// pack, parts[packPart] is the pack's host file and the parts after it are DOS names inside it.
struct DirectoryLocation {
  int drive = 0;
  std::vector<std::string> parts;
  int packPart = -1;
  bool InPack() const { return packPart >= 0; }
};

// Steps a location up to its parent (out of a pack at its root); the drive's root stays.
void ToParent(DirectoryLocation& location);

// A directory entry that a path names. Inside a pack, hostName is the entry's DOS name there and
// hostPath is empty.
struct EntryLocation {
  DirectoryLocation directory;
  std::string hostName;
  std::string hostPath;
  EntryInfo info;
};

// A folder inside a pack, resolved: the listing it belongs to and the chain of packs to it.
struct PackPlace {
  PackChain chain;
  PackStamp stamp;
  std::shared_ptr<const PackListing> listing;
  uint32_t folder = 0;
  std::vector<std::string> keys;  // the chain key of every pack on the way
  uint16_t date = 0;              // of the folder's own entry
  uint16_t time = 0;

  std::span<const PackMember> Members() const { return listing->Members(folder); }
  const PackMember* Find(const std::string& dosName) const {
    return listing->Find(folder, dosName);
  }
};

// What DOS shows of a member of a pack.
EntryInfo MemberInfo(const PackMember& member);

// Splits `text` at "\" and "/". Paths longer than kMaxDosPath give kPathNotFound.
DosError ParseDosPath(std::string_view text, DosPath& path);

// Where DOS started against the start directory it was given.
enum class StartPlace {
  kAsked,     // in the start directory itself
  kTooDeep,   // in its deepest ancestor that fits: its DOS form is longer than a current
              // directory can be
  kElsewhere  // at the root or an ancestor: it is not a directory on C:, or a part of it has no
              // DOS name
};

class DriveMap {
 public:
  explicit DriveMap(const MachineConfig& config);

  StartPlace startPlace() const { return startPlace_; }

  int currentDrive() const { return currentDrive_; }
  bool Exists(int drive) const { return drive >= 0 && drive < 26 && drives_[drive].has_value(); }
  const Drive* Get(int drive) const { return Exists(drive) ? &*drives_[drive] : nullptr; }
  // Makes `drive` current if it exists; returns whether it does.
  bool Select(int drive);
  // The number of drive letters DOS reports (at least 5, as LASTDRIVE=E).
  int LastDrive() const;

  // The host path of a directory outside packs; for one inside a pack, of the pack's host file.
  std::string HostPath(const DirectoryLocation& location) const;
  // The host directory that holds a location: itself, or the one its outermost pack lies in.
  std::string HostFolder(const DirectoryLocation& location) const;

  // The pack folder a location inside a pack names; kPathNotFound when it cannot be read.
  DosError ResolvePack(const DirectoryLocation& location, PackPlace& place);
  // What the location's own entry shows ("." in it), or nothing when it is gone.
  std::optional<EntryInfo> InspectLocation(const DirectoryLocation& location);
  // Unpacks the file member an entry inside a pack names.
  DosError OpenMember(const EntryLocation& entry, std::shared_ptr<const MemberBytes>& bytes,
                      std::string& packHostPath, PackStamp& stamp);

  // The directory a path names, every part of it a directory (a trailing separator is allowed).
  DosError ResolveDirectory(std::string_view text, DirectoryLocation& location);
  // The directory that holds the last part of a path, and that last part as given (it may hold
  // wildcards). A path that ends in a separator or names only a drive has no last part:
  // kPathNotFound.
  DosError ResolveParent(std::string_view text, DirectoryLocation& location, std::string& last);
  // The entry a path names: kPathNotFound when a directory on the way is missing, kFileNotFound
  // when the entry itself is.
  DosError ResolveEntry(std::string_view text, EntryLocation& entry);

  // Sets the current directory of the location's drive. A directory whose DOS form would be
  // longer than kMaxCurrentDirectory gives kPathNotFound.
  DosError SetCurrentDirectory(const DirectoryLocation& location);
  // The current directory of `drive` as DOS gives it: without drive and leading backslash
  // ("ART\SUB", empty at the root). A current directory that has vanished on the host is first
  // cut back to the deepest part that is still there.
  std::string CurrentDirectoryText(int drive);

  // The current directory of `drive` (cut back as above when it has vanished).
  DirectoryLocation CurrentLocation(int drive);

  // The DOS form of a directory, or nothing when a part has no DOS name any more.
  std::optional<std::string> DosText(const DirectoryLocation& location);

  DirectoryCache& cache() { return *cache_; }
  PackStore& packs() { return *packs_; }

 private:
  // The DOS name of the entry `hostName` of the host directory `hostDirectory`, or nothing.
  std::optional<std::string> DosNameIn(const std::string& hostDirectory,
                                       const std::string& hostName);
  // Looks `dosName` up in a directory: its host name, or nothing.
  std::optional<std::string> Lookup(const DirectoryLocation& directory, const std::string& dosName);
  // What DOS shows of the entry `hostName` of a directory.
  std::optional<EntryInfo> Inspect(const DirectoryLocation& directory, const std::string& hostName);
  // Steps into the part `dosName` of `location`.
  DosError Step(DirectoryLocation& location, const std::string& dosName);
  DosError Walk(const DosPath& path, size_t count, DirectoryLocation& location);
  void CutToExisting(int drive);
  // Keeps the listings of the packs on every drive's current directory.
  void PinCurrentPacks();

  std::array<std::optional<Drive>, 26> drives_;
  int currentDrive_ = 2;
  std::shared_ptr<DirectoryCache> cache_;
  StartPlace startPlace_ = StartPlace::kElsewhere;
  std::shared_ptr<PackStore> packs_;
  std::array<std::vector<std::string>, 26> pinned_;
};

}  // namespace zentil::machine
