// Packs as folders, for the figures they must meet:
// - a folder of 1,000 packs lists within 1.5 times the time of a folder of 1,000 plain files
//   (BM_ListFolderOfPacks against BM_ListFolderOfPlainFiles);
// - entering a 1,000-member ZIP and building its list takes under 50 ms (BM_EnterPackAndList),
//   and the SAUCE titles of all its members are read within 2 s (BM_SauceTitlesOfPack);
// - browsing a 100 MB pack (every member's SAUCE title, then every member read whole, as the
//   viewer reads it) keeps memory under 64 MB above the program's usual (BM_BrowseLargePack,
//   whose counters give the most unpacked bytes held and the most the heap grew meanwhile,
//   libarchive's own buffers included);
// - a 1,000-member ARJ of corpus pieces, packed by Debian's arj with method 1, is entered and
//   listed within 2 times the time of a ZIP of the same members (BM_EnterCorpusArjAndList against
//   BM_EnterCorpusZipAndList), and all its SAUCE titles are read within 2 times as well
//   (BM_SauceTitlesOfCorpusArj against BM_SauceTitlesOfCorpusZip); skipped without arj;
// - a listing of a million members (an ARC in memory, the format of the smallest headers) is read
//   within a bounded memory: BM_ListMillionMembers gives the bytes a member takes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The art of the shared corpus, each piece with its own SAUCE record replaced by one titled
// "Piece number N" (so that a scan can tell every title was read), `count` members in all, the
// pieces taken round again as often as needed. Synthetic pieces when the corpus is not here.
std::vector<testing::PackEntry> CorpusMembers(int count) {
  std::vector<std::string> pieces;
  const std::filesystem::path corpus = "/work/shared/corpus";
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(corpus, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".ANS" && it->file_size() < 65536)
      pieces.push_back(ReadAll(it->path()));
  }
  std::sort(pieces.begin(), pieces.end());
  std::vector<testing::PackEntry> members;
  for (int i = 0; i < count; ++i) {
    std::string body =
        pieces.empty() ? SaucedPiece(i) : pieces[static_cast<size_t>(i) % pieces.size()];
    if (body.size() >= 128 && body.compare(body.size() - 128, 7, "SAUCE00") == 0)
      body.resize(body.size() - 128);
    const std::string record = SaucedPiece(i);
    body += '\x1A' + record.substr(record.size() - 128);
    char name[32];
    std::snprintf(name, sizeof name, "P%07d.ANS", i);
    members.push_back({name, body});
  }
  return members;
}

// Runs Debian's arj in `folder` with `arguments`; whether it made its pack.
bool RunArj(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0 || std::freopen("/dev/null", "w", stdout) == nullptr)
      _exit(127);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp("arj", argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The folders and packs, made once for all runs and removed at exit.
struct Packs {
  std::filesystem::path root;
  bool haveArj = false;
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

    // The same 1,000 pieces of the corpus as a ZIP and as an ARJ packed with method 1.
    const std::vector<testing::PackEntry> corpus = CorpusMembers(kEntries);
    Write(root / "CORPUS.ZIP", testing::MakePack(corpus));
    std::filesystem::create_directories(root / "ARJSRC");
    for (const testing::PackEntry& e : corpus)
      Write(root / "ARJSRC" / e.path, e.contents);
    haveArj = RunArj(root / "ARJSRC", {"arj", "a", "-m1", "-y", "CORPUS.ARJ", "*.ANS"});
    if (haveArj)
      std::filesystem::rename(root / "ARJSRC" / "CORPUS.ARJ", root / "CORPUS.ARJ");
    std::filesystem::remove_all(root / "ARJSRC");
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
void EnterAndList(benchmark::State& state, const char* pack) {
  machine::Host host;
  for (auto _ : state) {
    state.PauseTiming();
    auto pc = std::make_unique<machine::Machine>(Config(), host);
    AttachMachine(pc.get());
    Settings = SettingsRecord{};
    FileList = FileListRecord{};
    state.ResumeTiming();
    ChangeDirectory(ShortString(pack));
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
void BM_EnterPackAndList(benchmark::State& state) {
  EnterAndList(state, "BIG.ZIP");
}
BENCHMARK(BM_EnterPackAndList)->Unit(benchmark::kMillisecond);

void BM_EnterCorpusZipAndList(benchmark::State& state) {
  EnterAndList(state, "CORPUS.ZIP");
}
BENCHMARK(BM_EnterCorpusZipAndList)->Unit(benchmark::kMillisecond);

void BM_EnterCorpusArjAndList(benchmark::State& state) {
  if (!Folder().haveArj) {
    state.SkipWithError("Debian's arj is not installed");
    return;
  }
  EnterAndList(state, "CORPUS.ARJ");
}
BENCHMARK(BM_EnterCorpusArjAndList)->Unit(benchmark::kMillisecond);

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
    if (titled != members) {
      AttachMachine(nullptr);
      state.SkipWithError("not every title was read");
      return;
    }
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

void BM_SauceTitlesOfCorpusZip(benchmark::State& state) {
  SauceTitlesOf(state, "CORPUS.ZIP", kEntries);
}
BENCHMARK(BM_SauceTitlesOfCorpusZip)->Unit(benchmark::kMillisecond);

void BM_SauceTitlesOfCorpusArj(benchmark::State& state) {
  if (!Folder().haveArj) {
    state.SkipWithError("Debian's arj is not installed");
    return;
  }
  SauceTitlesOf(state, "CORPUS.ARJ", kEntries);
}
BENCHMARK(BM_SauceTitlesOfCorpusArj)->Unit(benchmark::kMillisecond);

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

// The listing of a pack of a million members, read from memory: the time, the listing's own
// bytes a member, and the heap the listing holds once it is read.
void BM_ListMillionMembers(benchmark::State& state) {
  constexpr uint32_t kMembers = 1'000'000;
  static const std::string arc = [] {
    std::vector<testing::OldMember> members;
    members.reserve(kMembers);
    for (uint32_t i = 0; i < kMembers; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "M%07u.ANS", i);
      members.push_back({name, "", 2});
    }
    return testing::MakeArc(members);
  }();
  const std::unique_ptr<machine::PackReader> archive = machine::NewLibarchiveReader();
  double bytesPerMember = 0;
  uint64_t peakGrowth = 0;
  for (auto _ : state) {
    const uint64_t before = HeapBytes();
    const auto listing = machine::ReadPackListing(
        machine::PackSource::OfBytes({reinterpret_cast<const uint8_t*>(arc.data()), arc.size()}),
        *archive);
    if (!listing || listing->members.size() != kMembers) {
      state.SkipWithError("not every member was listed");
      return;
    }
    bytesPerMember = static_cast<double>(listing->MemoryBytes()) / kMembers;
    const uint64_t now = HeapBytes();
    peakGrowth = std::max(peakGrowth, now > before ? now - before : 0);
  }
  state.counters["bytesPerMember"] = bytesPerMember;
  state.counters["listingMB"] = static_cast<double>(peakGrowth) / (1 << 20);
}
BENCHMARK(BM_ListMillionMembers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zentil
