// The search's figures, over a collection as people keep them: group folders, each with loose
// pieces and ZIP packs of 18 pieces, every piece with a SAUCE record, one in a hundred with the
// text in its title.
// - 10,000 pieces, 9,000 of them in 500 ZIPs: the whole search within 1 s of wall time;
// - 100,000 pieces: within 10 s, the count on the status line moving all the while;
// - the heap, the packs' unpacked members included, within 16 MB above the browser's;
// - no core kept busy once it has ended.
//
// The real browser loop runs, from the start of the program's loop to Esc, on a machine whose
// clock follows the wall clock as in the window (every frame scanned out, the machine asleep
// whenever it is ahead of real time), and once more on the virtual clock as the headless runner
// has it. Counters: `wall_s` from Enter to the results, `virtual_s` of the machine's clock
// meanwhile, `found`, `longest_still_s` the longest stretch in which the count did not move,
// `frames_pct` the share of the frames the loop drew meanwhile against the frames of its clock,
// `heap_growth_MB` the most the heap grew above the browser's during the search, and
// `idle_core_pct` the share of a core the program took in the second after the search ended.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_folder.h"
#include "browser/file_list.h"
#include "browser/search.h"
#include "host/sdl/pacer.h"
#include "machine/host.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/pack_writer.h"
#include "machine/scheduler.h"
#include "platform/drives.h"
#include "platform/pc.h"
#include "shell/browser_loop.h"
#include "state/globals.h"
#include "state/settings.h"
#include "state/start_entry.h"

namespace zentil {
namespace {

constexpr int kPiecesPerPack = 18;
constexpr int kPacksPerGroup = 50;
constexpr int kLoosePerGroup = 100;
static_assert(kPacksPerGroup * kPiecesPerPack + kLoosePerGroup == 1000,
              "a group folder holds the 1,000 pieces the figures are given for");

std::string Piece(int n) {
  std::string body = "\x1B[1;3" + std::to_string(n % 8) + "mPIECE " + std::to_string(n) + "\r\n";
  body += std::string(1500, static_cast<char>('A' + n % 26));
  body += '\x1A';
  std::string record(128, ' ');
  record.replace(0, 7, "SAUCE00");
  std::string title = "Piece number " + std::to_string(n);
  if (n % 100 == 7)
    title += " needle";
  record.replace(7, title.size(), title);
  record.replace(42, 6, "Artist");
  record.replace(62, 5, "Group");
  return body + record;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `groups` group folders of 1,000 pieces each, made once per size and settled (their times an
// hour back), so that DOS keeps their listings as in a collection the user browses.
struct Collection {
  bench::BenchFolder folder;
  int pieces = 0;
  explicit Collection(int groups) {
    int n = 0;
    for (int g = 0; g < groups; ++g) {
      char group[16];
      std::snprintf(group, sizeof group, "GROUP%03d", g);
      const std::filesystem::path dir = folder.path / "ART" / group;
      std::filesystem::create_directories(dir);
      for (int p = 0; p < kPacksPerGroup; ++p) {
        std::vector<testing::PackEntry> members;
        for (int m = 0; m < kPiecesPerPack; ++m) {
          char name[16];
          std::snprintf(name, sizeof name, "P%07d.ANS", n);
          members.push_back({name, Piece(n++)});
        }
        char pack[16];
        std::snprintf(pack, sizeof pack, "PACK%03d.ZIP", p);
        Write(dir / pack, testing::MakePack(members));
      }
      for (int l = 0; l < kLoosePerGroup; ++l) {
        char name[16];
        std::snprintf(name, sizeof name, "L%07d.ANS", n);
        Write(dir / name, Piece(n++));
      }
    }
    pieces = n;
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path)) {
      if (entry.is_directory())
        utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
    }
    utimensat(AT_FDCWD, (folder.path / "ART").c_str(), times, 0);
    utimensat(AT_FDCWD, folder.path.c_str(), times, 0);
  }
};

const Collection& CollectionOf(int groups) {
  static const Collection small(10);
  if (groups == 10)
    return small;
  static const Collection large(100);
  return large;
}

uint64_t HeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Watches the search from the retraces: when it begins and ends, how its count moves, how much
// the heap grows; a second after it has ended, Esc twice (out of the results, out of the
// program).
class SearchHost : public machine::Host {
 public:
  using Wall = std::chrono::steady_clock;
  explicit SearchHost(machine::ClockMode mode) : mode_(mode) {}

  machine::ClockMode Clock() const override { return mode_; }
  bool WantsFrame(uint64_t /*frameNumber*/) override {
    return mode_ == machine::ClockMode::kWallClock;
  }
  void WaitUntil(machine::Machine& /*machine*/, uint64_t tick) override {
    auto now = Wall::now();
    const auto due = pacer_.Due(tick, now);
    if (due - now >= std::chrono::milliseconds(1))
      std::this_thread::sleep_until(due);
  }

