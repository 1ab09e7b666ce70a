// ZIP packs by their central directory (PKWARE's APPNOTE): the listing from the central directory
// alone, each member found again by the offset of its central record. Members packed with PKZIP
// 1.x's shrink, reduce and implode are unpacked by ZENTiL's own decoders; every other method
// (stored, deflated and the later ones) by libarchive from the member's local header on.
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "machine/dos/packs/header_reader.h"
#include "machine/dos/packs/libarchive_access.h"
#include "machine/dos/packs/methods.h"
#include "machine/dos/packs/pack_names.h"
#include "machine/dos/packs/pack_reader.h"

namespace zentil::machine {

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;    // PK 03 04
constexpr uint32_t kCentralSignature = 0x02014B50;  // PK 01 02
constexpr uint32_t kEndSignature = 0x06054B50;      // PK 05 06
constexpr uint32_t kEnd64Signature = 0x06064B50;    // PK 06 06
constexpr uint32_t kLocator64Signature = 0x07064B50;
constexpr size_t kCentralFixedBytes = 46;
constexpr size_t kLocalFixedBytes = 30;
constexpr size_t kEndFixedBytes = 22;

// General purpose bit flag.
constexpr uint16_t kFlagEncrypted = 0x0001;

// Extra fields.
constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraTimestamp = 0x5455;  // UT: modification time in seconds since 1970
constexpr uint16_t kExtraUnicodePath = 0x7075;

// Hosts in the high byte of "version made by" whose external attributes hold a Unix mode.
constexpr uint8_t kHostUnix = 3;

// Where a ZIP's central directory is, from its end records.
struct Directory {
  uint64_t start = 0;  // absolute
  uint64_t end = 0;    // absolute: no record reaches past it
  uint64_t entries = 0;
  uint64_t base = 0;  // bytes in front of the pack (a self-extracting one)
};

// A central directory record, its fields as ZIP64 extends them.
struct CentralRecord {
  uint16_t madeBy = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint32_t externalAttributes = 0;
  uint64_t localHeader = 0;  // as the record gives it, without the base
  std::string path;          // code page 437
  std::optional<int64_t> modified;
  size_t recordBytes = 0;
};

std::optional<Directory> FindDirectory(const PackSource& source) {
  const uint64_t size = source.size();
  if (size < kEndFixedBytes)
    return std::nullopt;
  const uint64_t tail = std::min<uint64_t>(size, kEndFixedBytes + 0xFFFF);
  std::vector<uint8_t> bytes;
  if (!source.ReadInto(size - tail, tail, bytes))
    return std::nullopt;
  // The last end record whose comment reaches no further than the pack.
  for (size_t i = bytes.size() - kEndFixedBytes + 1; i-- > 0;) {
    const uint8_t* e = bytes.data() + i;
    if (Get32(e) != kEndSignature || i + kEndFixedBytes + Get16(e + 20) > bytes.size())
      continue;
    const uint64_t endAt = size - tail + i;
    Directory d;
    d.entries = Get16(e + 10);
    uint64_t directoryBytes = Get32(e + 12);
    uint64_t offset = Get32(e + 16);
    uint64_t recordsEnd = endAt;
    if (d.entries == 0xFFFF || directoryBytes == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
      // ZIP64: the locator just before the end record gives the ZIP64 end record.
      uint8_t locator[20];
      uint8_t end64[56];
      if (endAt >= sizeof locator && source.ReadAt(endAt - sizeof locator, locator) &&
          Get32(locator) == kLocator64Signature) {
        const uint64_t end64At = Get64(locator + 8);
        if (source.ReadAt(end64At, end64) && Get32(end64) == kEnd64Signature) {
          d.entries = Get64(end64 + 32);
          directoryBytes = Get64(end64 + 40);
          offset = Get64(end64 + 48);
          recordsEnd = end64At;
        }
      }
    }
    // A self-extracting pack has bytes in front that the offsets do not count: the directory
    // ends where the end records begin.
    uint8_t signature[4];
    if (recordsEnd >= directoryBytes && recordsEnd - directoryBytes >= offset) {
      const uint64_t base = recordsEnd - directoryBytes - offset;
      if (base > 0 && source.ReadAt(offset + base, signature) &&
          Get32(signature) == kCentralSignature) {
        d.base = base;
      }
    }
    d.start = offset + d.base;
    d.end = recordsEnd;
    if (d.start > d.end)
      return std::nullopt;
    return d;
  }
  return std::nullopt;
}

// The record at `at`, or nothing when it is cut off or not a central record.
std::optional<CentralRecord> ReadCentral(HeaderReader& reader, uint64_t at, uint64_t end) {
  if (at > end || end - at < kCentralFixedBytes)
    return std::nullopt;
  const uint8_t* h = reader.At(at, kCentralFixedBytes);
  if (h == nullptr || Get32(h) != kCentralSignature)
    return std::nullopt;
  CentralRecord r;
  r.madeBy = Get16(h + 4);
  r.flags = Get16(h + 8);
  r.method = Get16(h + 10);
  r.time = Get16(h + 12);
  r.date = Get16(h + 14);
  r.crc = Get32(h + 16);
  r.packedSize = Get32(h + 20);
  r.size = Get32(h + 24);
  const size_t nameBytes = Get16(h + 28);
  const size_t extraBytes = Get16(h + 30);
  const size_t commentBytes = Get16(h + 32);
  r.externalAttributes = Get32(h + 38);
  r.localHeader = Get32(h + 42);
  r.recordBytes = kCentralFixedBytes + nameBytes + extraBytes + commentBytes;
  if (end - at < r.recordBytes)
    return std::nullopt;
  const uint8_t* rest = reader.At(at + kCentralFixedBytes, nameBytes + extraBytes);
  if (rest == nullptr)
    return std::nullopt;
  const std::string_view rawName(reinterpret_cast<const char*>(rest), nameBytes);
  std::string_view unicodeName;

  const uint8_t* extra = rest + nameBytes;
  for (size_t i = 0; i + 4 <= extraBytes;) {
    const uint16_t id = Get16(extra + i);
    const size_t length = std::min<size_t>(Get16(extra + i + 2), extraBytes - i - 4);
    const uint8_t* field = extra + i + 4;
    if (id == kExtraZip64) {
      // Only the fields whose record values are all ones, in this order.
      size_t k = 0;
      auto take = [&](uint64_t& value) {
        if (k + 8 <= length) {
          value = Get64(field + k);
          k += 8;
        }
      };
      if (r.size == 0xFFFFFFFF)
        take(r.size);
      if (r.packedSize == 0xFFFFFFFF)
        take(r.packedSize);
      if (r.localHeader == 0xFFFFFFFF)
        take(r.localHeader);
    } else if (id == kExtraTimestamp && length >= 5 && (field[0] & 1) != 0) {
      r.modified = static_cast<int32_t>(Get32(field + 1));
    } else if (id == kExtraUnicodePath && length >= 5 && field[0] == 1 &&
               Get32(field + 1) == crc32(0, reinterpret_cast<const Bytef*>(rawName.data()),
                                         static_cast<uInt>(rawName.size()))) {
      // The name in UTF-8, kept only while the name beside it is the one it was made for.
      unicodeName = std::string_view(reinterpret_cast<const char*>(field + 5), length - 5);
    }
    i += 4 + length;
  }
  // A name marked UTF-8 (bit 11) is converted as any other name whose bytes are UTF-8; the bytes
  // of the DOS packers' names are code page 437 already.
  r.path = MemberPathToCp437(unicodeName.empty() ? rawName : unicodeName);
  return r;
}

MemberKind KindOf(const CentralRecord& r) {
  const bool slash = !r.path.empty() && (r.path.back() == '/' || r.path.back() == '\\');
  if ((r.madeBy >> 8) == kHostUnix) {
    switch ((r.externalAttributes >> 16) & 0xF000) {
      case 0x4000:  // S_IFDIR
        return MemberKind::kFolder;
      case 0x8000:  // S_IFREG
      case 0:
        return slash ? MemberKind::kFolder : MemberKind::kFile;
      default:  // links, devices
        return MemberKind::kSpecial;
    }
  }
  if (slash || (r.externalAttributes & 0x10) != 0)  // the DOS directory attribute
    return MemberKind::kFolder;
  return MemberKind::kFile;
}

class Zip final : public PackReader {
 public:
  std::shared_ptr<PackListing> List(const PackSource& source, uint32_t maxEntries) override {
    const std::optional<Directory> directory = FindDirectory(source);
    if (!directory)
      return nullptr;
    HeaderReader reader(source, kDirectoryWindowBytes);
    ListingBuilder builder(maxEntries);
    bool complete = true;
    uint64_t at = directory->start;
    uint64_t records = 0;
    // Each record takes at least its fixed bytes of the directory, so the loop ends with them.
    while (at < directory->end) {
      const std::optional<CentralRecord> r = ReadCentral(reader, at, directory->end);
      if (!r) {
        complete = false;
        break;
      }
      ++records;
      if (builder.full()) {
        builder.CountUnreached(1);
      } else {
        PackHeader h;
        h.path = r->path;
        h.kind = KindOf(*r);
        h.encrypted = (r->flags & kFlagEncrypted) != 0;
        h.size = r->size;
        h.date = r->date;
        h.time = r->time;
        if (r->modified)
          DosDateTimeOfUnix(*r->modified, h.date, h.time);
        h.place = at;
        builder.Add(h);
      }
      at += r->recordBytes;
    }
    // A directory that does not even begin with a record is no directory: the pack is read some
    // other way (by its local headers, when it was cut short).
    if (records == 0 && directory->entries > 0)
      return nullptr;
    auto listing = builder.Finish(PackFormat::kZip, complete);
    listing->base = directory->base;
    return listing;
  }

