// Opens arbitrary bytes as a pack and walks it through DOS, as the browser would: the bytes are
// the host file FUZZ.ZIP (libarchive goes by the contents, so every format it reads is reached),
// every folder inside is searched, every member opened, read to its end and closed.
//
// Checks: every name a search gives is an 8.3 name (or "." and ".."), and never a path; no read
// gives more than the cap on one member; the unpacked bytes held stay within their bound; and
// the walk writes nothing, so the host folder holds FUZZ.ZIP alone afterwards.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "machine/dos/dos.h"
#include "machine/dos/names.h"
#include "machine/dos/packs.h"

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

  void Folder(const std::string& folder, int depth) {
    for (const Found& f : Search(folder)) {
      if (++entries > kMaxEntries)
        return;
      if (f.name == "." || f.name == "..")
        continue;
      fuzzing::Check(FitsEightDotThree(f.name, NameCharset::kCodePage437));
      fuzzing::Check(f.name == UpperAscii(f.name));
      const std::string path = folder + "\\" + f.name;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::FuzzDrive drive(1024);
  const std::filesystem::path pack = drive.folder / "FUZZ.ZIP";
  {
    std::ofstream out(pack, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
