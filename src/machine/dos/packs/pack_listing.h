// A pack's listing: its folders and members as read once from its headers, each member with its
// 8.3 name and the place its reader finds it again. A member is a small fixed record and its name
// lies in one pool of names, so that a listing of a million members takes tens of megabytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "machine/dos/names.h"
#include "machine/dos/packs/pack_source.h"

namespace zentil::machine {

// The most entries (members and the folders their paths imply) one listing holds, and the most
// bytes of names. Headers past either are counted but not listed, so that a listing's memory stays
// bounded whatever a pack holds; the browser's list and the export say how many were not reached.
inline constexpr uint32_t kMaxPackEntries = 1u << 20;
inline constexpr uint64_t kMaxPackNameBytes = 64ull << 20;

enum class MemberKind : uint8_t { kFile, kFolder, kPack, kSpecial };

// How a pack was read, so that its members are unpacked by the reader whose places its listing
// holds.
enum class PackFormat : uint8_t {
  kArchive,       // through libarchive: 7z, RAR, CAB and the compressed tars, from the start
  kArchiveAt,     // through libarchive, each member from its own header on: plain tar and LHA
  kZipStreaming,  // a ZIP without its central directory (cut short), by its local headers
  kZip,           // a ZIP by its central directory
  kArj,
  kArc,  // ARC and PAK
  kZoo,
  kLhasa,  // an LHA-like pack that libarchive cannot read (PMarc's), through liblhasa alone
};

// One entry of a folder inside a pack.
struct PackMember {
  static constexpr uint8_t kEncrypted = 1;
  static constexpr uint8_t kSizeKnown = 2;
  static constexpr uint8_t kHidden = 4;  // its name begins with a dot, as host hidden files do
  static constexpr uint32_t kLargeSize = 0xFFFFFFFF;  // 4 GB or more

  // Where the member's reader finds its header again: its offset in the pack, or for the formats
  // libarchive reads from the start the header's index in the pack's sequence of headers.
  uint64_t place = 0;
  uint32_t nameAt = 0;  // its name's offset in PackListing::names
  uint32_t size = 0;    // as the header says, kLargeSize from 4 GB on
  uint32_t folder = 0;  // the folder it lies in; for kFolder, the folder it is
  uint16_t date = 0;
  uint16_t time = 0;
  MemberKind kind = MemberKind::kFile;
  uint8_t flags = 0;
  DosNameField dosName{};  // empty when no alias was left for it: it is not shown

  bool encrypted() const { return (flags & kEncrypted) != 0; }
  bool sizeKnown() const { return (flags & kSizeKnown) != 0; }
  bool hidden() const { return (flags & kHidden) != 0; }
  std::string_view DosName() const { return DosNameOf(dosName); }
};

struct PackFolder {
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;
  uint32_t first = 0;  // its members: members[first, first + count)
  uint32_t count = 0;
  uint32_t parent = 0;
  uint32_t self = kNoEntry;  // its own entry in its parent, kNoEntry for the root
  uint16_t date = 0x21;      // 1 January 1980 unless a header of its own says otherwise
  uint16_t time = 0;
};

struct PackListing {
  PackFormat format = PackFormat::kArchive;
  std::vector<PackFolder> folders;  // [0] is the pack's root
  std::vector<PackMember> members;  // each folder's together, in byte order of their names
  std::vector<uint32_t> byDosName;  // in each folder's range, its members by their DOS names
  std::string names;                // every member's name, each ended by a NUL
  // False when reading the headers stopped at damage: what came before is still listed.
  bool complete = true;
  // Headers past the bounds of a listing, counted but not listed.
  uint64_t unreached = 0;
  // Bytes in front of the pack that its own offsets do not count (a ZIP made self-extracting).
  uint64_t base = 0;
  // The bytes of a pack inside a pack, which its members are unpacked from; null for a host file.
  std::shared_ptr<const MemberBytes> image;

  std::span<const PackMember> Members(uint32_t folder) const;
  std::string_view Name(const PackMember& member) const;
  // The member of `folder` with the DOS name `dosName`, or null.
  const PackMember* Find(uint32_t folder, std::string_view dosName) const;
  // The path of a member of `folder` from the pack's root, its parts joined by "/".
  std::string PathOf(uint32_t folder, const PackMember& member) const;
  // What the listing holds in memory, for the bound on it.
  uint64_t MemoryBytes() const;
};

// The DOS date and time words of a moment given in seconds since 1970 (UTC), in local time.
void DosDateTimeOfUnix(int64_t seconds, uint16_t& date, uint16_t& time);

// A header as a reader gives it to the listing.
struct PackHeader {
  std::string_view path;                // code page 437, as MemberPathToCp437 gives it
  MemberKind kind = MemberKind::kFile;  // kFile (kPack by its name), kFolder or kSpecial
  bool encrypted = false;
  bool sizeKnown = true;
  uint64_t size = 0;
  uint16_t date = 0x21;
  uint16_t time = 0;
  uint64_t place = 0;
};

// Builds a listing from the headers of a pack, in the order the pack gives them.
class ListingBuilder {
 public:
  explicit ListingBuilder(uint32_t maxEntries = kMaxPackEntries);

  // Lists the header's member and the folders its path implies; one past the bounds is only
  // counted. A path ends at a NUL; one that names nothing is left out.
  void Add(const PackHeader& header);
  // Headers that are not read any more because the listing is full, counted without being read
  // (a ZIP's central directory says how many it holds).
  void CountUnreached(uint64_t headers) { unreached_ += headers; }
  // Whether headers from now on are only counted.
  bool full() const { return full_; }
  size_t listed() const { return members_.size(); }

  // The listing, its folders sorted and their members given 8.3 names.
  std::shared_ptr<PackListing> Finish(PackFormat format, bool complete);

 private:
  uint32_t FolderFor(uint32_t parent, std::string_view name);
  bool Room(size_t entries, size_t nameBytes);
  uint32_t AddName(std::string_view name);

  uint32_t maxEntries_;
  bool full_ = false;
  uint64_t unreached_ = 0;
  std::vector<PackFolder> folders_;
  std::vector<PackMember> members_;
  std::string names_;
  // Each folder by its parent and name ("parent index" bytes, then the name), while building.
  std::unordered_map<std::string, uint32_t> folderIndex_;
};

}  // namespace zentil::machine
