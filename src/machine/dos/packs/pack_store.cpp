// The listings of the packs being browsed and the members unpacked from them, each within its
// bounds, and every use checked against the identity of the pack's host file.
#include <unistd.h>

#include <algorithm>

#include "machine/dos/packs/packs.h"

namespace zentil::machine {

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

std::string MemberKey(const PackChain& chain, uint64_t place) {
  return chain.Key() + '\0' + "m" + std::to_string(place);
}

}  // namespace

std::string PackChain::Key() const {
  // Host paths hold no NUL, so the parts cannot run into one another.
  std::string key = hostPath;
  for (uint64_t place : places) {
    key += '\0';
    key += std::to_string(place);
  }
  return key;
}

// What a reader that unpacks a pack from its start keeps of the members it passes: those that fit
// the cache and leave room for the member asked for.
class PackStore::Passed final : public PassedMembers {
 public:
  Passed(PackStore& store, const PackChain& chain, const PackStamp& stamp, uint64_t reserved)
      : store_(store), chain_(chain), stamp_(stamp), reserved_(reserved) {}
  bool Wants(uint64_t place, uint64_t size) override {
    if (size > kPassedMemberBytes || store_.CachedBytes() + size > kMemberCacheBytes ||
        store_.heldBytes() + size + reserved_ > kHeldMemberBytes) {
      return false;
    }
    return !store_.FindMember(MemberKey(chain_, place), stamp_);
  }
  void Keep(uint64_t place, std::vector<uint8_t> bytes) override {
    store_.KeepMember(MemberKey(chain_, place), stamp_, store_.NewBytes(std::move(bytes)));
  }

 private:
  PackStore& store_;
  const PackChain& chain_;
  const PackStamp& stamp_;
  uint64_t reserved_;
};

PackStore::PackStore(uint32_t maxEntries)
    : maxEntries_(maxEntries),
      tally_(std::make_shared<uint64_t>(0)),
      archive_(NewLibarchiveReader()) {}

PackStore::~PackStore() {
  Release();
}

void PackStore::Release() {
  archive_->Release();
  if (open_.fd >= 0)
    close(open_.fd);
  open_ = OpenPack{};
}

int PackStore::HostFile(const std::string& hostPath, const PackStamp& stamp) {
  if (open_.fd >= 0 && open_.hostPath == hostPath && open_.stamp == stamp) {
    // Still the file it was: a file replaced under the same name has another stamp.
    const std::optional<PackStamp> now = StampOfFd(open_.fd);
    if (now && *now == stamp)
      return open_.fd;
  }
  Release();
  const int fd = OpenHostPack(hostPath);
  const std::optional<PackStamp> now = fd >= 0 ? StampOfFd(fd) : std::nullopt;
  if (!now || !(*now == stamp)) {
    if (fd >= 0)
      close(fd);
    return -1;
  }
  open_ = OpenPack{hostPath, stamp, fd};
  return fd;
}

std::shared_ptr<const PackListing> PackStore::FindListing(const std::string& key,
                                                          const PackStamp& stamp) {
  auto it = listings_.find(key);
  if (it == listings_.end())
    return nullptr;
  if (!(it->second.stamp == stamp)) {
    // The pack changed: its listing and those of the packs inside it are gone.
    const std::string below = key + '\0';
    for (auto slot = listings_.begin(); slot != listings_.end();) {
      if (slot->first == key || StartsWith(slot->first, below))
        slot = listings_.erase(slot);
      else
        ++slot;
    }
    return nullptr;
  }
  it->second.lastUse = ++useCount_;
  return it->second.listing;
}

void PackStore::KeepListing(const std::string& key, std::shared_ptr<const PackListing> listing,
                            const PackStamp& stamp) {
  listings_[key] = ListingSlot{std::move(listing), stamp, ++useCount_};
  SetPinned(pinned_);
}

void PackStore::SetPinned(std::vector<std::string> keys) {
  pinned_ = std::move(keys);
  auto isPinned = [&](const std::string& key) {
    return std::find(pinned_.begin(), pinned_.end(), key) != pinned_.end();
  };
  while (true) {
    size_t unpinned = 0;
    auto oldest = listings_.end();
    for (auto it = listings_.begin(); it != listings_.end(); ++it) {
      if (isPinned(it->first))
        continue;
      ++unpinned;
      if (oldest == listings_.end() || it->second.lastUse < oldest->second.lastUse)
        oldest = it;
    }
    if (unpinned <= kKeptListings)
      return;
    listings_.erase(oldest);
  }
}

DosError PackStore::HostListing(const std::string& hostPath,
                                std::shared_ptr<const PackListing>& listing, PackStamp& stamp) {
  const std::optional<PackStamp> now = StampOfPath(hostPath);
  if (!now)
    return DosError::kPathNotFound;
  if (auto kept = FindListing(hostPath, *now)) {
    listing = std::move(kept);
    stamp = *now;
    return DosError::kNone;
  }
  const int fd = HostFile(hostPath, *now);
  if (fd < 0)
    return DosError::kPathNotFound;
  std::shared_ptr<PackListing> read = ReadPackListing(
      PackSource::OfFile(fd, static_cast<uint64_t>(now->size)), *archive_, maxEntries_);
  ++listingsRead_;
  // A pack rewritten while its headers were read may have given headers of two packs.
  const std::optional<PackStamp> after = StampOfFd(fd);
  if (!after || !(*after == *now))
    read = nullptr;
  if (!read)
    return DosError::kPathNotFound;
  KeepListing(hostPath, read, *now);
  listing = std::move(read);
  stamp = *now;
  return DosError::kNone;
}

