// Packs as folders: a host file with an archive extension (ZIP, LZH, RAR, 7Z, TAR, ...) and a
// member of a pack with such an extension are shown as read-only folders, read through libarchive.
//
// A pack's directory is read once into a listing of folders and members; members are unpacked
// into memory owned by this layer when they are first opened, never onto the disk. Every byte
// handed out is checked against the identity the pack's host file had when its listing was read,
// so a pack that changes or vanishes fails instead of giving stale or mixed bytes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "machine/dos/directory.h"
#include "machine/dos/errors.h"

struct archive;
struct archive_entry;

namespace zentil::machine {

// The most one member may unpack to; an open of a larger member (or of one whose header lies
// about its size and expands past this) fails with "not enough memory". Art files are a few
// hundred KB at most; a pack inside a pack must fit here too.
inline constexpr uint64_t kMaxMemberBytes = 32ull << 20;
// Recently used members kept unpacked after their last handle is closed, as bytes and as members.
inline constexpr uint64_t kMemberCacheBytes = 8ull << 20;
inline constexpr size_t kMemberCacheCount = 64;
// Everything unpacked that this layer holds at once: members of open handles, the cache and the
// packs inside packs that are being browsed. An open that would need more fails with "not enough
// memory", so memory stays bounded whatever the packs hold.
inline constexpr uint64_t kHeldMemberBytes = 48ull << 20;
// In a pack that must be unpacked from its start to reach a member (a gzipped tar, a solid 7z
// or RAR), the members passed on the way of at most this size are kept in the cache, so that a
// scan in another order than the pack's does not unpack the pack again for each of them.
inline constexpr uint64_t kPassedMemberBytes = 256ull << 10;
// Listings kept besides those of the packs on a drive's current directory.
inline constexpr size_t kKeptListings = 8;

// Whether a name (host or member) names a pack by its extension, in any case: ZIP, LZH, LHA,
// RAR, 7Z, TAR, TGZ, TBZ, TXZ, CAB, and the long host forms .tar.gz, .tar.bz2, .tar.xz.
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

// The identity of a pack's host file: a file replaced, rewritten, truncated or touched has
// another one.
struct PackStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const PackStamp& other) const;
};
std::optional<PackStamp> StampOfPath(const std::string& hostPath);
std::optional<PackStamp> StampOfFd(int fd);

// The unpacked bytes of one member. Their count is kept in the store's tally while they live.
struct MemberBytes {
  std::vector<uint8_t> bytes;
  std::shared_ptr<uint64_t> tally;
  MemberBytes() = default;
  MemberBytes(const MemberBytes&) = delete;
  MemberBytes& operator=(const MemberBytes&) = delete;
  ~MemberBytes();
};

enum class MemberKind { kFile, kFolder, kPack, kSpecial };

// One entry of a folder inside a pack.
struct PackMember {
  std::string name;     // code page 437, no separators
  std::string dosName;  // its 8.3 name in its folder
  MemberKind kind = MemberKind::kFile;
  bool encrypted = false;
  bool sizeKnown = false;
  uint64_t size = 0;  // as the header says
  uint16_t date = 0;
  uint16_t time = 0;
  int64_t entry = -1;     // the member's place in the pack's sequence of headers; -1 for a folder
                          // that only the paths of its members imply
  uint32_t folder = 0;    // kFolder: its index in PackListing::folders
  uint64_t pathHash = 0;  // of its whole path, to tell that a header read again is this one
};

struct PackFolder {
  std::vector<PackMember> members;  // in byte order of their names
  std::unordered_map<std::string, uint32_t> byDosName;
  uint16_t date = 0;
  uint16_t time = 0;
};

// How a pack's headers are read; members are unpacked the same way, so that the places of their
// headers agree.
enum class PackReading {
  kAnyFormat,     // every format below, the ZIP reader going by the central directory
  kZipStreaming,  // a ZIP whose central directory is missing (a truncated pack), by local headers
};

struct PackListing {
  std::vector<PackFolder> folders;  // [0] is the pack's root
  PackReading reading = PackReading::kAnyFormat;
  // False when reading the headers stopped at damage: what came before is still listed.
  bool complete = true;
  // The bytes of a pack inside a pack, which its members are unpacked from; null for a host file.
  std::shared_ptr<const MemberBytes> image;
};

// What the reader gives for one member's bytes, in DOS terms: kAccessDenied for an encrypted
// member, kInvalidFormat for a packing method libarchive cannot unpack, kInvalidData for damaged
// or cut-off data, kNotEnoughMemory past `limit` bytes, kReadFault for a source that cannot be
// read.
DosError UnpackMember(archive* reader, uint64_t limit, std::vector<uint8_t>& out);

