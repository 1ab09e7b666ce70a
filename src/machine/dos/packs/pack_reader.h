// The reader interface every kind of pack is read through: its directory into a listing, and one
// member's bytes from the place its listing keeps. libarchive reads most formats; the formats and
// methods it does not read (ARJ, ARC and PAK, ZOO, PKZIP 1.x's shrink, reduce and implode, LHA's
// oldest methods) have readers of their own here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "machine/dos/errors.h"
#include "machine/dos/packs/methods.h"
#include "machine/dos/packs/pack_listing.h"
#include "machine/dos/packs/pack_source.h"

namespace zentil::machine {

// Where a reader that must unpack a pack from its start to reach a member may keep the members it
// passes on the way, so that a scan in another order than the pack's does not unpack the pack
// again for each of them.
class PassedMembers {
 public:
  virtual ~PassedMembers() = default;
  // Whether the member at `place`, of `size` bytes, is worth keeping (not kept yet, and it fits).
  virtual bool Wants(uint64_t place, uint64_t size) = 0;
  virtual void Keep(uint64_t place, std::vector<uint8_t> bytes) = 0;
};

// One member to unpack.
struct UnpackRequest {
  const PackSource& source;
  const PackListing& listing;
  uint32_t folder = 0;  // the folder the member lies in
  const PackMember& member;
  // The most bytes it may unpack to; more is "not enough memory".
  uint64_t limit = 0;
  // The pack's identity (its chain of packs), which a reader that keeps its place between calls
  // goes by.
  const std::string& key;
  PassedMembers* passed = nullptr;
};

class PackReader {
 public:
  virtual ~PackReader() = default;
  // The pack's directory, or null when nothing at all can be read from it. At most `maxEntries`
  // entries are listed; headers past them are counted.
  virtual std::shared_ptr<PackListing> List(const PackSource& source, uint32_t maxEntries) = 0;
  // One file member's bytes, in DOS terms: kAccessDenied for an encrypted member, kInvalidFormat
  // for a packing method that cannot be unpacked, kInvalidData for damaged or cut-off data (a CRC
  // that does not match, a size that lies, a member continued in another volume),
  // kNotEnoughMemory past the request's limit, kReadFault for a source that cannot be read.
  virtual DosError Unpack(const UnpackRequest& request, std::vector<uint8_t>& out) = 0;
  // Lets go of what is kept between calls (an open reader and its place).
  virtual void Release() {}
};

// The packed bytes of a member of `size` bytes at `offset`: a view of the pack's own bytes when it
// is in memory, else read into `copy`. No method of the older packers makes its input more than
// twice as large, so more packed bytes than that are a size that lies (kInvalidData), and the
// copy stays bounded by the member's own limit.
DosError PackedBytes(const PackSource& source, uint64_t offset, uint64_t packedSize, uint64_t size,
                     std::vector<uint8_t>& copy, std::span<const uint8_t>& packed);

// What a decoder's result is in DOS terms: kInvalidData for damaged bytes, kInvalidFormat for a
// method (or a variant of one) that no decoder reads.
DosError MethodError(packs::MethodResult result);

// The bytes of a member of `size` bytes whose `packedSize` bytes lie at `offset`: those bytes
// themselves when it is `stored`, else what `decode(packed, out)` makes of them (a DosError), in
// either case then `size` bytes that `intact(out)` finds whole (its CRC). kInvalidData when they
// are not; `out` is left empty on any failure.
template <typename Decode, typename Intact>
DosError UnpackMemberBytes(const PackSource& source, uint64_t offset, uint64_t packedSize,
                           uint64_t size, bool stored, Decode decode, Intact intact,
                           std::vector<uint8_t>& out) {
  DosError result = DosError::kNone;
  if (stored) {
    if (packedSize != size || !source.ReadInto(offset, packedSize, out))
      result = DosError::kInvalidData;
  } else {
    std::vector<uint8_t> copy;
    std::span<const uint8_t> packed;
    result = PackedBytes(source, offset, packedSize, size, copy, packed);
    if (result == DosError::kNone)
      result = decode(packed, out);
    if (result == DosError::kNone && out.size() != size)
      result = DosError::kInvalidData;
  }
  if (result == DosError::kNone && !intact(out))
    result = DosError::kInvalidData;
  if (result != DosError::kNone)
    out.clear();
  return result;
}

// The format a pack's first bytes show: kZip, kArj, kArc, kZoo or kLhasa for the readers of their
// own, kArchive for everything else.
PackFormat DetectPackFormat(const PackSource& source);

// The readers of their own, each without state between calls.
PackReader& ZipReader();
PackReader& ArjReader();
PackReader& ArcReader();
PackReader& ZooReader();
PackReader& LhasaReader();

// The reader through libarchive, which keeps its place in one pack between calls.
std::unique_ptr<PackReader> NewLibarchiveReader();

// Reads the listing of the pack in `source` with the reader its bytes call for; `archive` is the
// libarchive reader to use for the formats it reads. Null when nothing can be read.
std::shared_ptr<PackListing> ReadPackListing(const PackSource& source, PackReader& archive,
                                             uint32_t maxEntries = kMaxPackEntries);

// The reader of a listing's members.
PackReader& ReaderOf(PackFormat format, PackReader& archive);

}  // namespace zentil::machine
