#include "machine/dos/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string>

#include "machine/dos/mounts.h"
#include "machine/dos/names.h"
#include "machine/dos/wildcard.h"

namespace zentil::machine {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The path with its links resolved. The kernel names the folder an open descriptor holds in one
// step, where realpath resolves every prefix of a deep path again.
std::string Canonical(const std::string& path) {
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    std::array<char, PATH_MAX> buffer{};
    // Appended, past GCC 12's false -Wrestrict for a literal put in front of a temporary string.
    const std::string link = std::string("/proc/self/fd/").append(std::to_string(fd));
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    close(fd);
    // Anything else than a whole path from the root (no /proc, a path outside this process's
    // root) is left to realpath.
    if (n > 0 && static_cast<size_t>(n) < buffer.size() && buffer[0] == '/')
      return std::string(buffer.data(), static_cast<size_t>(n));
  }
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr)
    return path;
  std::string result = resolved;
  free(resolved);
  return result;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void ToParent(DirectoryLocation& location) {
  if (location.parts.empty())
    return;
  location.parts.pop_back();
  if (location.packPart >= static_cast<int>(location.parts.size()))
    location.packPart = -1;
}

EntryInfo MemberInfo(const PackMember& member) {
  EntryInfo info;
  info.date = member.date;
  info.time = member.time;
  switch (member.kind) {
    case MemberKind::kFile:
      // Nothing in a pack can be written.
      info.kind = EntryKind::kFile;
      info.attributes = kDosArchive | kDosReadOnly;
      info.size = member.size;
      break;
    case MemberKind::kFolder:
      info.kind = EntryKind::kDirectory;
      info.attributes = kDosDirectory;
      break;
    case MemberKind::kPack:
      info.kind = EntryKind::kPack;
      info.attributes = kDosDirectory;
      break;
    case MemberKind::kSpecial:
      // Links, devices and the like: as on the host, only a search for system files meets them.
      info.kind = EntryKind::kSpecial;
      info.attributes = kDosSystem;
      break;
  }
  if (member.hidden())
    info.attributes |= kDosHidden;
  return info;
}

DosError ParseDosPath(std::string_view text, DosPath& path) {
  if (text.size() > kMaxDosPath)
    return DosError::kPathNotFound;
  path = DosPath{};
  size_t i = 0;
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = UpperAscii(text.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z')
      return DosError::kPathNotFound;
    path.drive = letter - 'A';
    i = 2;
  }
  path.absolute = i < text.size() && IsSeparator(text[i]);
  path.trailingSeparator = !text.empty() && IsSeparator(text.back());
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i]))
      ++i;
    const size_t start = i;
    while (i < text.size() && !IsSeparator(text[i]))
      ++i;
    if (i > start)
      path.parts.push_back(UpperAscii(text.substr(start, i - start)));
  }
  return DosError::kNone;
}

