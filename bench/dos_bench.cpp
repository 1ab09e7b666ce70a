// A directory search over 10,000 host entries, as the browser's directory pass makes it: find
// first and find next through the platform unit until no more files. Half the names fit 8.3, half
// need aliases, all on one basis, which is the hard case for numbering them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "machine/machine.h"
#include "platform/dir_search.h"
#include "platform/dos_files.h"
#include "platform/pc.h"

namespace zentil {
namespace {

constexpr int kEntries = 10'000;

// The directory, made once for all runs and removed at exit.
struct ArtDirectory {
  std::filesystem::path path;
  ArtDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    path = pattern;
    for (int i = 0; i < kEntries; ++i) {
      char name[64];
      if (i % 2 == 0) {
        std::snprintf(name, sizeof name, "ART%05d.ANS", i);
      } else {
        std::snprintf(name, sizeof name, "Long art piece number %05d.ans", i);
      }
      const int fd = open((path / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd >= 0)
        close(fd);
    }
  }
  ~ArtDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // Dates the directory's last change an hour back.
  void Settle() const {
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  // Changes the directory, so that the next search must read it and assign the aliases anew.
  void Touch() const {
    const auto marker = path / "~touch";
    const int fd = open(marker.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0)
      close(fd);
    unlink(marker.c_str());
  }
};

const ArtDirectory& Directory() {
  static const ArtDirectory directory;
  return directory;
}

machine::MachineConfig Config() {
  machine::MachineConfig c;
  c.useMountTable = false;
  c.rootPath = Directory().path.string();
  c.startDirectory = c.rootPath;
  return c;
}

int SearchPass() {
  SearchRec rec;
  int found = 0;
  FindFirst("C:\\*.*", kAttrDirectory, rec);
  while (dosError == 0) {
    ++found;
    FindNext(rec);
  }
  return found;
}

// The directory has just changed, so the search reads it and assigns the aliases anew.
void BM_DosSearchChangedDirectory(benchmark::State& state) {
  machine::Host host;
  machine::Machine pc(Config(), host);
  AttachMachine(&pc);
  for (auto _ : state) {
    state.PauseTiming();
    Directory().Touch();
    state.ResumeTiming();
    const int found = SearchPass();
    if (found != kEntries)
      state.SkipWithError("not every entry was found");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DosSearchChangedDirectory)->Unit(benchmark::kMillisecond);

// The directory last changed an hour ago, so its names and aliases are read once and kept; each
// search still asks the host for every entry's attributes, size and time.
void BM_DosSearchUnchangedDirectory(benchmark::State& state) {
  Directory().Settle();
  machine::Host host;
  machine::Machine pc(Config(), host);
  AttachMachine(&pc);
  for (auto _ : state) {
    const int found = SearchPass();
    if (found != kEntries)
      state.SkipWithError("not every entry was found");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DosSearchUnchangedDirectory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentil
