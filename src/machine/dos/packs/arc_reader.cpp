// ARC and PAK packs, from the ARC format notes: each member a header (the 1Ah marker, a method
// byte, a 13-byte name, the packed size, DOS date and time, the CRC-16 of the member and its
// size), then its packed bytes; a method byte of 0 ends the archive. Methods 3 to 11 are decoded
// by ArcDecode; 1 and 2 are stored.
#include <cstring>
#include <string>

#include "machine/dos/packs/header_reader.h"
#include "machine/dos/packs/methods.h"
#include "machine/dos/packs/pack_names.h"
#include "machine/dos/packs/pack_reader.h"

namespace zentil::machine {

namespace {

constexpr uint8_t kMarker = 0x1A;
constexpr size_t kNameBytes = 13;
// Method 1, the oldest stored form, has no size of its own: it is the packed size.
constexpr size_t kOldHeaderBytes = 2 + kNameBytes + 4 + 2 + 2 + 2;
constexpr size_t kHeaderBytes = kOldHeaderBytes + 4;
// The later versions' entries that hold information about the archive, not a member.
constexpr uint8_t kFirstInformation = 20;
constexpr uint8_t kLastInformation = 29;
constexpr uint8_t kLastMethod = 11;

struct Header {
  uint64_t dataAt = 0;
  uint8_t method = 0;
  std::string name;
  uint32_t packedSize = 0;
  uint32_t size = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint16_t crc = 0;
};

enum class Read { kHeader, kEnd, kDamaged };

Read ReadHeader(HeaderReader& reader, uint64_t at, Header& h) {
  const uint8_t* start = reader.At(at, 2);
  if (start == nullptr || start[0] != kMarker)
    return Read::kDamaged;
  h.method = start[1];
  if (h.method == 0)
    return Read::kEnd;
  const size_t length = h.method == 1 ? kOldHeaderBytes : kHeaderBytes;
  const uint8_t* p = reader.At(at, length);
  if (p == nullptr)
    return Read::kDamaged;
  const char* name = reinterpret_cast<const char*>(p + 2);
  const size_t nameLength = strnlen(name, kNameBytes);
  if (nameLength == kNameBytes)
    return Read::kDamaged;  // a name field without its end is no header
  h.name.assign(name, nameLength);
  h.packedSize = Get32(p + 15);
  h.date = Get16(p + 19);
  h.time = Get16(p + 21);
  h.crc = Get16(p + 23);
  h.size = h.method == 1 ? h.packedSize : Get32(p + 25);
  h.dataAt = at + length;
  return Read::kHeader;
}

class Arc final : public PackReader {
 public:
  std::shared_ptr<PackListing> List(const PackSource& source, uint32_t maxEntries) override {
    HeaderReader reader(source, kHeaderWindowBytes);
    ListingBuilder builder(maxEntries);
    bool complete = false;
    bool any = false;
    uint64_t at = 0;
    // Each member takes at least its header's bytes, so the loop ends within the pack.
    while (true) {
      Header h;
      const Read read = ReadHeader(reader, at, h);
      if (read == Read::kEnd) {
        complete = true;
        break;
      }
      if (read == Read::kDamaged)
        break;
      any = true;
      if (h.method >= kFirstInformation && h.method <= kLastInformation) {
        // Not a member.
      } else if (builder.full()) {
        builder.CountUnreached(1);
      } else {
        const std::string path = MemberPathToCp437(h.name);
        PackHeader p;
        p.path = path;
        p.size = h.size;
        p.date = h.date;
        p.time = h.time;
        p.place = at;
        builder.Add(p);
      }
      if (uint64_t{h.packedSize} > source.size() - h.dataAt)
        break;  // cut off in this member's data: it is listed, nothing after it is there
      at = h.dataAt + h.packedSize;
    }
    if (!any && !complete)
      return nullptr;
    return builder.Finish(PackFormat::kArc, complete);
  }

  DosError Unpack(const UnpackRequest& request, std::vector<uint8_t>& out) override {
    out.clear();
    HeaderReader reader(request.source, 0);
    Header h;
    if (ReadHeader(reader, request.member.place, h) != Read::kHeader)
      return DosError::kInvalidData;
    if (h.size > request.limit)
      return DosError::kNotEnoughMemory;
    if (h.method > kLastMethod)
      return DosError::kInvalidFormat;
    return UnpackMemberBytes(
        request.source, h.dataAt, h.packedSize, h.size, h.method <= 2,
        [&h](std::span<const uint8_t> packed, std::vector<uint8_t>& bytes) {
          return MethodError(packs::ArcDecode(packed, h.size, h.method, bytes));
        },
        [&h](const std::vector<uint8_t>& bytes) { return packs::Crc16(bytes) == h.crc; }, out);
  }
};

}  // namespace

PackReader& ArcReader() {
  static Arc reader;
  return reader;
}

}  // namespace zentil::machine