  void OnRetrace(machine::Machine& machine, uint64_t frameNumber) override {
    if (keyDown_) {
      machine.keyboard().Release(machine::PcKey::kEsc);
      keyDown_ = false;
    }
    const Wall::time_point now = Wall::now();
    if (!started_) {
      if (!SearchWalking())
        return;
      started_ = true;
      startWall_ = now;
      lastMove_ = now;
      startTick_ = machine.Now();
      startFrame_ = frameNumber;
      startPasses_ = passes;
      heapBefore_ = HeapBytes();
      return;
    }
    if (!ended_) {
      peakHeap_ = std::max(peakHeap_, HeapBytes());
      if (FileSearch.found != lastCount_) {
        longestStill =
            std::max(longestStill, std::chrono::duration<double>(now - lastMove_).count());
        lastCount_ = FileSearch.found;
        lastMove_ = now;
      }
      if (SearchWalking())
        return;
      ended_ = true;
      wallSeconds = std::chrono::duration<double>(now - startWall_).count();
      virtualSeconds = static_cast<double>(machine.Now() - startTick_) /
                       static_cast<double>(machine::kTicksPerSecond);
      const uint64_t frames = frameNumber - startFrame_;
      framesShare = frames == 0
                        ? 0
                        : static_cast<double>(passes - startPasses_) / static_cast<double>(frames);
      found = FileSearch.found;
      heapGrowth = peakHeap_ > heapBefore_ ? peakHeap_ - heapBefore_ : 0;
      endWall_ = now;
      endCpu_ = CpuSeconds();
      return;
    }
    // On the wall clock a second with nothing to do, then out.
    const double idle = std::chrono::duration<double>(now - endWall_).count();
    if (escapes_ < 2 && (mode_ != machine::ClockMode::kWallClock || idle >= 1.0)) {
      if (escapes_ == 0 && idle > 0)
        idleCoreShare = (CpuSeconds() - endCpu_) / idle;
      machine.keyboard().Press(machine::PcKey::kEsc);
      keyDown_ = true;
      ++escapes_;
    }
  }

  uint64_t passes = 0;  // counted by the loop's caller
  double wallSeconds = 0;
  double virtualSeconds = 0;
  double framesShare = 0;
  double longestStill = 0;
  double idleCoreShare = 0;
  uint32_t found = 0;
  uint64_t heapGrowth = 0;

 private:
  machine::ClockMode mode_;
  host::WallClockPacer pacer_;
  bool keyDown_ = false;
  bool started_ = false;
  bool ended_ = false;
  int escapes_ = 0;
  Wall::time_point startWall_;
  Wall::time_point lastMove_;
  Wall::time_point endWall_;
  double endCpu_ = 0;
  uint64_t startTick_ = 0;
  uint64_t startFrame_ = 0;
  uint64_t startPasses_ = 0;
  uint32_t lastCount_ = 0;
  uint64_t heapBefore_ = 0;
  uint64_t peakHeap_ = 0;
};

void Search(benchmark::State& state, machine::ClockMode mode) {
  const Collection& collection = CollectionOf(static_cast<int>(state.range(0)));
  machine::MachineConfig config = collection.folder.Config();
  config.startDirectory = (collection.folder.path / "ART").string();
  for (auto _ : state) {
    SearchHost host(mode);
    machine::Machine pc(config, host);
    AttachMachine(&pc);
    Settings = SettingsRecord{};
    FileList = FileListRecord{};
    currentDirectory = GetCurrentDirectory();
    startSearch = PString<30>("NEEDLE");
    // The loop as RunBrowser runs it, with its passes counted.
    ResetSearch();
    do {
      BrowserPass();
      ++host.passes;
      if (startSearch.length > 0 && FileList.count > 0) {
        const PString<30> text = startSearch;
        startSearch = PString<30>{};
        StartSearch(text.View());
      }
    } while (Settings.quitRequested == 0);
    AttachMachine(nullptr);
    if (host.found != static_cast<uint32_t>(collection.pieces / 100))
      state.SkipWithError("not every piece with the text was found");
    state.counters["pieces"] = collection.pieces;
    state.counters["found"] = host.found;
    state.counters["wall_s"] = host.wallSeconds;
    state.counters["virtual_s"] = host.virtualSeconds;
    state.counters["longest_still_s"] = host.longestStill;
    state.counters["frames_pct"] = host.framesShare * 100;
    state.counters["heap_growth_MB"] = static_cast<double>(host.heapGrowth) / (1 << 20);
    if (mode == machine::ClockMode::kWallClock)
      state.counters["idle_core_pct"] = host.idleCoreShare * 100;
  }
}

// As the window runs it. The argument is the number of group folders of 1,000 pieces.
void BM_SearchOnTheWallClock(benchmark::State& state) {
  Search(state, machine::ClockMode::kWallClock);
}
BENCHMARK(BM_SearchOnTheWallClock)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// As the headless runner runs it: the time is the host's work alone.
void BM_SearchOnTheVirtualClock(benchmark::State& state) {
  Search(state, machine::ClockMode::kVirtual);
}
BENCHMARK(BM_SearchOnTheVirtualClock)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zentil
