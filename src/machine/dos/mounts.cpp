#include "machine/dos/mounts.h"

#include <mntent.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace zentil::machine {

namespace {

bool UnderDirectory(std::string_view path, std::string_view directory) {
  return path.size() > directory.size() && path.substr(0, directory.size()) == directory &&
         path[directory.size()] == '/';
}

}  // namespace

std::optional<DriveKind> ClassifyMount(std::string_view fsType, std::string_view mountPoint) {
  static constexpr std::array<std::string_view, 2> kOptical = {"iso9660", "udf"};
  static constexpr std::array<std::string_view, 17> kNetwork = {
      "nfs",   "nfs4",       "cifs",        "smb3",        "smbfs",         "9p",
      "afs",   "ncpfs",      "coda",        "ceph",        "glusterfs",     "lustre",
      "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.rclone", "fuse.glusterfs"};
  auto in = [&](auto& list) { return std::find(list.begin(), list.end(), fsType) != list.end(); };
  if (in(kOptical))
    return DriveKind::kCdRom;
  if (in(kNetwork) || fsType == "sshfs")
    return DriveKind::kNetwork;
  if (UnderDirectory(mountPoint, "/media") || UnderDirectory(mountPoint, "/run/media")) {
    return DriveKind::kRemovable;
  }
  return std::nullopt;
}

std::vector<DriveMapping> ReadMountTable(const std::string& path) {
  std::vector<DriveMapping> drives;
  // setmntent opens the table with fopen mode "r"; getmntent_r undoes the octal escapes (\040 for
  // a space) of the mount points.
  FILE* table = setmntent(path.c_str(), "re");
  if (table == nullptr)
    return drives;
  mntent entry{};
  std::array<char, 4096> buffer{};
  while (getmntent_r(table, &entry, buffer.data(), static_cast<int>(buffer.size())) != nullptr) {
    const std::string mountPoint = entry.mnt_dir;
    const std::optional<DriveKind> kind = ClassifyMount(entry.mnt_type, mountPoint);
    if (!kind)
      continue;
    // A later mount on the same point hides the earlier one; the drive keeps its place.
    auto same = std::find_if(drives.begin(), drives.end(),
                             [&](const DriveMapping& d) { return d.hostPath == mountPoint; });
    if (same != drives.end()) {
      same->kind = *kind;
    } else {
      drives.push_back(DriveMapping{0, mountPoint, *kind});
    }
  }
  endmntent(table);
  return drives;
}

}  // namespace zentil::machine
