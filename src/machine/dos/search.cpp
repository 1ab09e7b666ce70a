// The directory search, functions 4Eh (find first) and 4Fh (find next), through the disk
// transfer area.
//
// The area's first 21 bytes are DOS's own: byte 0 the drive (1 = A), bytes 1-11 the search
// template, byte 12 the search attributes, bytes 13-16 the index of the next result and bytes
// 17-20 the number of the search whose results this DOS keeps. Then come the result: byte 21 the
// attributes, 22-23 the time, 24-25 the date, 26-29 the size, 30-42 the name with its NUL.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "machine/dos/dos.h"
#include "machine/dos/names.h"
#include "machine/dos/wildcard.h"

namespace zentil::machine {

namespace {

constexpr size_t kDtaDrive = 0;
constexpr size_t kDtaTemplate = 1;
constexpr size_t kDtaSearchAttributes = 12;
constexpr size_t kDtaNextIndex = 13;
constexpr size_t kDtaSearchId = 17;
constexpr size_t kDtaAttributes = 21;
constexpr size_t kDtaTime = 22;
constexpr size_t kDtaDate = 24;
constexpr size_t kDtaSize = 26;
constexpr size_t kDtaName = 30;
constexpr size_t kDtaNameLength = 13;

void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
  Put16(at, static_cast<uint16_t>(v));
  Put16(at + 2, static_cast<uint16_t>(v >> 16));
}
uint32_t Get32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// DOS search rules: read-only and archive files are always found; hidden, system and directory
// entries only when the search asks for them.
bool AttributesWanted(uint8_t attributes, uint8_t wanted) {
  constexpr uint8_t kOnlyOnRequest = kDosHidden | kDosSystem | kDosDirectory;
  return (attributes & kOnlyOnRequest & ~wanted) == 0;
}

}  // namespace

uint8_t* Dos::Dta() {
  return dta_ != nullptr ? dta_ : defaultDta_.data();
}

void Dos::FindFirst(Regs& r) {
  DirectoryLocation directory;
  std::string pattern;
  if (const DosError e = drives_.ResolveParent(PathArgument(r.dsPtr), directory, pattern);
      e != DosError::kNone) {
    return Fail(r, e);
  }
  const FcbName searchTemplate = MakeSearchTemplate(pattern);
  const uint8_t wanted = r.cl();

  Search search;
  // A search for the volume label alone finds nothing: these drives have no labels.
  if (wanted != kDosVolume) {
    PackPlace pack;
    std::shared_ptr<const DirectoryNames> names;
    if (directory.InPack()) {
      if (drives_.ResolvePack(directory, pack) != DosError::kNone)
        return Fail(r, DosError::kPathNotFound);
    } else {
      names = drives_.cache().Names(drives_.HostPath(directory));
      if (!names)
        return Fail(r, DosError::kPathNotFound);
    }

    // A subdirectory lists "." and ".." first, as their entries lead every DOS subdirectory.
    if (!directory.parts.empty() && AttributesWanted(kDosDirectory, wanted)) {
      const DirectoryLocation& self = directory;
      DirectoryLocation parent = directory;
      ToParent(parent);
      const std::pair<const char*, const DirectoryLocation*> dots[] = {{".", &self},
                                                                       {"..", &parent}};
      for (const auto& [name, location] : dots) {
        if (!MatchesTemplate(searchTemplate, ToFcbName(name)))
          continue;
        const std::optional<EntryInfo> info = drives_.InspectLocation(*location);
        if (!info)
          continue;
        search.results.push_back(Found{kDosDirectory, info->time, info->date, 0, NameField(name)});
      }
    }

    if (directory.InPack())
      AddPackResults(pack.Members(), searchTemplate, wanted, search);
    else if (const DosError e = AddHostResults(directory, *names, searchTemplate, wanted, search);
             e != DosError::kNone)
      return Fail(r, e);
  }

  if (search.results.empty()) {
    return Fail(r, HasWildcards(pattern) ? DosError::kNoMoreFiles : DosError::kFileNotFound);
  }
  KeepSearch(r, directory.drive, searchTemplate, wanted, std::move(search));
}

