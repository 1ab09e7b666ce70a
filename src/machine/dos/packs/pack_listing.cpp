#include "machine/dos/packs/pack_listing.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <numeric>

#include "machine/dos/directory.h"
#include "machine/dos/packs/pack_names.h"

namespace zentil::machine {

static_assert(sizeof(PackMember) <= 40, "a member's record is what a listing's memory is made of");

std::span<const PackMember> PackListing::Members(uint32_t folder) const {
  const PackFolder& f = folders[folder];
  return std::span<const PackMember>(members).subspan(f.first, f.count);
}

std::string_view PackListing::Name(const PackMember& member) const {
  return std::string_view(names.data() + member.nameAt);
}

const PackMember* PackListing::Find(uint32_t folder, std::string_view dosName) const {
  if (dosName.empty() || folder >= folders.size())
    return nullptr;
  const PackFolder& f = folders[folder];
  const auto begin = byDosName.begin() + f.first;
  const auto end = begin + f.count;
  const auto it = std::lower_bound(begin, end, dosName, [&](uint32_t index, std::string_view name) {
    return members[index].DosName() < name;
  });
  if (it == end || members[*it].DosName() != dosName)
    return nullptr;
  return &members[*it];
}

std::string PackListing::PathOf(uint32_t folder, const PackMember& member) const {
  std::string path(Name(member));
  // Each step goes to a parent made before its child, so the walk ends at the root.
  for (uint32_t f = folder; f != 0 && f < folders.size(); f = folders[f].parent) {
    const uint32_t self = folders[f].self;
    if (self == PackFolder::kNoEntry)
      break;
    path = std::string(Name(members[self])) + "/" + path;
  }
  return path;
}

uint64_t PackListing::MemoryBytes() const {
  return sizeof(*this) + folders.capacity() * sizeof(PackFolder) +
         members.capacity() * sizeof(PackMember) + byDosName.capacity() * sizeof(uint32_t) +
         names.capacity();
}

void DosDateTimeOfUnix(int64_t seconds, uint16_t& date, uint16_t& time) {
  const auto moment = static_cast<time_t>(seconds);
  std::tm local{};
  if (localtime_r(&moment, &local) != nullptr)
    PackDosDateTime(local, date, time);
}

ListingBuilder::ListingBuilder(uint32_t maxEntries) : maxEntries_(maxEntries) {
  folders_.emplace_back();
  names_.push_back('\0');  // offset 0: the empty name
}

bool ListingBuilder::Room(size_t entries, size_t nameBytes) {
  if (!full_ && members_.size() + entries <= maxEntries_ &&
      names_.size() + nameBytes <= kMaxPackNameBytes) {
    return true;
  }
  full_ = true;
  return false;
}

uint32_t ListingBuilder::AddName(std::string_view name) {
  const auto at = static_cast<uint32_t>(names_.size());
  names_.append(name);
  names_.push_back('\0');
  return at;
}

uint32_t ListingBuilder::FolderFor(uint32_t parent, std::string_view name) {
  std::string key(sizeof parent, '\0');
  std::memcpy(key.data(), &parent, sizeof parent);
  key.append(name);
  if (auto it = folderIndex_.find(key); it != folderIndex_.end())
    return it->second;
  const auto index = static_cast<uint32_t>(folders_.size());
  PackFolder folder;
  folder.parent = parent;
  folder.self = static_cast<uint32_t>(members_.size());
  folders_.push_back(folder);
  PackMember member;
  member.place = PackFolder::kNoEntry;
  member.nameAt = AddName(name);
  member.kind = MemberKind::kFolder;
  member.folder = index;
  member.date = folder.date;
  member.flags = name.starts_with('.') ? PackMember::kHidden : 0;
  members_.push_back(member);
  folderIndex_.emplace(std::move(key), index);
  return index;
}

void ListingBuilder::Add(const PackHeader& header) {
  // A name ends at a NUL, as the names of every pack's C strings do; the pool keeps them so.
  const std::string_view path = header.path.substr(0, header.path.find('\0'));
  std::vector<std::string> parts = MemberPathParts(path);
  if (parts.empty())
    return;
  // Everything the header may add: the folders of its path that are new, and its own entry.
  size_t newEntries = 0;
  size_t nameBytes = 0;
  uint32_t folder = 0;
  size_t known = 0;
  for (; known + 1 < parts.size(); ++known) {
    std::string key(sizeof folder, '\0');
    std::memcpy(key.data(), &folder, sizeof folder);
    key.append(parts[known]);
    auto it = folderIndex_.find(key);
    if (it == folderIndex_.end())
      break;
    folder = it->second;
  }
  for (size_t i = known; i < parts.size(); ++i) {
    ++newEntries;
    nameBytes += parts[i].size() + 1;
  }
  if (!Room(newEntries, nameBytes)) {
    ++unreached_;
    return;
  }
  for (size_t i = known; i + 1 < parts.size(); ++i)
    folder = FolderFor(folder, parts[i]);

  if (header.kind == MemberKind::kFolder) {
    const uint32_t index = FolderFor(folder, parts.back());
    PackFolder& self = folders_[index];
    self.date = header.date;
    self.time = header.time;
    PackMember& own = members_[self.self];
    own.date = header.date;
    own.time = header.time;
    own.place = header.place;
    return;
  }
  PackMember member;
  member.place = header.place;
  member.nameAt = AddName(parts.back());
  member.kind = header.kind;
  if (member.kind == MemberKind::kFile && IsPackName(parts.back()))
    member.kind = MemberKind::kPack;
  member.size = static_cast<uint32_t>(std::min<uint64_t>(header.size, PackMember::kLargeSize));
  member.folder = folder;
  member.date = header.date;
  member.time = header.time;
  member.flags = static_cast<uint8_t>((header.encrypted ? PackMember::kEncrypted : 0) |
                                      (header.sizeKnown ? PackMember::kSizeKnown : 0) |
                                      (parts.back().starts_with('.') ? PackMember::kHidden : 0));
  members_.push_back(member);
}

std::shared_ptr<PackListing> ListingBuilder::Finish(PackFormat format, bool complete) {
  folderIndex_.clear();
  auto listing = std::make_shared<PackListing>();
  listing->format = format;
  listing->complete = complete;
  listing->unreached = unreached_;
  const std::string& names = names_;
  auto nameOf = [&](const PackMember& m) { return std::string_view(names.data() + m.nameAt); };
  auto parentOf = [&](const PackMember& m) {
    return m.kind == MemberKind::kFolder ? folders_[m.folder].parent : m.folder;
  };
  // Each folder's members together, in byte order of their names; members of one name keep the
  // order of their headers.
  std::sort(members_.begin(), members_.end(), [&](const PackMember& a, const PackMember& b) {
    const uint32_t pa = parentOf(a);
    const uint32_t pb = parentOf(b);
    if (pa != pb)
      return pa < pb;
    const int order = nameOf(a).compare(nameOf(b));
    if (order != 0)
      return order < 0;
    return a.place < b.place;
  });
  for (PackFolder& folder : folders_)
    folder.count = 0;
  for (uint32_t i = 0; i < members_.size(); ++i) {
    const PackMember& m = members_[i];
    PackFolder& parent = folders_[parentOf(m)];
    if (parent.count == 0)
      parent.first = i;
    ++parent.count;
    if (m.kind == MemberKind::kFolder)
      folders_[m.folder].self = i;
  }
  for (PackFolder& folder : folders_) {
    if (folder.count == 0)
      folder.first = 0;
  }

  std::vector<uint32_t> byDosName(members_.size());
  std::vector<std::string_view> folderNames;
  std::vector<DosNameField> fields;
  for (const PackFolder& folder : folders_) {
    folderNames.clear();
    for (uint32_t i = folder.first; i < folder.first + folder.count; ++i)
      folderNames.push_back(nameOf(members_[i]));
    fields.assign(folderNames.size(), DosNameField{});
    AssignAliases(folderNames, NameCharset::kCodePage437, fields);
    for (uint32_t k = 0; k < folder.count; ++k)
      members_[folder.first + k].dosName = fields[k];
    auto begin = byDosName.begin() + folder.first;
    std::iota(begin, begin + folder.count, folder.first);
    std::sort(begin, begin + folder.count, [&](uint32_t a, uint32_t b) {
      return members_[a].DosName() < members_[b].DosName();
    });
  }

  listing->folders = std::move(folders_);
  listing->members = std::move(members_);
  listing->byDosName = std::move(byDosName);
  listing->names = std::move(names_);
  listing->folders.shrink_to_fit();
  listing->members.shrink_to_fit();
  listing->names.shrink_to_fit();
  return listing;
}

}  // namespace zentil::machine
