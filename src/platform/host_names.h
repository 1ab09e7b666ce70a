// The DOS layer's host names extension on the multiplex interrupt (INT 2Fh, AH = CEh): the long
// name behind an 8.3 name, whether a folder is a pack, and an identity that is the same for every
// path to the same host folder, so that a walk through folders can tell a folder it has already
// walked (a symbolic link back up the tree would otherwise lead it round for ever).
#pragma once

#include <cstdint>

#include "platform/strings.h"

namespace zentil {

enum class HostEntryKind : uint8_t { kFile = 0, kFolder = 1, kPack = 2, kOther = 3 };

struct EntryDescription {
  HostEntryKind kind = HostEntryKind::kFile;
  uint64_t identity = 0;  // 0: none (what lies inside a pack)
  ShortString longName;   // code page 437; empty for a drive's root
};

// AX CE00h: AL comes back FFh and BX 5A4Eh.
bool HostNamesPresent();

// AX CE01h with DS:DX the NUL-terminated DOS path of an entry. Sets `dosError` (2 no such entry,
// 3 a folder on the way is missing); `out` is left as it was on failure.
void DescribeEntry(const char* path, EntryDescription& out);

}  // namespace zentil