DosNameField Dos::NameField(std::string_view name) {
  DosNameField field{};
  std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
  return field;
}

void Dos::AddPackResults(std::span<const PackMember> members, const FcbName& searchTemplate,
                         uint8_t wanted, Search& search) {
  for (const PackMember& member : members) {
    const std::string_view dosName = member.DosName();
    if (dosName.empty() || !MatchesTemplate(searchTemplate, ToFcbName(dosName)))
      continue;
    const EntryInfo info = MemberInfo(member);
    if (AttributesWanted(info.attributes, wanted))
      search.results.push_back(
          Found{info.attributes, info.time, info.date, info.size, member.dosName});
  }
}

DosError Dos::AddHostResults(const DirectoryLocation& directory, const DirectoryNames& names,
                             const FcbName& searchTemplate, uint8_t wanted, Search& search) {
  const std::string hostDirectory = drives_.HostPath(directory);
  const int fd = open(hostDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return DosError::kPathNotFound;
  std::vector<uint32_t> matching;
  for (uint32_t i = 0; i < names.hostNames.size(); ++i) {
    const std::string& dosName = names.dosNames[i];
    if (!dosName.empty() && MatchesTemplate(searchTemplate, ToFcbName(dosName)))
      matching.push_back(i);
  }
  const std::vector<std::optional<EntryInfo>> infos =
      InspectEntries(fd, hostDirectory, names, matching, drives_.Get(directory.drive)->root);
  close(fd);
  search.results.reserve(search.results.size() + matching.size());
  for (size_t k = 0; k < matching.size(); ++k) {
    const std::optional<EntryInfo>& info = infos[k];
    if (!info || !AttributesWanted(info->attributes, wanted))
      continue;
    search.results.push_back(Found{info->attributes, info->time, info->date, info->size,
                                   NameField(names.dosNames[matching[k]])});
  }
  return DosError::kNone;
}

void Dos::KeepSearch(Regs& r, int drive, const FcbName& searchTemplate, uint8_t wanted,
                     Search search) {
  r.carry = false;
  if (searches_.size() >= kKeptSearches) {
    auto oldest = std::min_element(searches_.begin(), searches_.end(), [](auto& a, auto& b) {
      return a.second.sequence < b.second.sequence;
    });
    searches_.erase(oldest);
  }
  const uint32_t id = nextSearchId_++;
  if (nextSearchId_ == 0)
    nextSearchId_ = 1;
  search.sequence = ++searchSequence_;
  const Found first = search.results.front();
  searches_[id] = std::move(search);

  uint8_t* dta = Dta();
  dta[kDtaDrive] = static_cast<uint8_t>(drive + 1);
  std::memcpy(dta + kDtaTemplate, searchTemplate.data(), searchTemplate.size());
  dta[kDtaSearchAttributes] = wanted;
  WriteDta(id, 1, first);
}

void Dos::FindNext(Regs& r) {
  uint8_t* dta = Dta();
  const uint32_t id = Get32(dta + kDtaSearchId);
  const uint32_t index = Get32(dta + kDtaNextIndex);
  auto it = searches_.find(id);
  if (it == searches_.end())
    return Fail(r, DosError::kNoMoreFiles);
  if (index >= it->second.results.size()) {
    searches_.erase(it);
    return Fail(r, DosError::kNoMoreFiles);
  }
  it->second.sequence = ++searchSequence_;
  WriteDta(id, index + 1, it->second.results[index]);
}

void Dos::WriteDta(uint32_t searchId, uint32_t index, const Found& found) {
  uint8_t* dta = Dta();
  Put32(dta + kDtaNextIndex, index);
  Put32(dta + kDtaSearchId, searchId);
  dta[kDtaAttributes] = found.attributes;
  Put16(dta + kDtaTime, found.time);
  Put16(dta + kDtaDate, found.date);
  Put32(dta + kDtaSize, found.size);
  std::memset(dta + kDtaName, 0, kDtaNameLength);
  const std::string_view name = DosNameOf(found.name);
  std::memcpy(dta + kDtaName, name.data(), std::min(name.size(), kDtaNameLength - 1));
}

}  // namespace zentil::machine
