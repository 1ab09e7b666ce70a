// Packs as folders: a host file with an archive extension (ZIP, LZH, RAR, 7Z, TAR, ARJ, ARC, ZOO,
// ...) and a member of a pack with such an extension are shown as read-only folders.
//
// A pack's directory is read once into a listing of folders and members; members are unpacked
// into memory owned by this layer when they are first opened, never onto the disk. Every byte
// handed out is checked against the identity the pack's host file had when its listing was read,
// so a pack that changes or vanishes fails instead of giving stale or mixed bytes.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/dos/errors.h"
#include "machine/dos/packs/pack_listing.h"
#include "machine/dos/packs/pack_names.h"
#include "machine/dos/packs/pack_reader.h"
#include "machine/dos/packs/pack_source.h"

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

// A pack in the chain of a path: a host file, then perhaps packs inside it.
struct PackChain {
  std::string hostPath;
  std::vector<uint64_t> places;  // the members, each a pack inside the one before
  std::string Key() const;
};

// The listings of the packs being browsed and the unpacked members, with their bounds. One store
// may serve many machines one after another (an export's files), so that a pack's listing is read
// once for all of them.
class PackStore {
 public:
  // `maxEntries`: the most entries a listing holds (tests make it small to meet the bound).
  explicit PackStore(uint32_t maxEntries = kMaxPackEntries);
  ~PackStore();
  PackStore(const PackStore&) = delete;
  PackStore& operator=(const PackStore&) = delete;

  // The listing of a host pack file. `stamp` receives the file's identity; every later use of
  // what came from it is checked against that. kPathNotFound when it cannot be read as a pack.
  DosError HostListing(const std::string& hostPath, std::shared_ptr<const PackListing>& listing,
                       PackStamp& stamp);
  // The listing of the pack that `member` (in `folder`) of `outer`, in chain `chain`, is.
  DosError NestedListing(const PackChain& chain, const PackListing& outer, const PackStamp& stamp,
                         uint32_t folder, const PackMember& member,
                         std::shared_ptr<const PackListing>& listing);

  // The unpacked bytes of a file member (in `folder`) of the pack `chain` with listing `listing`.
  DosError OpenMember(const PackChain& chain, const PackListing& listing, const PackStamp& stamp,
                      uint32_t folder, const PackMember& member,
                      std::shared_ptr<const MemberBytes>& bytes);

  // The packs on the current directories, whose listings are kept whatever else is read.
  void SetPinned(std::vector<std::string> keys);

  // Closes the host file and the reader kept open between calls; the next call opens them again.
  void Release();

  // Bytes of unpacked members alive now (handles, cache, packs inside packs).
  uint64_t heldBytes() const { return *tally_; }
  // How many times a pack's directory has been read, host and inner packs alike.
  uint64_t listingsRead() const { return listingsRead_; }
  uint32_t maxEntries() const { return maxEntries_; }

 private:
  struct ListingSlot {
    std::shared_ptr<const PackListing> listing;
    PackStamp stamp;
    uint64_t lastUse = 0;
  };
  struct CachedMember {
    std::string key;
    PackStamp stamp;
    std::shared_ptr<const MemberBytes> bytes;
  };
  // The host pack file read last, kept open while members of it are read one after another.
  struct OpenPack {
    std::string hostPath;
    PackStamp stamp;
    int fd = -1;
  };
  class Passed;

  std::shared_ptr<const PackListing> FindListing(const std::string& key, const PackStamp& stamp);
  void KeepListing(const std::string& key, std::shared_ptr<const PackListing> listing,
                   const PackStamp& stamp);
  std::shared_ptr<const MemberBytes> FindMember(const std::string& key, const PackStamp& stamp);
  void KeepMember(const std::string& key, const PackStamp& stamp,
                  std::shared_ptr<const MemberBytes> bytes);
  uint64_t CachedBytes() const;
  std::shared_ptr<const MemberBytes> NewBytes(std::vector<uint8_t> bytes);
  // The host file of `hostPath` as it was at `stamp`, opened (or kept open); -1 when it is not
  // that file any more.
  int HostFile(const std::string& hostPath, const PackStamp& stamp);
  // Unpacks a member into fresh bytes.
  DosError Unpack(const PackChain& chain, const PackListing& listing, const PackStamp& stamp,
                  uint32_t folder, const PackMember& member,
                  std::shared_ptr<const MemberBytes>& bytes);
  // The bytes the store may still take for one more member, after dropping cached members.
  uint64_t MakeRoom(uint64_t wanted);

  uint32_t maxEntries_;
  std::shared_ptr<uint64_t> tally_;
  std::unordered_map<std::string, ListingSlot> listings_;
  std::vector<std::string> pinned_;
  uint64_t useCount_ = 0;
  uint64_t listingsRead_ = 0;
  std::list<CachedMember> members_;  // most recently used first
  OpenPack open_;
  std::unique_ptr<PackReader> archive_;  // the libarchive reader and the place it keeps
};

}  // namespace zentil::machine
