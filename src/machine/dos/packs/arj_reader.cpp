// ARJ packs, from the ARJ technical note: a main header, then a file header before each member's
// data, each header with the CRC-32 of its basic part and a chain of extended headers, and a basic
// header of no bytes at the end. Methods 1 to 4 are decoded by ArjDecode; 0 is stored.
#include <zlib.h>

#include <cstring>
#include <optional>
#include <string>

#include "machine/dos/packs/header_reader.h"
#include "machine/dos/packs/methods.h"
#include "machine/dos/packs/pack_names.h"
#include "machine/dos/packs/pack_reader.h"

namespace zentil::machine {

namespace {

// The most bytes a basic header may have.
constexpr size_t kMaxBasicHeader = 2600;
// The fixed part of a file header, before its extra data.
constexpr size_t kMinFirstHeader = 30;

// Flags of a file header.
constexpr uint8_t kFlagGarbled = 0x01;  // encrypted
constexpr uint8_t kFlagVolume = 0x04;   // continued in the next volume
constexpr uint8_t kFlagExtFile = 0x08;  // continued from the volume before

// File types.
constexpr uint8_t kTypeBinary = 0;
constexpr uint8_t kTypeText = 1;  // 7-bit text, stored as any file
constexpr uint8_t kTypeMain = 2;
constexpr uint8_t kTypeDirectory = 3;

// The host whose packer keeps times in seconds since 1970; the others keep DOS's date and time.
constexpr uint8_t kHostUnix = 2;

struct Header {
  uint64_t dataAt = 0;  // where the member's packed bytes begin
  uint8_t host = 0;
  uint8_t flags = 0;
  uint8_t method = 0;
  uint8_t fileType = 0;
  uint32_t modified = 0;
  uint32_t packedSize = 0;
  uint32_t size = 0;
  uint32_t crc = 0;
  std::string name;  // as the header gives it
};

enum class Read { kHeader, kEnd, kDamaged };

// The header at `at`: its basic part checked against its CRC, its extended headers passed over.
Read ReadHeader(HeaderReader& reader, uint64_t at, Header& h) {
  const uint8_t* start = reader.At(at, 4);
  if (start == nullptr || start[0] != 0x60 || start[1] != 0xEA)
    return Read::kDamaged;
  const size_t basicSize = Get16(start + 2);
  if (basicSize == 0)
    return Read::kEnd;
  if (basicSize > kMaxBasicHeader || basicSize < kMinFirstHeader)
    return Read::kDamaged;
  const uint8_t* basic = reader.At(at + 4, basicSize + 4);
  if (basic == nullptr ||
      crc32(0, basic, static_cast<uInt>(basicSize)) != Get32(basic + basicSize)) {
    return Read::kDamaged;
  }
  const size_t firstSize = basic[0];
  if (firstSize < kMinFirstHeader || firstSize > basicSize)
    return Read::kDamaged;
  h.host = basic[3];
  h.flags = basic[4];
  h.method = basic[5];
  h.fileType = basic[6];
  h.modified = Get32(basic + 8);
  h.packedSize = Get32(basic + 12);
  h.size = Get32(basic + 16);
  h.crc = Get32(basic + 20);
  const char* name = reinterpret_cast<const char*>(basic + firstSize);
  const size_t room = basicSize - firstSize;
  h.name.assign(name, strnlen(name, room));
  // Extended headers: a size, that many bytes and their CRC, until a size of 0. Each takes at
  // least its size field, so the chain ends within the pack.
  uint64_t next = at + 4 + basicSize + 4;
  while (true) {
    const uint8_t* size = reader.At(next, 2);
    if (size == nullptr)
      return Read::kDamaged;
    const uint16_t extended = Get16(size);
    next += 2;
    if (extended == 0)
      break;
    next += uint64_t{extended} + 4;
  }
  if (next > reader.source().size())
    return Read::kDamaged;
  h.dataAt = next;
  return Read::kHeader;
}

void DateTimeOf(const Header& h, uint16_t& date, uint16_t& time) {
  if (h.host == kHostUnix) {
    DosDateTimeOfUnix(h.modified, date, time);
    return;
  }
  time = static_cast<uint16_t>(h.modified & 0xFFFF);
  date = static_cast<uint16_t>(h.modified >> 16);
}

class Arj final : public PackReader {
 public:
  std::shared_ptr<PackListing> List(const PackSource& source, uint32_t maxEntries) override {
    HeaderReader reader(source, kHeaderWindowBytes);
    Header main;
    if (ReadHeader(reader, 0, main) != Read::kHeader || main.fileType != kTypeMain)
      return nullptr;
    ListingBuilder builder(maxEntries);
    bool complete = false;
    uint64_t at = main.dataAt;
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
      if (builder.full()) {
        builder.CountUnreached(1);
      } else if (h.fileType == kTypeBinary || h.fileType == kTypeText ||
                 h.fileType == kTypeDirectory) {
        // Volume and chapter labels name no member.
        const std::string path = MemberPathToCp437(h.name);
        PackHeader p;
        p.path = path;
        p.kind = h.fileType == kTypeDirectory ? MemberKind::kFolder : MemberKind::kFile;
        p.encrypted = (h.flags & kFlagGarbled) != 0;
        p.size = h.size;
        DateTimeOf(h, p.date, p.time);
        p.place = at;
        builder.Add(p);
      }
      if (uint64_t{h.packedSize} > source.size() - h.dataAt)
        break;  // cut off in this member's data: it is listed, nothing after it is there
      at = h.dataAt + h.packedSize;
    }
    return builder.Finish(PackFormat::kArj, complete);
  }

  DosError Unpack(const UnpackRequest& request, std::vector<uint8_t>& out) override {
    out.clear();
    HeaderReader reader(request.source, 0);
    Header h;
    if (ReadHeader(reader, request.member.place, h) != Read::kHeader)
      return DosError::kInvalidData;
    if ((h.flags & kFlagGarbled) != 0)
      return DosError::kAccessDenied;
    // Part of a member that spans volumes: the rest of its bytes are in another file.
    if ((h.flags & (kFlagVolume | kFlagExtFile)) != 0)
      return DosError::kInvalidData;
    if (h.size > request.limit)
      return DosError::kNotEnoughMemory;
    if (h.method > 4)
      return DosError::kInvalidFormat;
    return UnpackMemberBytes(
        request.source, h.dataAt, h.packedSize, h.size, h.method == 0,
        [&h](std::span<const uint8_t> packed, std::vector<uint8_t>& bytes) {
          return MethodError(packs::ArjDecode(packed, h.size, h.method, bytes));
        },
        [&h](const std::vector<uint8_t>& bytes) {
          return crc32(0, bytes.data(), static_cast<uInt>(bytes.size())) == h.crc;
        },
        out);
  }
};

}  // namespace

PackReader& ArjReader() {
  static Arj reader;
  return reader;
}

}  // namespace zentil::machine