DosError PackStore::NestedListing(const PackChain& chain, const PackListing& outer,
                                  const PackStamp& stamp, uint32_t folder, const PackMember& member,
                                  std::shared_ptr<const PackListing>& listing) {
  PackChain inner = chain;
  inner.places.push_back(member.place);
  const std::string key = inner.Key();
  if (auto kept = FindListing(key, stamp)) {
    listing = std::move(kept);
    return DosError::kNone;
  }
  std::shared_ptr<const MemberBytes> image;
  if (OpenMember(chain, outer, stamp, folder, member, image) != DosError::kNone)
    return DosError::kPathNotFound;
  std::shared_ptr<PackListing> read =
      ReadPackListing(PackSource::OfBytes(image->bytes), *archive_, maxEntries_);
  ++listingsRead_;
  if (!read)
    return DosError::kPathNotFound;
  read->image = std::move(image);
  KeepListing(key, read, stamp);
  listing = std::move(read);
  return DosError::kNone;
}

std::shared_ptr<const MemberBytes> PackStore::FindMember(const std::string& key,
                                                         const PackStamp& stamp) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->key != key)
      continue;
    if (!(it->stamp == stamp)) {
      members_.erase(it);
      return nullptr;
    }
    members_.splice(members_.begin(), members_, it);
    return members_.front().bytes;
  }
  return nullptr;
}

uint64_t PackStore::CachedBytes() const {
  uint64_t total = 0;
  for (const CachedMember& m : members_)
    total += m.bytes->bytes.size();
  return total;
}

void PackStore::KeepMember(const std::string& key, const PackStamp& stamp,
                           std::shared_ptr<const MemberBytes> bytes) {
  members_.push_front(CachedMember{key, stamp, std::move(bytes)});
  while (!members_.empty() &&
         (members_.size() > kMemberCacheCount || CachedBytes() > kMemberCacheBytes)) {
    members_.pop_back();
  }
}

std::shared_ptr<const MemberBytes> PackStore::NewBytes(std::vector<uint8_t> bytes) {
  auto result = std::make_shared<MemberBytes>();
  result->bytes = std::move(bytes);
  result->bytes.shrink_to_fit();
  result->tally = tally_;
  *tally_ += result->bytes.size();
  return result;
}

uint64_t PackStore::MakeRoom(uint64_t wanted) {
  wanted = std::min(wanted, kMaxMemberBytes);
  while (!members_.empty() && heldBytes() + wanted > kHeldMemberBytes)
    members_.pop_back();
  if (heldBytes() >= kHeldMemberBytes)
    return 0;
  return std::min(kMaxMemberBytes, kHeldMemberBytes - heldBytes());
}

DosError PackStore::OpenMember(const PackChain& chain, const PackListing& listing,
                               const PackStamp& stamp, uint32_t folder, const PackMember& member,
                               std::shared_ptr<const MemberBytes>& bytes) {
  if (member.kind != MemberKind::kFile && member.kind != MemberKind::kPack)
    return DosError::kAccessDenied;
  if (member.encrypted())
    return DosError::kAccessDenied;
  if (member.sizeKnown() && member.size > kMaxMemberBytes)
    return DosError::kNotEnoughMemory;
  const std::string key = MemberKey(chain, member.place);
  if (auto kept = FindMember(key, stamp)) {
    bytes = std::move(kept);
    return DosError::kNone;
  }
  std::shared_ptr<const MemberBytes> unpacked;
  if (const DosError e = Unpack(chain, listing, stamp, folder, member, unpacked);
      e != DosError::kNone) {
    return e;
  }
  KeepMember(key, stamp, unpacked);
  bytes = std::move(unpacked);
  return DosError::kNone;
}

DosError PackStore::Unpack(const PackChain& chain, const PackListing& listing,
                           const PackStamp& stamp, uint32_t folder, const PackMember& member,
                           std::shared_ptr<const MemberBytes>& bytes) {
  const uint64_t limit = MakeRoom(member.sizeKnown() ? member.size : kMaxMemberBytes);
  if (limit == 0 || (member.sizeKnown() && member.size > limit))
    return DosError::kNotEnoughMemory;

  const bool host = chain.places.empty();
  PackSource source;
  if (host) {
    const int fd = HostFile(chain.hostPath, stamp);
    if (fd < 0)
      return DosError::kReadFault;
    source = PackSource::OfFile(fd, static_cast<uint64_t>(stamp.size));
  } else {
    if (!listing.image)
      return DosError::kReadFault;
    source = PackSource::OfBytes(listing.image->bytes);
  }
  const std::string key = chain.Key();
  Passed passed(*this, chain, stamp, limit);
  const UnpackRequest request{source, listing, folder, member, limit, key, &passed};
  std::vector<uint8_t> out;
  const DosError e = ReaderOf(listing.format, *archive_).Unpack(request, out);
  // Bytes read from a host file that changed meanwhile may be of two packs.
  const bool unchanged = !host || [&] {
    const std::optional<PackStamp> now = StampOfFd(open_.fd);
    return now && *now == stamp;
  }();
  if (e != DosError::kNone || !unchanged) {
    Release();
    return e != DosError::kNone ? e : DosError::kReadFault;
  }
  bytes = NewBytes(std::move(out));
  return DosError::kNone;
}

}  // namespace zentil::machine