// Reads the headers of the pack in `bytes` (or in the host file `fd` when bytes is null) into a
// listing; null when nothing at all can be read from it.
std::shared_ptr<PackListing> ReadPackListing(int fd, const MemberBytes* bytes);

// The hash of a header's path that PackMember::pathHash keeps.
uint64_t HeaderPathHash(archive_entry* header);

// A libarchive reader over a host file or a member's bytes, set up for `reading`.
archive* OpenPackReader(int fd, const MemberBytes* bytes, PackReading reading);

// A pack in the chain of a path: a host file, then perhaps packs inside it.
struct PackChain {
  std::string hostPath;
  std::vector<int64_t> entries;  // the members, each a pack inside the one before
  std::string Key() const;
};

// The listings of the packs being browsed and the unpacked members, with their bounds.
class PackStore {
 public:
  PackStore();
  ~PackStore();
  PackStore(const PackStore&) = delete;
  PackStore& operator=(const PackStore&) = delete;

  // The listing of a host pack file. `stamp` receives the file's identity; every later use of
  // what came from it is checked against that. kPathNotFound when it cannot be read as a pack.
  DosError HostListing(const std::string& hostPath, std::shared_ptr<const PackListing>& listing,
                       PackStamp& stamp);
  // The listing of the pack that `member` of `outer` (in chain `chain`) is.
  DosError NestedListing(const PackChain& chain, const PackListing& outer, const PackStamp& stamp,
                         const PackMember& member, std::shared_ptr<const PackListing>& listing);

  // The unpacked bytes of a file member of the pack `chain` with listing `listing`.
  DosError OpenMember(const PackChain& chain, const PackListing& listing, const PackStamp& stamp,
                      const PackMember& member, std::shared_ptr<const MemberBytes>& bytes);

  // The packs on the current directories, whose listings are kept whatever else is read.
  void SetPinned(std::vector<std::string> keys);

  // Bytes of unpacked members alive now (handles, cache, packs inside packs).
  uint64_t heldBytes() const { return *tally_; }
  // How many times a pack's directory has been read, host and inner packs alike.
  uint64_t listingsRead() const { return listingsRead_; }

 private:
  struct ListingSlot {
    std::shared_ptr<const PackListing> listing;
    PackStamp stamp;
    uint64_t lastUse = 0;
  };
  struct CachedMember {
    std::string key;
    PackStamp stamp;
    uint64_t pathHash = 0;
    std::shared_ptr<const MemberBytes> bytes;
  };
  // One reader left where its last member ended, so that members opened in the order of the
  // pack (as the SAUCE titles are read) are not each read again from the start.
  struct ActiveReader {
    std::string key;
    PackStamp stamp;
    PackReading reading = PackReading::kAnyFormat;
    int fd = -1;
    std::shared_ptr<const MemberBytes> image;
    archive* reader = nullptr;
    int64_t next = 0;  // the place of the header the next call to read one gives
  };

  std::shared_ptr<const PackListing> FindListing(const std::string& key, const PackStamp& stamp);
  void KeepListing(const std::string& key, std::shared_ptr<const PackListing> listing,
                   const PackStamp& stamp);
  std::shared_ptr<const MemberBytes> FindMember(const std::string& key, const PackStamp& stamp,
                                                uint64_t pathHash);
  void KeepMember(const std::string& key, const PackStamp& stamp, uint64_t pathHash,
                  std::shared_ptr<const MemberBytes> bytes);
  uint64_t CachedBytes() const;
  // Whether the member whose header the active reader has just read is worth keeping on the
  // way to a later one, which needs `reserved` bytes; when so, it is unpacked into the cache.
  // False when the reader failed.
  bool KeepPassedMember(const PackChain& chain, archive_entry* header, int64_t entry,
                        uint64_t reserved);
  std::shared_ptr<const MemberBytes> NewBytes(std::vector<uint8_t> bytes);
  // Unpacks the member at `entry` into fresh bytes within `limit`.
  DosError Unpack(const PackChain& chain, const PackListing& listing, const PackStamp& stamp,
                  const PackMember& member, std::shared_ptr<const MemberBytes>& bytes);
  // The bytes the store may still take for one more member, after dropping cached members.
  uint64_t MakeRoom(uint64_t wanted);
  void CloseReader();

  std::shared_ptr<uint64_t> tally_;
  std::unordered_map<std::string, ListingSlot> listings_;
  std::vector<std::string> pinned_;
  uint64_t useCount_ = 0;
  uint64_t listingsRead_ = 0;
  std::list<CachedMember> members_;  // most recently used first
  ActiveReader active_;
  // Off while a member is unpacked again after one on the way to it failed to unpack.
  bool keepPassed_ = true;
};

}  // namespace zentil::machine
