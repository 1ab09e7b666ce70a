// The loader's figures: a 750 KB ANSI document interpreted into the text layout, and into the
// 256-colour pixel layout, each pass from opening the file to the padded row count, with every
// read and every extended-memory move. The document is generated: rows of 80 cells in runs of
// shading, block and letter characters, each run after a colour sequence, as drawn art is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "drawn_art.h"
#include "machine/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/renderer.h"
#include "viewer/view_file.h"
#include "viewer/view_record.h"

namespace zentil {
namespace {

constexpr size_t kDocumentBytes = 750 * 1024;

// A real piece of that size from the shared corpus, where it is present.
const std::filesystem::path kCorpusPiece = "/work/shared/corpus/BLOCKTRO/WE-ACIDT.ANS";
// The densest real piece of the corpus: 939 KB of cells, colours and cursor moves, two bytes in
// three of them in control sequences.
const std::filesystem::path kDensestPiece = "/work/shared/corpus/ANSLVJS/BLOCKTRO.ANS";
// A door screen of the corpus that writes the last cell of each row by going back up to it:
// every row change takes up the canvas row the cursor comes back to.
const std::filesystem::path kPieceThatGoesBack = "/work/shared/corpus/SBBS/BATTLE3.ANS";

struct LoaderBench {
  explicit LoaderBench(const std::filesystem::path& piece = {})
      : folder(MakeFolder()), pc(Config(folder), host) {
    AttachMachine(&pc);
    Settings = SettingsRecord{};
    XmsInit();
    View = ViewRecord{};
    View.canvas.width = 80;
    View.canvas.sizeKB = XmsLargestFreeKb();
    XmsAllocate(View.canvas.sizeKB, View.canvas.handle);
    View.blockBytes = uint64_t{View.canvas.sizeKB} * 1024;
    if (piece.empty()) {
      std::ofstream(folder / "ART.ANS", std::ios::binary) << DrawnArt(kDocumentBytes);
      documentBytes = kDocumentBytes;
    } else if (std::filesystem::exists(piece)) {
      std::filesystem::copy_file(piece, folder / "ART.ANS");
      documentBytes = std::filesystem::file_size(piece);
    }
  }
  ~LoaderBench() {
    AttachMachine(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  static std::filesystem::path MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    return pattern;
  }
  static machine::MachineConfig Config(const std::filesystem::path& root) {
    machine::MachineConfig c;
    c.useMountTable = false;
    c.rootPath = root.string();
    c.startDirectory = root.string();
    return c;
  }

  void Run(benchmark::State& state, const ViewParameters& view, uint16_t leastRows = 100) {
    if (documentBytes == 0) {
      state.SkipWithError("no corpus");
      return;
    }
    for (auto _ : state) {
      StartPass("ART.ANS", view);
      ReadRegisterCopy();
      LoadDocument();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * documentBytes));
    if (View.canvas.usedRows < leastRows)
      state.SkipWithError("the document did not load");
  }

  std::filesystem::path folder;
  size_t documentBytes = 0;
  machine::Host host;
  machine::Machine pc;
};

void BM_InterpretAnsiIntoTheTextLayout(benchmark::State& state) {
  LoaderBench bench;
  bench.Run(state, {0, 0, 0, 0});
}
BENCHMARK(BM_InterpretAnsiIntoTheTextLayout)->Unit(benchmark::kMillisecond);

void BM_InterpretACorpusPieceIntoTheTextLayout(benchmark::State& state) {
  LoaderBench bench(kCorpusPiece);
  bench.Run(state, {0, 0, 0, 0});
}
BENCHMARK(BM_InterpretACorpusPieceIntoTheTextLayout)->Unit(benchmark::kMillisecond);

void BM_InterpretTheDensestCorpusPieceIntoTheTextLayout(benchmark::State& state) {
  LoaderBench bench(kDensestPiece);
  bench.Run(state, {0, 0, 0, 0});
}
BENCHMARK(BM_InterpretTheDensestCorpusPieceIntoTheTextLayout)->Unit(benchmark::kMillisecond);

void BM_InterpretAPieceThatGoesBackToItsRowsIntoTheTextLayout(benchmark::State& state) {
  LoaderBench bench(kPieceThatGoesBack);
  bench.Run(state, {0, 0, 0, 0}, 20);
}
BENCHMARK(BM_InterpretAPieceThatGoesBackToItsRowsIntoTheTextLayout)->Unit(benchmark::kMicrosecond);

// The colour registers as the display prepares them for the 256-colour rendering.
void PrepareMode13h() {
  SetVideoMode(0x13);
  for (int i = 16; i < 256; ++i)
    WriteDacEntry(static_cast<uint8_t>(i), 0, 0, 0);
}

void BM_InterpretAnsiIntoThePixelLayout(benchmark::State& state) {
  LoaderBench bench;
  PrepareMode13h();
  bench.Run(state, {1, 0, 1, 0});
}
BENCHMARK(BM_InterpretAnsiIntoThePixelLayout)->Unit(benchmark::kMillisecond);

void BM_InterpretACorpusPieceIntoThePixelLayout(benchmark::State& state) {
  LoaderBench bench(kCorpusPiece);
  PrepareMode13h();
  bench.Run(state, {1, 0, 1, 0});
}
BENCHMARK(BM_InterpretACorpusPieceIntoThePixelLayout)->Unit(benchmark::kMillisecond);

void BM_InterpretAnsiIntoTheBlockLayout(benchmark::State& state) {
  LoaderBench bench;
  bench.Run(state, {2, 0, 0, 0});
}
BENCHMARK(BM_InterpretAnsiIntoTheBlockLayout)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentil
