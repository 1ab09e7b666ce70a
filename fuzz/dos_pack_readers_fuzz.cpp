// Reads arbitrary bytes as a pack through the readers of the DOS layer's own (ARJ, ARC and PAK,
// ZOO, ZIP by its central directory, PMarc's packs through liblhasa) and the libarchive reader
// beside them, straight from memory: the listing, then every member of every folder unpacked.
//
// Random bytes seldom make such headers, so the first byte picks one of three ways: the rest as
// the pack's bytes, or the rest describing members (names and contents split at NUL bytes) of a
// pack written in one of the formats by the tests' writers, with members packed in each method
// the formats know, whole or damaged at places the input gives.
//
// Checks: a listing holds no more entries than its bound and counts the rest; every member is
// found again by its DOS name, which is an 8.3 name; no member unpacks to more than the limit it
// is given; a member of the readers of our own that unpacks is exactly the size its header gives;
// and a member unpacked twice gives the same bytes (nothing is kept between calls that changes
// what they read).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "machine/dos/names.h"
#include "machine/dos/packs/packs.h"
#include "machine/literal_packers.h"
#include "machine/pack_writer.h"

using namespace zentil;
using namespace zentil::machine;

namespace {

// Small bounds, so that the listing's bound is met and one input stays quick.
constexpr uint32_t kMaxEntries = 64;
constexpr uint64_t kLimit = 1 << 20;

std::vector<testing::OldMember> Members(const uint8_t* data, size_t size, uint8_t methods) {
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = 0; i < size && fields.size() < 32; ++i) {
    if (data[i] == 0) {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(static_cast<char>(data[i]));
    }
  }
  fields.push_back(field);
  std::vector<testing::OldMember> members;
  for (size_t i = 0; i < fields.size(); i += 2) {
    testing::OldMember m;
    m.path = fields[i].empty() ? "EMPTY" : fields[i].substr(0, 60);
    m.contents = i + 1 < fields.size() ? fields[i + 1] : "";
    m.folder = m.path.back() == '/';
    if (m.folder)
      m.path.pop_back();
    m.method = static_cast<uint8_t>((methods >> (i % 8)) & 1);
    members.push_back(m);
  }
  return members;
}

std::string PackBytes(const uint8_t* data, size_t size) {
  if (size < 3 || data[0] % 3 == 0)
    return std::string(reinterpret_cast<const char*>(data), size);
  std::vector<testing::OldMember> members = Members(data + 3, size - 3, data[2]);
  std::string pack;
  switch (data[1] % 5) {
    case 0:
      for (auto& m : members)
        m.method = 0;
      pack = testing::MakeArj(members, (data[2] & 0x80) != 0);
      break;
    case 1:
      for (auto& m : members)
        m.method = 2;
      pack = testing::MakeArc(members, (data[2] & 0x80) == 0);
      break;
    case 2:
      for (auto& m : members) {
        // Stored, or lh5 through liblhasa.
        if (m.method != 0) {
          m.method = 2;
          m.packed = testing::Lh5Literals(m.contents);
        }
      }
      pack = testing::MakeZoo(members, (data[2] & 0x80) != 0 ? 0 : -1);
      break;
    case 3:
      for (auto& m : members) {
        // Stored, or each old method in turn: shrink, reduce, implode.
        if (m.method != 0) {
          const int pick = static_cast<int>(m.contents.size() % 3);
          m.method = pick == 0 ? 1 : pick == 1 ? 2 : 6;
          m.packed = pick == 0   ? testing::ShrinkLiterals(m.contents)
                     : pick == 1 ? testing::ReduceLiterals(m.contents)
                                 : testing::ImplodeLiterals(m.contents);
        }
      }
      pack = testing::MakeZip(members);
      break;
    default: {
      std::vector<testing::PackEntry> entries;
      for (const auto& m : members)
        entries.push_back({m.path, m.contents});
      // lh5 for libarchive, lz5 for liblhasa behind it, pm0 for liblhasa alone.
      const int method = data[2] % 3;
      pack = testing::MakeLha(entries,
                              method == 0   ? "-lh5-"
                              : method == 1 ? "-lz5-"
                                            : "-pm0-",
                              [&](const std::string& bytes) {
                                return method == 0   ? testing::Lh5Literals(bytes)
                                       : method == 1 ? testing::Lz5Literals(bytes)
                                                     : bytes;
                              });
      break;
    }
  }
  if (data[0] % 3 == 2 && !pack.empty()) {
    // Damage: the input's last bytes, two at a time, give places and values.
    for (size_t i = size - 1; i >= 2 && i + 8 > size; --i)
      pack[(data[i] * 131u + i) % pack.size()] ^= static_cast<char>(data[i - 1] | 1);
  }
  return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = PackBytes(data, size);
  const PackSource source =
      PackSource::OfBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  const std::unique_ptr<PackReader> archive = NewLibarchiveReader();
  const std::shared_ptr<PackListing> listing = ReadPackListing(source, *archive, kMaxEntries);
  if (!listing)
    return 0;
  fuzzing::Check(listing->members.size() <= kMaxEntries);
  fuzzing::Check(listing->folders.size() <= kMaxEntries + 1);
  const bool ownReader = listing->format != PackFormat::kArchive &&
                         listing->format != PackFormat::kArchiveAt &&
                         listing->format != PackFormat::kZipStreaming;
  const std::string key = "fuzz";
  for (uint32_t folder = 0; folder < listing->folders.size(); ++folder) {
    for (const PackMember& member : listing->Members(folder)) {
      const std::string_view dosName = member.DosName();
      if (!dosName.empty()) {
        fuzzing::Check(FitsEightDotThree(dosName, NameCharset::kCodePage437));
        fuzzing::Check(listing->Find(folder, dosName) == &member);
      }
      if (member.kind != MemberKind::kFile && member.kind != MemberKind::kPack)
        continue;
      std::vector<uint8_t> first;
      std::vector<uint8_t> again;
      const UnpackRequest request{source, *listing, folder, member, kLimit, key, nullptr};
      PackReader& reader = ReaderOf(listing->format, *archive);
      const DosError e = reader.Unpack(request, first);
      fuzzing::Check(first.size() <= kLimit);
      if (e == DosError::kNone && ownReader)
        fuzzing::Check(first.size() == member.size);
      archive->Release();
      const DosError e2 = reader.Unpack(request, again);
      fuzzing::Check(e2 == e);
      fuzzing::Check(e != DosError::kNone || again == first);
    }
  }
  return 0;
}
