// ZOO packs, from the ZOO format notes: an archive header that gives the first directory entry,
// and a chain of directory entries, each giving the next one's place and its member's data. An
// entry whose next place is 0 ends the chain; deleted entries stay in it and are passed over.
// Method 1 (lzd) is decoded by ZooLzd, method 2 (lh5) by liblhasa; 0 is stored.
#include <cstring>
#include <string>
#include <unordered_set>

#include "machine/dos/packs/header_reader.h"
#include "machine/dos/packs/lha_methods.h"
#include "machine/dos/packs/methods.h"
#include "machine/dos/packs/pack_names.h"
#include "machine/dos/packs/pack_reader.h"

namespace zentil::machine {

namespace {

constexpr uint32_t kTag = 0xFDC4A7DC;
constexpr size_t kArchiveHeaderBytes = 34;
// A directory entry of type 1, and of type 2 before its variable part.
constexpr size_t kEntryBytes = 51;
constexpr size_t kLongEntryBytes = 56;
constexpr size_t kNameBytes = 13;

struct Entry {
  uint8_t method = 0;
  uint32_t next = 0;
  uint32_t dataAt = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint16_t crc = 0;
  uint32_t size = 0;
  uint32_t packedSize = 0;
  bool deleted = false;
  std::string path;  // as the entry gives it: its folder and its long name when it has them
};

std::string_view UpToNul(const uint8_t* bytes, size_t length) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return std::string_view(text, strnlen(text, length));
}

bool ReadEntry(HeaderReader& reader, uint64_t at, Entry& e) {
  const uint8_t* p = reader.At(at, kEntryBytes);
  if (p == nullptr || Get32(p) != kTag)
    return false;
  const uint8_t type = p[4];
  e.method = p[5];
  e.next = Get32(p + 6);
  e.dataAt = Get32(p + 10);
  e.date = Get16(p + 14);
  e.time = Get16(p + 16);
  e.crc = Get16(p + 18);
  e.size = Get32(p + 20);
  e.packedSize = Get32(p + 24);
  e.deleted = p[30] != 0;
  const std::string shortName(UpToNul(p + 38, kNameBytes));
  e.path = shortName;
  if (type != 2)
    return true;
  p = reader.At(at, kLongEntryBytes);
  if (p == nullptr)
    return false;
  const size_t variable = Get16(p + 51);
  if (variable < 2)
    return true;
  const uint8_t* v = reader.At(at + kLongEntryBytes, variable);
  if (v == nullptr)
    return false;
  const size_t nameLength = std::min<size_t>(v[0], variable - 2);
  const size_t folderLength = std::min<size_t>(v[1], variable - 2 - nameLength);
  const std::string_view longName = UpToNul(v + 2, nameLength);
  const std::string_view folder = UpToNul(v + 2 + nameLength, folderLength);
  e.path.clear();
  if (!folder.empty()) {
    e.path = folder;
    e.path += '/';
  }
  e.path += longName.empty() ? std::string_view(shortName) : longName;
  return true;
}

class Zoo final : public PackReader {
 public:
  std::shared_ptr<PackListing> List(const PackSource& source, uint32_t maxEntries) override {
    HeaderReader reader(source, kHeaderWindowBytes);
    const uint8_t* header = reader.At(0, kArchiveHeaderBytes);
    if (header == nullptr || Get32(header + 20) != kTag)
      return nullptr;
    ListingBuilder builder(maxEntries);
    bool complete = false;
    // The chain's places so far: a chain that leads back to one of them is damaged there, and
    // ends. Each place holds an entry's bytes, so the walk ends within the pack.
    std::unordered_set<uint64_t> seen;
    for (uint64_t at = Get32(header + 24); seen.insert(at).second;) {
      Entry e;
      if (!ReadEntry(reader, at, e))
        break;
      if (e.next == 0) {
        complete = true;
        break;
      }
      if (e.deleted) {
        // Kept in the chain until the pack is packed again; not a member.
      } else if (builder.full()) {
        builder.CountUnreached(1);
      } else {
        const std::string path = MemberPathToCp437(e.path);
        PackHeader p;
        p.path = path;
        p.size = e.size;
        p.date = e.date;
        p.time = e.time;
        p.place = at;
        builder.Add(p);
      }
      at = e.next;
    }
    return builder.Finish(PackFormat::kZoo, complete);
  }

  DosError Unpack(const UnpackRequest& request, std::vector<uint8_t>& out) override {
    out.clear();
    HeaderReader reader(request.source, 0);
    Entry e;
    if (!ReadEntry(reader, request.member.place, e))
      return DosError::kInvalidData;
    if (e.size > request.limit)
      return DosError::kNotEnoughMemory;
    if (e.method > 2)
      return DosError::kInvalidFormat;
    return UnpackMemberBytes(
        request.source, e.dataAt, e.packedSize, e.size, e.method == 0,
        [&e](std::span<const uint8_t> packed, std::vector<uint8_t>& bytes) {
          return e.method == 1 ? MethodError(packs::ZooLzd(packed, e.size, bytes))
                               : LhaDecode("-lh5-", packed, e.size, bytes);
        },
        [&e](const std::vector<uint8_t>& bytes) { return packs::Crc16(bytes) == e.crc; }, out);
  }
};

}  // namespace

PackReader& ZooReader() {
  static Zoo reader;
  return reader;
}

}  // namespace zentil::machine
