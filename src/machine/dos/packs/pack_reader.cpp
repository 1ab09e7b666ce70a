#include "machine/dos/packs/pack_reader.h"

#include <algorithm>

#include "machine/dos/packs/header_reader.h"

namespace zentil::machine {

namespace {

constexpr uint32_t kZooTag = 0xFDC4A7DC;

}  // namespace

DosError PackedBytes(const PackSource& source, uint64_t offset, uint64_t packedSize, uint64_t size,
                     std::vector<uint8_t>& copy, std::span<const uint8_t>& packed) {
  if (packedSize > 2 * size + 1024 || offset > source.size() ||
      packedSize > source.size() - offset) {
    return DosError::kInvalidData;
  }
  if (source.data() != nullptr) {
    packed = std::span<const uint8_t>(source.data() + offset, packedSize);
    return DosError::kNone;
  }
  if (!source.ReadInto(offset, packedSize, copy))
    return DosError::kReadFault;
  packed = copy;
  return DosError::kNone;
}

DosError MethodError(packs::MethodResult result) {
  switch (result) {
    case packs::MethodResult::kOk:
      return DosError::kNone;
    case packs::MethodResult::kInvalidData:
      return DosError::kInvalidData;
    case packs::MethodResult::kUnsupported:
      break;
  }
  return DosError::kInvalidFormat;
}

PackFormat DetectPackFormat(const PackSource& source) {
  uint8_t head[34] = {};
  const int64_t n = source.ReadSome(0, head, sizeof head);
  if (n >= 34 && Get32(head + 20) == kZooTag)
    return PackFormat::kZoo;
  if (n >= 4 && head[0] == 0x60 && head[1] == 0xEA)
    return PackFormat::kArj;
  // A local header first, or the end record of a pack without members.
  if (n >= 4 && (Get32(head) == 0x04034B50 || Get32(head) == 0x06054B50))
    return PackFormat::kZip;
  // ARC's marker, then a method byte: one of the packing methods, the information entries of the
  // later versions, or the end of the archive.
  if (n >= 2 && head[0] == 0x1A && (head[1] <= 11 || (head[1] >= 20 && head[1] <= 30)))
    return PackFormat::kArc;
  // PMarc's headers have LHA's layout with methods of their own, which libarchive refuses.
  if (n >= 7 && head[2] == '-' && head[3] == 'p' && head[4] == 'm' && head[6] == '-')
    return PackFormat::kLhasa;
  return PackFormat::kArchive;
}

std::shared_ptr<PackListing> ReadPackListing(const PackSource& source, PackReader& archive,
                                             uint32_t maxEntries) {
  switch (DetectPackFormat(source)) {
    case PackFormat::kZip:
      // A ZIP whose central directory cannot be found is read by its local headers.
      if (auto listing = ZipReader().List(source, maxEntries))
        return listing;
      break;
    case PackFormat::kArj:
      return ArjReader().List(source, maxEntries);
    case PackFormat::kArc:
      return ArcReader().List(source, maxEntries);
    case PackFormat::kZoo:
      return ZooReader().List(source, maxEntries);
    case PackFormat::kLhasa:
      return LhasaReader().List(source, maxEntries);
    case PackFormat::kArchive:
    case PackFormat::kArchiveAt:
    case PackFormat::kZipStreaming:
      break;
  }
  return archive.List(source, maxEntries);
}

PackReader& ReaderOf(PackFormat format, PackReader& archive) {
  switch (format) {
    case PackFormat::kZip:
      return ZipReader();
    case PackFormat::kArj:
      return ArjReader();
    case PackFormat::kArc:
      return ArcReader();
    case PackFormat::kZoo:
      return ZooReader();
    case PackFormat::kLhasa:
      return LhasaReader();
    case PackFormat::kArchive:
    case PackFormat::kArchiveAt:
    case PackFormat::kZipStreaming:
      break;
  }
  return archive;
}

}  // namespace zentil::machine
