// The browser's two CPU figures: one pass of the browser loop after the retrace with nothing to
// read (redraw of the status line and the 14 rows, busy light, key poll, wraps), and building
// the list of a directory of 400 entries (two directory searches, two sorts, the drives; no SAUCE
// record is read while the list is built).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/file_list.h"
#include "machine/machine.h"
#include "platform/drives.h"
#include "platform/pc.h"
#include "shell/browser_loop.h"
#include "state/globals.h"
#include "state/settings.h"

namespace zentil {
namespace {

// A temporary drive C: with `files` empty art files in its root.
struct BrowserBench {
  explicit BrowserBench(int files) : folder(MakeFolder(files)), pc(Config(folder), host) {
    AttachMachine(&pc);
    Settings = SettingsRecord{};
    FileList = FileListRecord{};
    currentDirectory = GetCurrentDirectory();
  }
  ~BrowserBench() {
    AttachMachine(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  static std::filesystem::path MakeFolder(int files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    // Names in falling order, so that the sort has its full work to do.
    // Each name is appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict)
    // in the copy inlined from `"F" + std::to_string(n)`.
    for (int i = 0; i < files; ++i) {
      std::string name(1, 'F');
      name.append(std::to_string(9999 - i)).append(".ANS");
      std::ofstream(std::filesystem::path(pattern) / name);
    }
    return pattern;
  }
  static machine::MachineConfig Config(const std::filesystem::path& root) {
    machine::MachineConfig c;
    c.useMountTable = false;
    c.rootPath = root.string();
    c.startDirectory = root.string();
    return c;
  }

  std::filesystem::path folder;
  machine::Host host;
  machine::Machine pc;
};

void BM_BrowserPassWithNothingToRead(benchmark::State& state) {
  BrowserBench bench(40);
  // A complete list: the scan has read every record, so a pass has no file to open.
  while (Settings.browserState == 2)
    ScanStep();
  FileList.cursor = 5;
  for (auto _ : state)
    BrowserPassAfterRetrace();
  if (FileList.count != 41 || FileList.cursor != 5)
    state.SkipWithError("the pass changed the list");
}
BENCHMARK(BM_BrowserPassWithNothingToRead);

void BM_BuildListOf400Entries(benchmark::State& state) {
  BrowserBench bench(399);  // and drive C:
  for (auto _ : state) {
    FileList.count = 0;
    BuildList();
    benchmark::DoNotOptimize(FileList.entries.data());
  }
  if (FileList.count != kFileListCapacity || FileList.dropped != 0)
    state.SkipWithError("the list does not hold 400 entries");
}
BENCHMARK(BM_BuildListOf400Entries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentil
