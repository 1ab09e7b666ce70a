// Opens arbitrary bytes as a pack and walks it through DOS, as the browser would: the bytes are
// the host file FUZZ.ZIP (libarchive goes by the contents, so every format it reads is reached),
// every folder inside is searched, every member opened, read to its end and closed.
//
// Random bytes seldom make a pack's headers, so the first byte also picks one of two other ways:
// the rest describes members (names and contents split at NUL bytes, hostile names included) of a
// pack that libarchive's writer makes in one of its formats, or the same with that pack's bytes
// then damaged at places the input gives.
//
// Checks: every name a search gives is an 8.3 name (or "." and ".."), and never a path; the host
// names extension describes every entry found, as a folder or pack exactly when the search gave
// it the directory attribute, with a long name that is no path and no identity inside the pack;
// no read gives more than the cap on one member; the unpacked bytes held stay within their bound;
// and the walk writes nothing, so the host folder holds FUZZ.ZIP alone afterwards.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "machine/dos/dos.h"
#include "machine/dos/names.h"
#include "machine/dos/packs/packs.h"
#include "machine/pack_writer.h"

using namespace zentil;
using namespace zentil::machine;

namespace {

// Bounds that keep one input quick: how deep and how many entries the walk goes.
constexpr int kMaxDepth = 6;
constexpr int kMaxEntries = 400;

struct Walk {
  Machine& pc;
  int entries = 0;

  Regs Call(uint16_t ax, const void* path, uint16_t cx = 0) {
    Regs r;
    r.ax = ax;
    r.cx = cx;
    r.dsPtr = const_cast<void*>(path);
    pc.Int(0x21, r);
    return r;
  }

  struct Found {
    std::string name;
    uint8_t attributes = 0;
  };
  std::vector<Found> Search(const std::string& folder) {
    std::array<uint8_t, 43> dta{};
    Regs set;
    set.ax = 0x1A00;
    set.dsPtr = dta.data();
    pc.Int(0x21, set);
    const std::string pattern = folder + "\\*.*";
    std::vector<Found> found;
    Regs r = Call(0x4E00, pattern.c_str(), 0x16);
    while (!r.carry && found.size() < kMaxEntries) {
      found.push_back(Found{reinterpret_cast<const char*>(dta.data() + 30), dta[21]});
      r = Call(0x4F00, nullptr);
    }
    return found;
  }

  void ReadToEnd(const std::string& path) {
    Regs r = Call(0x3D00, path.c_str());
    if (r.carry)
      return;
    const uint16_t handle = r.ax;
    std::vector<uint8_t> buffer(60000);
    uint64_t total = 0;
    while (true) {
      Regs read;
      read.ax = 0x3F00;
      read.bx = handle;
      read.cx = static_cast<uint16_t>(buffer.size());
      read.dsPtr = buffer.data();
      pc.Int(0x21, read);
      if (read.carry || read.ax == 0)
        break;
      total += read.ax;
      fuzzing::Check(total <= kMaxMemberBytes);
    }
    Regs close;
    close.ax = 0x3E00;
    close.bx = handle;
    pc.Int(0x21, close);
  }

  // INT 2Fh AX CE01h on an entry the search found.
  void Describe(const std::string& path, uint8_t attributes) {
    std::array<uint8_t, Dos::kEntryRecordSize> record{};
    Regs r;
    r.ax = 0xCE01;
    r.dsPtr = const_cast<char*>(path.c_str());
    r.esPtr = record.data();
    pc.Int(0x2F, r);
    fuzzing::Check(!r.carry);
    const bool walkable = record[0] == 1 || record[0] == 2;
    fuzzing::Check(walkable == ((attributes & 0x10) != 0));
    for (int i = 2; i < 10; ++i)
      fuzzing::Check(record[i] == 0);
    const std::string name(reinterpret_cast<const char*>(record.data() + 10));
    fuzzing::Check(!name.empty() && name.find_first_of("/\\") == std::string::npos);
    fuzzing::Check(record.back() == 0);
  }

  void Folder(const std::string& folder, int depth) {
    for (const Found& f : Search(folder)) {
      if (++entries > kMaxEntries)
        return;
      if (f.name == "." || f.name == "..")
        continue;
      fuzzing::Check(FitsEightDotThree(f.name, NameCharset::kCodePage437));
      fuzzing::Check(f.name == UpperAscii(f.name));
      const std::string path = folder + "\\" + f.name;
      Describe(path, f.attributes);
      if ((f.attributes & 0x10) != 0) {
        if (depth < kMaxDepth)
          Folder(path, depth + 1);
      } else {
        ReadToEnd(path);
      }
      fuzzing::Check(pc.dos().packs().heldBytes() <= kHeldMemberBytes);
    }
  }
};

// The pack the input stands for.
std::string PackBytes(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  if (size < 2 || data[0] % 3 == 0)
    return raw;
  const testing::PackOptions formats[] = {{"zip", "", "", ""},
                                          {"zip", "", "zip:compression=store", ""},
                                          {"7zip", "", "", ""},
                                          {"gnutar", "gzip", "", ""},
                                          {"pax", "", "", ""}};
  const testing::PackOptions& format = formats[data[1] % std::size(formats)];
  // Names and contents alternate between NUL bytes; a name that ends in "/" is a folder.
  std::vector<testing::PackEntry> entries;
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = 2; i < size && fields.size() < 64; ++i) {
    if (data[i] == 0) {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(static_cast<char>(data[i]));
    }
  }
  fields.push_back(field);
  for (size_t i = 0; i + 1 < fields.size() + 1; i += 2) {
    testing::PackEntry entry;
    entry.path = fields[i].empty() ? "EMPTY" : fields[i];
    entry.contents = i + 1 < fields.size() ? fields[i + 1] : "";
    entry.folder = entry.path.back() == '/';
    entries.push_back(entry);
  }
  std::string pack = testing::MakePack(entries, format);
  if (data[0] % 3 == 2 && !pack.empty()) {
    // Damage: the input's last bytes, two at a time, give places and values.
    for (size_t i = size - 1; i >= 2 && i + 8 > size; --i)
      pack[(data[i] * 131u + i) % pack.size()] ^= static_cast<char>(data[i - 1] | 1);
  }
  return pack.empty() ? raw : pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::FuzzDrive drive(1024);
  const std::filesystem::path pack = drive.folder / "FUZZ.ZIP";
  {
    const std::string bytes = PackBytes(data, size);
    std::ofstream out(pack, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  Walk walk{*drive.pc};
  walk.Folder("C:\\FUZZ.ZIP", 0);

  int hostEntries = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.folder)) {
    fuzzing::Check(entry.path() == pack);
    ++hostEntries;
  }
  fuzzing::Check(hostEntries == 1);
  return 0;
}
