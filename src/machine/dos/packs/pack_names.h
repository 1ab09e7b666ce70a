// The names of packs and of their members: which host names are packs, how a member's path is
// split into folders and its own name, and how its bytes become code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentil::machine {

// Whether a name (host or member) names a pack by its extension, in any case: ZIP, LZH, LHA,
// RAR, 7Z, TAR, TGZ, TBZ, TXZ, CAB, ARJ, ARC, PAK, ZOO, PMA, and the long host forms .tar.gz,
// .tar.bz2, .tar.xz.
bool IsPackName(std::string_view name);

// A member's path as the pack gives it (code page 437), split into the names of its folders and
// its own name. Both "/" and "\" separate (packs made on DOS use either); empty parts, "." and
// ".." are dropped and a leading drive ("C:") is cut off, so that no path leads outside the pack.
// An empty result means the path names nothing.
std::vector<std::string> MemberPathParts(std::string_view path);

// A member's path in code page 437: bytes as they are, unless they are UTF-8 (as in packs that
// mark their names so, and 7z and most tar), which is converted, characters that code page 437
// lacks becoming "_". `wide` is used when the bytes are missing.
std::string MemberPathToCp437(const char* bytes, const wchar_t* wide);
std::string MemberPathToCp437(std::string_view bytes);

// The hash of a member's whole path (code page 437) that its listing keeps, to tell that a
// header read again is the same member's.
uint32_t MemberPathHash(std::string_view path);

}  // namespace zentil::machine
