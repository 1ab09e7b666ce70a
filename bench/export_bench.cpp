// zentil-export's figures: the 750 KB, 3,325-row scroller of the shared corpus made into a
// picture from the file to the last byte of PNG, at the compression settings the README weighs
// against each other (picture bytes as a counter), and the picture drawn with no compression at
// all, which is the part of the time that is the program's own. Skipped without the corpus.
// bench/export_vs_ansilove.sh sets the whole command beside the Debian converter. Then whole
// commands on trees of folders shaped against the walk (bench/export_deep_tree.sh measures the
// program's own time and memory on the same shapes).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench_folder.h"
#include "host/export/export_file.h"
#include "host/export/run_export.h"

namespace zentil {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpusPiece = "/work/shared/corpus/BLOCKTRO/WE-ACIDT.ANS";

// Args: zlib level, zlib strategy, PNG filter type, deflateTune's chain (0: the level's own),
// threads.
void BM_ExportScroller(benchmark::State& state) {
  if (!fs::exists(kCorpusPiece)) {
    state.SkipWithError("the shared corpus is not here");
    return;
  }
  host::ExportSettings settings;
  settings.compression.level = static_cast<int>(state.range(0));
  settings.compression.strategy = static_cast<int>(state.range(1));
  settings.compression.filter = static_cast<int>(state.range(2));
  settings.compression.maxChain = static_cast<int>(state.range(3));
  settings.compression.threads = static_cast<unsigned>(state.range(4));
  const fs::path out = fs::temp_directory_path() / "zentil-export-bench.png";
  for (auto _ : state) {
    const host::ExportOutcome o =
        host::ExportFile(kCorpusPiece, "WE-ACIDT.ANS", {out, nullptr}, settings);
    if (o.kind != host::ExportOutcome::Kind::kWritten) {
      state.SkipWithError(o.reason.c_str());
      return;
    }
  }
  state.counters["png_bytes"] = static_cast<double>(fs::file_size(out));
  fs::remove(out);
}
BENCHMARK(BM_ExportScroller)
    ->ArgNames({"level", "strategy", "filter", "chain", "threads"})
    ->Args({6, 0, 0, 48, 1})  // the default, one job
    ->Args({6, 0, 0, 48, 8})  // the default for a single file on a machine of eight cores
    ->Args({6, 0, 0, 0, 1})   // zlib's own level 6
    ->Args({0, 0, 0, 0, 1})   // stored: the drawing and the program's loading alone
    ->Args({1, 0, 0, 0, 1})
    ->Args({3, 0, 0, 0, 1})
    ->Args({5, 0, 0, 0, 1})
    ->Args({9, 0, 0, 0, 1})
    ->Args({6, 0, 0, 32, 1})
    ->Args({6, 0, 0, 64, 1})
    ->Args({1, 3, 0, 0, 1})  // Z_RLE
    ->Args({6, 1, 0, 0, 1})  // Z_FILTERED
    ->Args({6, 0, 1, 0, 1})  // Sub, through libpng
    ->Args({6, 0, 2, 0, 1})  // Up
    ->Args({6, 0, 4, 0, 1})  // Paeth
    ->Unit(benchmark::kMillisecond);

// A piece of a screen and a half (the corpus's typical size) made into its picture, and with its
// thumbnail beside it (Arg: the thumbnail's width, 0 for none): what a thumbnail adds to a file.
void BM_ExportWithThumbnail(benchmark::State& state) {
  const fs::path piece = "/work/shared/corpus/ANSILOVE/K1-ALOVE.ANS";
  if (!fs::exists(piece)) {
    state.SkipWithError("the shared corpus is not here");
    return;
  }
  host::ExportSettings settings;
  settings.thumbnailWidth = static_cast<uint32_t>(state.range(0));
  const fs::path out = fs::temp_directory_path() / "zentil-export-bench-piece.png";
  const fs::path thumbnail = fs::temp_directory_path() / "zentil-export-bench-thumbnail.png";
  for (auto _ : state) {
    const host::ExportOutcome o =
        host::ExportFile(piece, "K1-ALOVE.ANS", {out, nullptr, thumbnail}, settings);
    if (o.kind != host::ExportOutcome::Kind::kWritten) {
      state.SkipWithError(o.reason.c_str());
      return;
    }
  }
  fs::remove(out);
  fs::remove(thumbnail);
}
BENCHMARK(BM_ExportWithThumbnail)->Arg(0)->Arg(160)->Arg(640)->Unit(benchmark::kMillisecond);

// A tree of one-line pieces, made once, its folders dated an hour back as a collection's are (a
// listing is kept only for a folder that settled before it was read). Shapes: 0, 1,000 pieces in
// one folder; 1, a chain of 1,000 nested folders with a piece in each (DOS reaches the first
// hundred or so; the rest fail at once as too deep for DOS); 2, 1,000 pieces in a folder below
// one of 5,000 names; 3, ten pieces in each of a chain of 100 folders, all of which DOS reaches.
const fs::path& ArtTree(int shape) {
  static std::map<int, std::unique_ptr<bench::BenchFolder>> trees;
  std::unique_ptr<bench::BenchFolder>& tree = trees[shape];
  if (tree != nullptr)
    return tree->path;
  tree = std::make_unique<bench::BenchFolder>();
  constexpr int kPieces = 1000;
  fs::path folder = tree->path / "art";
  if (shape == 2) {
    fs::create_directories(folder);
    // Appended piece by piece, past GCC 12's false -Wrestrict for a literal put in front of a
    // temporary string.
    for (int i = 0; i < 5000; ++i)
      std::ofstream(folder / std::string("a long file name ").append(std::to_string(i)));
    folder /= "below";
  }
  for (int i = 0; i < kPieces; ++i) {
    if (shape == 1 || (shape == 3 && i % 10 == 0))
      folder /= "d";
    fs::create_directories(folder);
    std::ofstream(folder / std::string(1, 'P').append(std::to_string(i)).append(".ANS"),
                  std::ios::binary)
        << "\x1b[3" << (1 + i % 7) << "m\xdb piece\x1a";
  }
  const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const auto& entry : fs::recursive_directory_iterator(tree->path)) {
    if (entry.is_directory())
      utimensat(AT_FDCWD, entry.path().c_str(), hourAgo, 0);
  }
  return tree->path;
}

// Args: the shape of the tree, jobs (0: one for each core).
void BM_ExportTree(benchmark::State& state) {
  const fs::path& tree = ArtTree(static_cast<int>(state.range(0)));
  host::ExportOptions options;
  options.paths = {(tree / "art").string() + (state.range(0) == 2 ? "/below" : "")};
  options.output = (tree / "out").string();
  options.recursive = true;
  options.quiet = true;
  options.jobs = static_cast<unsigned>(state.range(1));
  host::ExportCounts counts;
  for (auto _ : state) {
    std::ostringstream messages;
    host::RunExport(options, messages, false, &counts);
    state.PauseTiming();
    fs::remove_all(options.output);
    state.ResumeTiming();
  }
  state.counters["written"] = static_cast<double>(counts.written);
  state.counters["failed"] = static_cast<double>(counts.failed);
}
BENCHMARK(BM_ExportTree)
    ->ArgNames({"shape", "jobs"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zentil
