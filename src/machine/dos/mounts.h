// The drives that the host's mount table adds from D: on: removable media, optical discs and
// network shares. Everything else the table lists (the root file system, kernel file systems,
// containers' overlays) belongs to drive C:, which shows the host's whole tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/config.h"

namespace zentil::machine {

// What kind of drive a mount makes, or nothing when it makes none. Optical file systems (iso9660,
// udf) are CD-ROM drives; network file systems (NFS, SMB/CIFS, sshfs, 9p and the like) network
// drives; anything mounted under /media or /run/media, where desktops mount what is plugged in,
// a removable drive.
std::optional<DriveKind> ClassifyMount(std::string_view fsType, std::string_view mountPoint);

// The drives of a mount table in /proc/self/mounts format, in the table's order, each mount point
// once; the letters are left for the caller to assign. A table that cannot be read gives none.
std::vector<DriveMapping> ReadMountTable(const std::string& path);

}  // namespace zentil::machine
