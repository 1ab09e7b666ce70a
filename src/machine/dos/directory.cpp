#include "machine/dos/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <thread>

#include "machine/dos/names.h"
#include "machine/dos/packs/packs.h"

namespace zentil::machine {

namespace {

// Seconds after a directory's last change from which a listing of it may be kept.
constexpr time_t kSettledSeconds = 2;

// Entries per host thread below which more threads cost more than they save.
constexpr size_t kEntriesPerThread = 512;
constexpr unsigned kMaxThreads = 8;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads the names of a directory; false when it cannot be opened or read.
bool ReadNames(const std::string& hostPath, std::vector<std::string>& names) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return false;
  }
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..")
      continue;
    names.emplace_back(name);
  }
  closedir(dir);
  return true;
}

EntryInfo InfoFromStat(const struct stat& st, const std::string& hostName) {
  EntryInfo info;
  if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::kDirectory;
  } else if (S_ISREG(st.st_mode) && !hostName.empty() && IsPackName(hostName)) {
    info.kind = EntryKind::kPack;
  } else if (S_ISREG(st.st_mode)) {
    info.kind = EntryKind::kFile;
    info.size = st.st_size >= 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  } else {
    info.kind = EntryKind::kSpecial;
  }
  info.attributes = DosAttributes(st, hostName);
  if (info.kind == EntryKind::kPack)
    info.attributes = static_cast<uint8_t>(kDosDirectory | (info.attributes & kDosHidden));
  std::tm local{};
  const time_t modified = st.st_mtim.tv_sec;
  if (localtime_r(&modified, &local) != nullptr)
    PackDosDateTime(local, info.date, info.time);
  return info;
}

}  // namespace

const std::string* DirectoryNames::FindHost(const std::string& dosName) const {
  auto it = byDosName.find(dosName);
  return it == byDosName.end() ? nullptr : &hostNames[it->second];
}

const std::string* DirectoryNames::FindDos(const std::string& hostName) const {
  auto it = std::lower_bound(hostNames.begin(), hostNames.end(), hostName);
  if (it == hostNames.end() || *it != hostName)
    return nullptr;
  const std::string& dos = dosNames[static_cast<size_t>(it - hostNames.begin())];
  return dos.empty() ? nullptr : &dos;
}

std::shared_ptr<const DirectoryNames> MakeDirectoryNames(std::vector<std::string> hostNames) {
  auto names = std::make_shared<DirectoryNames>();
  std::sort(hostNames.begin(), hostNames.end());
  names->dosNames = AssignAliases(hostNames);
  names->hostNames = std::move(hostNames);
  names->byDosName.reserve(names->dosNames.size());
  for (uint32_t i = 0; i < names->dosNames.size(); ++i) {
    if (!names->dosNames[i].empty())
      names->byDosName.emplace(names->dosNames[i], i);
  }
  return names;
}

std::shared_ptr<const DirectoryNames> DirectoryCache::Names(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return nullptr;
  ++useCount_;
  auto it = slots_.find(hostPath);
  if (it != slots_.end()) {
    Slot& slot = it->second;
    if (slot.device == st.st_dev && slot.inode == st.st_ino &&
        SameTime(slot.modified, st.st_mtim) && SameTime(slot.changed, st.st_ctim)) {
      slot.lastUse = useCount_;
      return slot.names;
    }
    names_ -= slot.names->hostNames.size();
    slots_.erase(it);
  }

  std::vector<std::string> hostNames;
  ++reads_;
  if (!ReadNames(hostPath, hostNames))
    return nullptr;
  std::shared_ptr<const DirectoryNames> names = MakeDirectoryNames(std::move(hostNames));

  const time_t now = time(nullptr);
  // Adding, removing or renaming a name sets the modification time; the change time also moves
  // when someone sets that time back afterwards (as archivers do), which the identity test above
  // catches.
  const bool settled = now - st.st_mtim.tv_sec >= kSettledSeconds;
  if (settled && names->hostNames.size() <= kMaxNames) {
    while (!slots_.empty() &&
           (slots_.size() >= kCapacity || names_ + names->hostNames.size() > kMaxNames)) {
      auto oldest = std::min_element(
          slots_.begin(), slots_.end(),
          [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
      names_ -= oldest->second.names->hostNames.size();
      slots_.erase(oldest);
    }
    slots_[hostPath] = Slot{names, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, useCount_};
    names_ += names->hostNames.size();
  }
  return names;
}

uint8_t DosAttributes(const struct stat& st, const std::string& hostName) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes = kDosDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attributes = kDosArchive;
    if ((st.st_mode & S_IWUSR) == 0)
      attributes |= kDosReadOnly;
  } else {
    attributes = kDosSystem;
  }
  if (!hostName.empty() && hostName.front() == '.')
    attributes |= kDosHidden;
  return attributes;
}

void PackDosDateTime(const std::tm& local, uint16_t& date, uint16_t& time) {
  const int year = local.tm_year + 1900;
  if (year < 1980) {
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  if (year > 2107) {
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // A leap second (tm_sec 60) still fits: 30 in the five bits of the halved seconds.
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

bool InsideRoot(const std::string& path, const std::string& root) {
  if (root == "/")
    return !path.empty() && path.front() == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::optional<EntryInfo> InspectEntry(int directoryFd, const std::string& directoryPath,
                                      const std::string& name, const std::string& driveRoot) {
  struct stat st {};
  if (fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  if (S_ISLNK(st.st_mode)) {
    // Following the link fails for a broken link and for a loop (ELOOP).
    if (fstatat(directoryFd, name.c_str(), &st, 0) != 0)
      return std::nullopt;
    if (driveRoot != "/") {
      const std::string linkPath = directoryPath + "/" + name;
      char* target = realpath(linkPath.c_str(), nullptr);
      if (target == nullptr)
        return std::nullopt;
      const bool inside = InsideRoot(target, driveRoot);
      free(target);
      if (!inside)
        return std::nullopt;
    }
  }
  return InfoFromStat(st, name);
}

std::vector<std::optional<EntryInfo>> InspectEntries(int directoryFd,
                                                     const std::string& directoryPath,
                                                     const DirectoryNames& names,
                                                     const std::vector<uint32_t>& indices,
                                                     const std::string& driveRoot) {
  std::vector<std::optional<EntryInfo>> infos(indices.size());
  auto inspect = [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      infos[k] = InspectEntry(directoryFd, directoryPath, names.hostNames[indices[k]], driveRoot);
    }
  };
  const unsigned threads = std::min({std::max(1u, std::thread::hardware_concurrency()), kMaxThreads,
                                     static_cast<unsigned>(indices.size() / kEntriesPerThread)});
  if (threads <= 1) {
    inspect(0, indices.size());
    return infos;
  }
  std::vector<std::thread> workers;
  const size_t share = (indices.size() + threads - 1) / threads;
  for (unsigned t = 1; t < threads; ++t) {
    const size_t begin = std::min(indices.size(), t * share);
    workers.emplace_back(inspect, begin, std::min(indices.size(), begin + share));
  }
  inspect(0, std::min(indices.size(), share));
  for (std::thread& worker : workers)
    worker.join();
  return infos;
}

std::optional<EntryInfo> InspectPath(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0)
    return std::nullopt;
  return InfoFromStat(st, {});
}

}  // namespace zentil::machine