DriveMap::DriveMap(const MachineConfig& config)
    : cache_(config.directories != nullptr ? config.directories
                                           : std::make_shared<DirectoryCache>()),
      packs_(config.packs != nullptr ? config.packs : std::make_shared<PackStore>()) {
  auto place = [&](int index, DriveKind kind, const std::string& hostPath) {
    drives_[index] = Drive{kind, Canonical(hostPath), {}};
  };
  place(2, DriveKind::kFixed, config.rootPath);
  for (const DriveMapping& mapping : config.extraDrives) {
    const char letter = UpperAscii(std::string(1, mapping.letter))[0];
    if (letter >= 'A' && letter <= 'Z')
      place(letter - 'A', mapping.kind, mapping.hostPath);
  }
  if (config.useMountTable) {
    int next = 3;  // D:
    for (const DriveMapping& mount : ReadMountTable(config.mountTable)) {
      while (next < 26 && drives_[next])
        ++next;
      if (next >= 26)
        break;
      place(next, mount.kind, mount.hostPath);
    }
  }

  // DOS starts on C: in the start directory, when that lies on C: and can be shown there.
  const std::string start = Canonical(config.startDirectory);
  Drive& c = *drives_[2];
  if (InsideRoot(start, c.root) && IsDirectory(start)) {
    std::string_view rest = std::string_view(start).substr(c.root == "/" ? 1 : c.root.size());
    DirectoryLocation location{2, {}};
    while (!rest.empty()) {
      while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
      const size_t end = rest.find('/');
      if (!rest.empty())
        location.parts.emplace_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    // A start directory too deep for DOS starts at its deepest ancestor that fits. The DOS form
    // grows with every part, so the parts are named from the root until one does not fit: the
    // folders below it are never read, however deep the start lies.
    std::string host = c.root;
    size_t length = 3;  // "C:\"
    size_t reached = 0;
    startPlace_ = StartPlace::kAsked;
    for (const std::string& part : location.parts) {
      const std::optional<std::string> dosName = DosNameIn(host, part);
      if (!dosName) {
        startPlace_ = StartPlace::kElsewhere;
        break;
      }
      length += (reached > 0 ? 1 : 0) + dosName->size();
      if (length > kMaxCurrentDirectory) {
        startPlace_ = StartPlace::kTooDeep;
        break;
      }
      if (host.back() != '/')
        host += '/';
      host += part;
      ++reached;
    }
    location.parts.resize(reached);
    c.currentDirectory = location.parts;
  }
}

std::string DriveMap::HostFolder(const DirectoryLocation& location) const {
  if (!location.InPack())
    return HostPath(location);
  DirectoryLocation outside = location;
  outside.parts.resize(static_cast<size_t>(location.packPart));
  outside.packPart = -1;
  return HostPath(outside);
}

DosError DriveMap::ResolvePack(const DirectoryLocation& location, PackPlace& place) {
  if (!location.InPack() || location.packPart >= static_cast<int>(location.parts.size()))
    return DosError::kPathNotFound;
  place = PackPlace{};
  place.chain.hostPath = HostPath(location);
  if (const DosError e = packs_->HostListing(place.chain.hostPath, place.listing, place.stamp);
      e != DosError::kNone) {
    return DosError::kPathNotFound;
  }
  place.keys.push_back(place.chain.Key());
  for (size_t i = static_cast<size_t>(location.packPart) + 1; i < location.parts.size(); ++i) {
    const PackMember* member = place.Find(location.parts[i]);
    if (member == nullptr)
      return DosError::kPathNotFound;
    place.date = member->date;
    place.time = member->time;
    if (member->kind == MemberKind::kFolder) {
      place.folder = member->folder;
    } else if (member->kind == MemberKind::kPack) {
      std::shared_ptr<const PackListing> inner;
      if (packs_->NestedListing(place.chain, *place.listing, place.stamp, place.folder, *member,
                                inner) != DosError::kNone) {
        return DosError::kPathNotFound;
      }
      place.chain.places.push_back(member->place);
      place.listing = std::move(inner);
      place.folder = 0;
      place.keys.push_back(place.chain.Key());
    } else {
      return DosError::kPathNotFound;
    }
  }
  return DosError::kNone;
}

std::optional<EntryInfo> DriveMap::InspectLocation(const DirectoryLocation& location) {
  if (!location.InPack())
    return InspectPath(HostPath(location));
  PackPlace place;
  if (ResolvePack(location, place) != DosError::kNone)
    return std::nullopt;
  EntryInfo info;
  info.attributes = kDosDirectory;
  info.date = place.date;
  info.time = place.time;
  info.kind = EntryKind::kDirectory;
  if (location.packPart + 1 == static_cast<int>(location.parts.size())) {
    // The pack's host file itself, with its time.
    info.kind = EntryKind::kPack;
    if (const std::optional<EntryInfo> host = InspectPath(HostPath(location))) {
      info.date = host->date;
      info.time = host->time;
    }
  } else if (place.folder == 0) {
    info.kind = EntryKind::kPack;  // the root of a pack inside a pack
  }
  return info;
}

DosError DriveMap::OpenMember(const EntryLocation& entry, std::shared_ptr<const MemberBytes>& bytes,
                              std::string& packHostPath, PackStamp& stamp) {
  PackPlace place;
  if (ResolvePack(entry.directory, place) != DosError::kNone)
    return DosError::kPathNotFound;
  const PackMember* member = place.Find(entry.hostName);
  if (member == nullptr)
    return DosError::kFileNotFound;
  if (const DosError e = packs_->OpenMember(place.chain, *place.listing, place.stamp, place.folder,
                                            *member, bytes);
      e != DosError::kNone) {
    return e;
  }
  packHostPath = place.chain.hostPath;
  stamp = place.stamp;
  return DosError::kNone;
}

void DriveMap::PinCurrentPacks() {
  std::vector<std::string> keys;
  for (const std::vector<std::string>& drive : pinned_)
    keys.insert(keys.end(), drive.begin(), drive.end());
  packs_->SetPinned(std::move(keys));
}

bool DriveMap::Select(int drive) {
  if (!Exists(drive))
    return false;
  currentDrive_ = drive;
  return true;
}

int DriveMap::LastDrive() const {
  int last = 5;
  for (int d = 0; d < 26; ++d) {
    if (drives_[d])
      last = std::max(last, d + 1);
  }
  return last;
}

std::string DriveMap::HostPath(const DirectoryLocation& location) const {
  std::string path = drives_[location.drive]->root;
  const size_t count =
      location.InPack() ? static_cast<size_t>(location.packPart) + 1 : location.parts.size();
  for (size_t i = 0; i < count && i < location.parts.size(); ++i) {
    const std::string& part = location.parts[i];
    if (path.empty() || path.back() != '/')
      path += '/';
    path += part;
  }
  return path;
}

std::optional<std::string> DriveMap::Lookup(const DirectoryLocation& directory,
                                            const std::string& dosName) {
  const std::string hostDirectory = HostPath(directory);
  if (auto names = cache_->Names(hostDirectory)) {
    if (const std::string* host = names->FindHost(dosName))
      return *host;
    return std::nullopt;
  }
  // A directory that may be passed through but not read (mode --x) has no listing to take
  // aliases from; a name that fits 8.3 may still be found as written, in either case.
  if (!FitsEightDotThree(dosName))
    return std::nullopt;
  for (const std::string& candidate : {dosName, LowerAscii(dosName)}) {
    struct stat st {};
    if (lstat((hostDirectory + "/" + candidate).c_str(), &st) == 0)
      return candidate;
  }
  return std::nullopt;
}

std::optional<EntryInfo> DriveMap::Inspect(const DirectoryLocation& directory,
                                           const std::string& hostName) {
  const std::string hostDirectory = HostPath(directory);
  const int fd = open(hostDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::optional<EntryInfo> info =
      InspectEntry(fd, hostDirectory, hostName, drives_[directory.drive]->root);
  close(fd);
  return info;
}

DosError DriveMap::Step(DirectoryLocation& location, const std::string& dosName) {
  if (dosName == ".")
    return DosError::kNone;
  if (dosName == "..") {
    ToParent(location);
    return DosError::kNone;
  }
  if (HasWildcards(dosName))
    return DosError::kPathNotFound;
  if (location.InPack()) {
    PackPlace place;
    if (ResolvePack(location, place) != DosError::kNone)
      return DosError::kPathNotFound;
    const PackMember* member = place.Find(dosName);
    if (member == nullptr ||
        (member->kind != MemberKind::kFolder && member->kind != MemberKind::kPack)) {
      return DosError::kPathNotFound;
    }
    location.parts.push_back(dosName);
    return DosError::kNone;
  }
  const std::optional<std::string> host = Lookup(location, dosName);
  if (!host)
    return DosError::kPathNotFound;
  const std::optional<EntryInfo> info = Inspect(location, *host);
  if (!info || (info->kind != EntryKind::kDirectory && info->kind != EntryKind::kPack))
    return DosError::kPathNotFound;
  location.parts.push_back(*host);
  if (info->kind == EntryKind::kPack)
    location.packPart = static_cast<int>(location.parts.size()) - 1;
  return DosError::kNone;
}

DosError DriveMap::Walk(const DosPath& path, size_t count, DirectoryLocation& location) {
  location.drive = path.drive >= 0 ? path.drive : currentDrive_;
  if (!Exists(location.drive))
    return DosError::kPathNotFound;
  location.parts.clear();
  location.packPart = -1;
  if (!path.absolute) {
    CutToExisting(location.drive);
    location.parts = drives_[location.drive]->currentDirectory;
    location.packPart = drives_[location.drive]->packPart;
  }
  for (size_t i = 0; i < count; ++i) {
    if (const DosError e = Step(location, path.parts[i]); e != DosError::kNone)
      return e;
  }
  return DosError::kNone;
}

DosError DriveMap::ResolveDirectory(std::string_view text, DirectoryLocation& location) {
  DosPath path;
  if (const DosError e = ParseDosPath(text, path); e != DosError::kNone)
    return e;
  return Walk(path, path.parts.size(), location);
}

DosError DriveMap::ResolveParent(std::string_view text, DirectoryLocation& location,
                                 std::string& last) {
  DosPath path;
  if (const DosError e = ParseDosPath(text, path); e != DosError::kNone)
    return e;
  if (path.parts.empty() || path.trailingSeparator)
    return DosError::kPathNotFound;
  if (const DosError e = Walk(path, path.parts.size() - 1, location); e != DosError::kNone) {
    return e;
  }
  last = path.parts.back();
  return DosError::kNone;
}

DosError DriveMap::ResolveEntry(std::string_view text, EntryLocation& entry) {
  std::string last;
  if (const DosError e = ResolveParent(text, entry.directory, last); e != DosError::kNone) {
    return e;
  }
  if (last == "." || last == "..") {
    // The directory itself or its parent: what its own entry would show.
    DirectoryLocation self = entry.directory;
    Step(self, last);
    entry.directory = self;
    entry.hostName.clear();
    entry.hostPath = self.InPack() ? std::string() : HostPath(self);
    const std::optional<EntryInfo> info = InspectLocation(self);
    if (!info)
      return DosError::kFileNotFound;
    entry.info = *info;
    return DosError::kNone;
  }
  if (HasWildcards(last))
    return DosError::kFileNotFound;
  if (entry.directory.InPack()) {
    PackPlace place;
    if (ResolvePack(entry.directory, place) != DosError::kNone)
      return DosError::kPathNotFound;
    const PackMember* member = place.Find(last);
    if (member == nullptr)
      return DosError::kFileNotFound;
    entry.hostName = last;
    entry.hostPath.clear();
    entry.info = MemberInfo(*member);
    return DosError::kNone;
  }
  const std::optional<std::string> host = Lookup(entry.directory, last);
  if (!host)
    return DosError::kFileNotFound;
  const std::optional<EntryInfo> info = Inspect(entry.directory, *host);
  if (!info)
    return DosError::kFileNotFound;
  entry.hostName = *host;
  entry.hostPath = HostPath(entry.directory) + "/" + *host;
  entry.info = *info;
  return DosError::kNone;
}

DosError DriveMap::SetCurrentDirectory(const DirectoryLocation& location) {
  const std::optional<std::string> text = DosText(location);
  if (!text || 3 + text->size() > kMaxCurrentDirectory)
    return DosError::kPathNotFound;
  std::vector<std::string> packKeys;
  if (location.InPack()) {
    // A pack that cannot be read at all is a folder that cannot be read.
    PackPlace place;
    if (ResolvePack(location, place) != DosError::kNone)
      return DosError::kPathNotFound;
    packKeys = std::move(place.keys);
  } else if (faccessat(AT_FDCWD, HostPath(location).c_str(), R_OK | X_OK, AT_EACCESS) != 0) {
    // A directory that cannot be read would show as an empty list with no way up but the drives.
    return DosError::kPathNotFound;
  }
  drives_[location.drive]->currentDirectory = location.parts;
  drives_[location.drive]->packPart = location.packPart;
  pinned_[location.drive] = std::move(packKeys);
  PinCurrentPacks();
  return DosError::kNone;
}

void DriveMap::CutToExisting(int drive) {
  Drive& d = *drives_[drive];
  DirectoryLocation location{drive, d.currentDirectory, d.packPart};
  if (location.parts.empty())
    return;
  // Inside a pack: back out of whatever cannot be read any more, the pack itself included.
  while (location.InPack()) {
    PackPlace place;
    if (ResolvePack(location, place) == DosError::kNone)
      break;
    ToParent(location);
  }
  if (!location.InPack()) {
    while (!location.parts.empty() && !IsDirectory(HostPath(location)))
      location.parts.pop_back();
  }
  d.currentDirectory = location.parts;
  d.packPart = location.packPart;
}

DirectoryLocation DriveMap::CurrentLocation(int drive) {
  CutToExisting(drive);
  const Drive& d = *drives_[drive];
  return DirectoryLocation{drive, d.currentDirectory, d.packPart};
}

std::string DriveMap::CurrentDirectoryText(int drive) {
  CutToExisting(drive);
  DirectoryLocation location = CurrentLocation(drive);
  while (true) {
    if (std::optional<std::string> text = DosText(location)) {
      drives_[drive]->currentDirectory = location.parts;
      drives_[drive]->packPart = location.packPart;
      return *text;
    }
    ToParent(location);  // DosText of the root always succeeds
  }
}

std::optional<std::string> DriveMap::DosNameIn(const std::string& hostDirectory,
                                               const std::string& hostName) {
  if (auto names = cache_->Names(hostDirectory)) {
    const std::string* found = names->FindDos(hostName);
    if (found == nullptr)
      return std::nullopt;
    return *found;
  }
  // A directory that may be passed through but not read has no listing to take aliases from.
  if (FitsEightDotThree(hostName))
    return UpperAscii(hostName);
  return std::nullopt;
}

std::optional<std::string> DriveMap::DosText(const DirectoryLocation& location) {
  std::string text;
  // The host path of each part's directory, grown a part at a time.
  std::string parent = drives_[location.drive]->root;
  for (size_t i = 0; i < location.parts.size(); ++i) {
    const std::string& part = location.parts[i];
    std::string dosName;
    if (location.InPack() && static_cast<int>(i) > location.packPart) {
      dosName = part;  // inside a pack the parts are DOS names already
    } else if (std::optional<std::string> found = DosNameIn(parent, part)) {
      dosName = std::move(*found);
    } else {
      return std::nullopt;
    }
    if (!text.empty())
      text += '\\';
    text += dosName;
    if (parent.empty() || parent.back() != '/')
      parent += '/';
    parent += part;
  }
  return text;
}

}  // namespace zentil::machine
