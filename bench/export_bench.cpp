// zentil-export's figures: the 750 KB, 3,325-row scroller of the shared corpus made into a
// picture from the file to the last byte of PNG, at the compression settings the README weighs
// against each other (picture bytes as a counter), and the picture drawn with no compression at
// all, which is the part of the time that is the program's own. Skipped without the corpus.
// bench/export_vs_ansilove.sh sets the whole command beside the Debian converter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "host/export/export_file.h"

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

}  // namespace
}  // namespace zentil
