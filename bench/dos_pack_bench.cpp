// Packs as folders, for the figures they must meet:
// - a folder of 1,000 packs lists within 1.5 times the time of a folder of 1,000 plain files
//   (BM_ListFolderOfPacks against BM_ListFolderOfPlainFiles);
// - entering a 1,000-member ZIP and building its list takes under 50 ms (BM_EnterPackAndList),
//   and the SAUCE titles of all its members are read within 2 s (BM_SauceTitlesOfPack);
// - browsing a 100 MB pack (every member's SAUCE title, then every member read whole, as the
//   viewer reads it) keeps memory under 64 MB above the program's usual (BM_BrowseLargePack,
//   whose counters give the most unpacked bytes held and the most the heap grew meanwhile,
//   libarchive's own buffers included).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "browser/file_list.h"
#include "machine/dos/dos.h"
#include "machine/dos/packs/packs.h"
#include "machine/machine.h"
#include "machine/pack_writer.h"
#include "platform/dir_search.h"
#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/pc.h"
#include "sauce/sauce.h"
#include "state/globals.h"
#include "state/settings.h"

namespace zentil {
namespace {

constexpr int kEntries = 1'000;
// The members of a pack whose titles the scan reads: as many as the browser's list holds.
constexpr int kListed = 400;

std::string SaucedPiece(int i) {
  std::string body = "\x1B[1;3" + std::to_string(i % 8) + "mPIECE " + std::to_string(i) + "\r\n";
  body += std::string(1500, static_cast<char>('A' + i % 26));
  body += '\x1A';
  std::string record(128, ' ');
  record.replace(0, 7, "SAUCE00");
  const std::string title = "Piece number " + std::to_string(i);
  record.replace(7, title.size(), title);
  record.replace(42, 6, "Artist");
  return body + record;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The folders and packs, made once for all runs and removed at exit.
struct Packs {
  std::filesystem::path root;
  Packs() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-packs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    root = pattern;
    std::filesystem::create_directories(root / "PLAIN");
    std::filesystem::create_directories(root / "PACKS");
    const std::string tiny = testing::MakePack({{"A.ANS", "a"}});
    std::vector<testing::PackEntry> members;
    for (int i = 0; i < kEntries; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "ART%05d.ANS", i);
      Write(root / "PLAIN" / name, "plain");
      std::snprintf(name, sizeof name, "PACK%04d.ZIP", i);
      Write(root / "PACKS" / name, tiny);
      std::snprintf(name, sizeof name, "P%07d.ANS", i);
      members.push_back({name, SaucedPiece(i)});
    }
    Write(root / "BIG.ZIP", testing::MakePack(members));
    // A gzipped tar in the opposite order to the names: every member lies behind the next one
    // the scan asks for, and the whole stream must be unpacked to reach any of them.
    std::vector<testing::PackEntry> reversed(members.rbegin() + (kEntries - kListed),
                                             members.rend());
    Write(root / "BACKWARD.TGZ", testing::MakePack(reversed, {"gnutar", "gzip", "", ""}));

    // 100 MB that does not compress, in 2 MB members.
    std::mt19937 random(1);
    std::vector<testing::PackEntry> large;
    for (int i = 0; i < 50; ++i) {
      std::string bytes(2 << 20, '\0');
      for (char& c : bytes)
        c = static_cast<char>(random());
      char name[32];
      std::snprintf(name, sizeof name, "HUGE%04d.ANS", i);
      large.push_back({name, bytes + SaucedPiece(i)});
    }
    Write(root / "LARGE.ZIP", testing::MakePack(large, {"zip", "", "zip:compression=store", ""}));
    // Settled, so that the host listings are kept as in a folder the user browses.
    for (const char* folder : {"PLAIN", "PACKS", ""}) {
      const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
      utimensat(AT_FDCWD, (root / folder).c_str(), times, 0);
    }
  }
  ~Packs() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

const Packs& Folder() {
  static const Packs packs;
  return packs;
}

machine::MachineConfig Config() {
  machine::MachineConfig c;
  c.useMountTable = false;
  c.rootPath = Folder().root.string();
  c.startDirectory = c.rootPath;
  return c;
}

int Search(const char* pattern) {
  SearchRec rec;
  int found = 0;
  FindFirst(pattern, kAttrDirectory, rec);
  while (dosError == 0) {
    ++found;
    FindNext(rec);
  }
  return found;
}

void ListFolder(benchmark::State& state, const char* pattern) {
  machine::Host host;
  machine::Machine pc(Config(), host);
  AttachMachine(&pc);
  for (auto _ : state) {
    const int found = Search(pattern) - 2;  // "." and ".." lead the list
    if (found != kEntries)
      state.SkipWithError("not every entry was found");
    benchmark::DoNotOptimize(found);
  }
  AttachMachine(nullptr);
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_ListFolderOfPlainFiles(benchmark::State& state) {
  ListFolder(state, "C:\\PLAIN\\*.*");
}
BENCHMARK(BM_ListFolderOfPlainFiles)->Unit(benchmark::kMillisecond);

void BM_ListFolderOfPacks(benchmark::State& state) {
  ListFolder(state, "C:\\PACKS\\*.*");
}
BENCHMARK(BM_ListFolderOfPacks)->Unit(benchmark::kMillisecond);

// A fresh machine each time, so that the pack's directory is read anew: Enter on the pack, then
// the browser's list built from it (directory and file passes, the drives, the frame).
void BM_EnterPackAndList(benchmark::State& state) {
  machine::Host host;
  for (auto _ : state) {
    state.PauseTiming();
    auto pc = std::make_unique<machine::Machine>(Config(), host);
    AttachMachine(pc.get());
    Settings = SettingsRecord{};
    FileList = FileListRecord{};
    state.ResumeTiming();
    ChangeDirectory(ShortString("BIG.ZIP"));
    currentDirectory = GetCurrentDirectory();
    BuildList();
    if (FileList.count < 400)
      state.SkipWithError("the list was not filled");
    state.PauseTiming();
    AttachMachine(nullptr);
    pc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnterPackAndList)->Unit(benchmark::kMillisecond);

// The SAUCE title and author of the first `members` members of `pack`, each opened, read at its
// end and closed, as the scan reads them after the list is built.
void SauceTitlesOf(benchmark::State& state, const char* pack, int members) {
  machine::Host host;
  for (auto _ : state) {
    state.PauseTiming();
    auto pc = std::make_unique<machine::Machine>(Config(), host);
    AttachMachine(pc.get());
    state.ResumeTiming();
    ChangeDirectory(ShortString(pack));
    int titled = 0;
    for (int i = 0; i < members; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "P%07d.ANS", i);
      PString<35> title;
      PString<20> author;
      if (ReadSauceTitleAndAuthor(name, title, author) && title[0] == 'P')
        ++titled;
    }
    if (titled != members)
      state.SkipWithError("not every title was read");
    state.PauseTiming();
    AttachMachine(nullptr);
    pc.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * members);
}

// Every one of the 1,000 members of the ZIP.
void BM_SauceTitlesOfPack(benchmark::State& state) {
  SauceTitlesOf(state, "BIG.ZIP", kEntries);
}
BENCHMARK(BM_SauceTitlesOfPack)->Unit(benchmark::kMillisecond);

// 400 members of a gzipped tar stored in the opposite order to their names.
void BM_SauceTitlesOfBackwardTgz(benchmark::State& state) {
  SauceTitlesOf(state, "BACKWARD.TGZ", kListed);
}
BENCHMARK(BM_SauceTitlesOfBackwardTgz)->Unit(benchmark::kMillisecond);

// The heap bytes in use. The resident set would not show the growth: memory freed after the
// packs were written stays resident and is used again.
uint64_t HeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_BrowseLargePack(benchmark::State& state) {
  machine::Host host;
  uint64_t peakHeld = 0;
  uint64_t peakGrowth = 0;
  std::vector<uint8_t> buffer(4000);
  for (auto _ : state) {
    auto pc = std::make_unique<machine::Machine>(Config(), host);
    AttachMachine(pc.get());
    const uint64_t before = HeapBytes();
    auto sample = [&] {
      peakHeld = std::max(peakHeld, pc->dos().packs().heldBytes());
      const uint64_t now = HeapBytes();
      peakGrowth = std::max(peakGrowth, now > before ? now - before : 0);
    };
    ChangeDirectory(ShortString("LARGE.ZIP"));
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 50; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "HUGE%04d.ANS", i);
        if (pass == 0) {
          PString<35> title;
          PString<20> author;
          ReadSauceTitleAndAuthor(name, title, author);
        } else {
          uint16_t file = 0;
          FileOpen(name, 0, file);
          while (dosError == 0) {
            FileRead(file, static_cast<uint16_t>(buffer.size()), buffer.data());
            if (bytesRead == 0)
              break;
          }
          FileClose(file);
        }
        sample();
      }
    }
    AttachMachine(nullptr);
  }
  state.counters["heldMB"] = static_cast<double>(peakHeld) / (1 << 20);
  state.counters["heapGrowthMB"] = static_cast<double>(peakGrowth) / (1 << 20);
}
BENCHMARK(BM_BrowseLargePack)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace zentil