  DosError Unpack(const UnpackRequest& request, std::vector<uint8_t>& out) override {
    out.clear();
    const PackSource& source = request.source;
    HeaderReader reader(source, 0);
    const std::optional<CentralRecord> r = ReadCentral(reader, request.member.place, source.size());
    if (!r)
      return DosError::kInvalidData;
    if ((r->flags & kFlagEncrypted) != 0)
      return DosError::kAccessDenied;
    if (r->size > request.limit)
      return DosError::kNotEnoughMemory;
    const uint64_t local = r->localHeader + request.listing.base;
    uint8_t h[kLocalFixedBytes];
    if (!source.ReadAt(local, h) || Get32(h) != kLocalSignature)
      return DosError::kInvalidData;
    const uint64_t data = local + kLocalFixedBytes + Get16(h + 26) + Get16(h + 28);
    if (data > source.size() || r->packedSize > source.size() - data)
      return DosError::kInvalidData;

    DosError e = DosError::kNone;
    if (r->method >= 1 && r->method <= 6) {
      e = UnpackOld(source, *r, data, out);
    } else {
      // Whatever libarchive makes past the stated size shows that the size lies.
      const uint64_t end = std::min(source.size(), data + r->packedSize + 24);
      e = UnpackZipEntryThroughLibarchive(source, local, end, r->size + 1, out);
      if (e == DosError::kNotEnoughMemory || (e == DosError::kNone && out.size() != r->size))
        e = DosError::kInvalidData;
    }
    if (e == DosError::kNone && crc32(0, out.data(), static_cast<uInt>(out.size())) != r->crc) {
      e = DosError::kInvalidData;
    }
    if (e != DosError::kNone)
      out.clear();
    return e;
  }

 private:
  // Shrink (1), reduce (2 to 5) and implode (6), by the decoders of their own.
  static DosError UnpackOld(const PackSource& source, const CentralRecord& r, uint64_t data,
                            std::vector<uint8_t>& out) {
    std::vector<uint8_t> copy;
    std::span<const uint8_t> packed;
    if (const DosError e = PackedBytes(source, data, r.packedSize, r.size, copy, packed);
        e != DosError::kNone) {
      return e;
    }
    packs::MethodResult result = packs::MethodResult::kUnsupported;
    if (r.method == 1)
      result = packs::Unshrink(packed, r.size, out);
    else if (r.method <= 5)
      result = packs::Unreduce(packed, r.size, r.method - 1, out);
    else
      result = packs::Explode(packed, r.size, r.flags, out);
    if (result == packs::MethodResult::kOk && out.size() != r.size)
      return DosError::kInvalidData;
    return MethodError(result);
  }
};

}  // namespace

PackReader& ZipReader() {
  static Zip reader;
  return reader;
}

}  // namespace zentil::machine
