// The listings of the packs being browsed and the members unpacked from them, each within its
// bounds, and every use checked against the identity of the pack's host file.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "machine/dos/packs.h"

namespace zentil::machine {

namespace {

int OpenHostPack(const std::string& hostPath) {
  // O_NONBLOCK: a pipe swapped in for the pack must not hold the open; the stamp turns it away.
  return open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

}  // namespace

std::string PackChain::Key() const {
  // Host paths hold no NUL, so the parts cannot run into one another.
  std::string key = hostPath;
  for (int64_t entry : entries) {
    key += '\0';
    key += std::to_string(entry);
  }
  return key;
}

PackStore::PackStore() : tally_(std::make_shared<uint64_t>(0)) {}

PackStore::~PackStore() {
  CloseReader();
}

void PackStore::CloseReader() {
  if (active_.reader != nullptr)
    archive_read_free(active_.reader);
  if (active_.fd >= 0)
    close(active_.fd);
  active_ = ActiveReader{};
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
  const int fd = OpenHostPack(hostPath);
  if (fd < 0)
    return DosError::kPathNotFound;
  std::shared_ptr<PackListing> read;
  if (const std::optional<PackStamp> before = StampOfFd(fd); before && *before == *now) {
    read = ReadPackListing(fd, nullptr);
    ++listingsRead_;
    // A pack rewritten while its headers were read may have given headers of two packs.
    const std::optional<PackStamp> after = StampOfFd(fd);
    if (!after || !(*after == *now))
      read = nullptr;
  }
  close(fd);
  if (!read)
    return DosError::kPathNotFound;
  KeepListing(hostPath, read, *now);
  listing = std::move(read);
  stamp = *now;
  return DosError::kNone;
}

DosError PackStore::NestedListing(const PackChain& chain, const PackListing& outer,
                                  const PackStamp& stamp, const PackMember& member,
                                  std::shared_ptr<const PackListing>& listing) {
  PackChain inner = chain;
  inner.entries.push_back(member.entry);
  const std::string key = inner.Key();
  if (auto kept = FindListing(key, stamp)) {
    listing = std::move(kept);
    return DosError::kNone;
  }
  std::shared_ptr<const MemberBytes> image;
  if (OpenMember(chain, outer, stamp, member, image) != DosError::kNone)
    return DosError::kPathNotFound;
  std::shared_ptr<PackListing> read = ReadPackListing(-1, image.get());
  ++listingsRead_;
  if (!read)
    return DosError::kPathNotFound;
  read->image = std::move(image);
  KeepListing(key, read, stamp);
  listing = std::move(read);
  return DosError::kNone;
}

namespace {

std::string MemberKey(const PackChain& chain, int64_t entry) {
  return chain.Key() + '\0' + "m" + std::to_string(entry);
}

}  // namespace

std::shared_ptr<const MemberBytes> PackStore::FindMember(const std::string& key,
                                                         const PackStamp& stamp,
                                                         uint64_t pathHash) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->key != key)
      continue;
    if (!(it->stamp == stamp) || it->pathHash != pathHash) {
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

void PackStore::KeepMember(const std::string& key, const PackStamp& stamp, uint64_t pathHash,
                           std::shared_ptr<const MemberBytes> bytes) {
  members_.push_front(CachedMember{key, stamp, pathHash, std::move(bytes)});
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

bool PackStore::KeepPassedMember(const PackChain& chain, archive_entry* header, int64_t entry,
                                 uint64_t reserved) {
  // A ZIP reaches any member by its offset: nothing is unpacked on the way.
  if ((archive_format(active_.reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP)
    return true;
  if (archive_entry_filetype(header) != AE_IFREG || archive_entry_hardlink(header) != nullptr ||
      archive_entry_is_encrypted(header) != 0 || archive_entry_size_is_set(header) == 0) {
    return true;
  }
  const auto size = static_cast<uint64_t>(std::max<la_int64_t>(0, archive_entry_size(header)));
  if (size > kPassedMemberBytes || CachedBytes() + size > kMemberCacheBytes ||
      heldBytes() + size + reserved > kHeldMemberBytes) {
    return true;
  }
  const std::string key = MemberKey(chain, entry);
  const uint64_t pathHash = HeaderPathHash(header);
  if (FindMember(key, active_.stamp, pathHash))
    return true;
  std::vector<uint8_t> out;
  out.reserve(size);
  if (UnpackMember(active_.reader, size, out) != DosError::kNone)
    return false;
  KeepMember(key, active_.stamp, pathHash, NewBytes(std::move(out)));
  return true;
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
                               const PackStamp& stamp, const PackMember& member,
                               std::shared_ptr<const MemberBytes>& bytes) {
  if (member.kind != MemberKind::kFile && member.kind != MemberKind::kPack)
    return DosError::kAccessDenied;
  if (member.encrypted)
    return DosError::kAccessDenied;
  if (member.sizeKnown && member.size > kMaxMemberBytes)
    return DosError::kNotEnoughMemory;
  const std::string key = MemberKey(chain, member.entry);
  if (auto kept = FindMember(key, stamp, member.pathHash)) {
    bytes = std::move(kept);
    return DosError::kNone;
  }
  std::shared_ptr<const MemberBytes> unpacked;
  if (const DosError e = Unpack(chain, listing, stamp, member, unpacked); e != DosError::kNone)
    return e;
  KeepMember(key, stamp, member.pathHash, unpacked);
  bytes = std::move(unpacked);
  return DosError::kNone;
}

DosError PackStore::Unpack(const PackChain& chain, const PackListing& listing,
                           const PackStamp& stamp, const PackMember& member,
                           std::shared_ptr<const MemberBytes>& bytes) {
  const uint64_t limit = MakeRoom(member.sizeKnown ? member.size : kMaxMemberBytes);
  if (limit == 0 || (member.sizeKnown && member.size > limit))
    return DosError::kNotEnoughMemory;

  const std::string key = chain.Key();
  const bool host = chain.entries.empty();
  if (active_.reader == nullptr || active_.key != key || !(active_.stamp == stamp) ||
      active_.reading != listing.reading || active_.next > member.entry) {
    CloseReader();
    ActiveReader fresh;
    fresh.key = key;
    fresh.stamp = stamp;
    fresh.reading = listing.reading;
    if (host) {
      fresh.fd = OpenHostPack(chain.hostPath);
      const std::optional<PackStamp> now = fresh.fd >= 0 ? StampOfFd(fresh.fd) : std::nullopt;
      if (!now || !(*now == stamp)) {
        if (fresh.fd >= 0)
          close(fresh.fd);
        return DosError::kReadFault;
      }
    } else {
      if (!listing.image)
        return DosError::kReadFault;
      fresh.image = listing.image;
    }
    fresh.reader = OpenPackReader(fresh.fd, fresh.image.get(), listing.reading);
    active_ = std::move(fresh);
    if (active_.reader == nullptr) {
      CloseReader();
      return DosError::kReadFault;
    }
  }

  archive_entry* header = nullptr;
  while (active_.next <= member.entry) {
    const int r = archive_read_next_header(active_.reader, &header);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      // The headers end before the member: the pack is damaged there.
      CloseReader();
      return DosError::kInvalidData;
    }
    const int64_t passed = active_.next++;
    if (passed < member.entry && keepPassed_ && !KeepPassedMember(chain, header, passed, limit)) {
      // A member on the way is damaged, and the reader may not go on after it: the member is
      // reached again, skipping the others as libarchive does.
      CloseReader();
      keepPassed_ = false;
      const DosError again = Unpack(chain, listing, stamp, member, bytes);
      keepPassed_ = true;
      return again;
    }
  }
  if (HeaderPathHash(header) != member.pathHash) {
    CloseReader();
    return DosError::kReadFault;
  }

  std::vector<uint8_t> out;
  if (member.sizeKnown)
    out.reserve(member.size);
  const DosError e = UnpackMember(active_.reader, limit, out);
  // Bytes read from a host file that changed meanwhile may be of two packs.
  const bool unchanged = !host || [&] {
    const std::optional<PackStamp> now = StampOfFd(active_.fd);
    return now && *now == stamp;
  }();
  if (e != DosError::kNone || !unchanged) {
    CloseReader();
    return e != DosError::kNone ? e : DosError::kReadFault;
  }
  bytes = NewBytes(std::move(out));
  return DosError::kNone;
}

}  // namespace zentil::machine
