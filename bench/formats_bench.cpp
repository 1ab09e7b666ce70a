// The art formats' figures: a 160 KB compressed XBin decoded into the text layout of the canvas,
// from reading the file through DOS to the last row in extended memory, and the decoder alone
// on the file's bytes. The XBin is generated (80 columns, a 16-line font and a palette, rows of
// runs of every kind, as an editor compresses drawn art); two XBins of the corpus of that size
// are measured beside it where they are present.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "machine/machine.h"
#include "platform/pc.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/formats/art.h"
#include "viewer/formats/art_view.h"
#include "viewer/renderer.h"
#include "viewer/view_file.h"
#include "viewer/view_record.h"

namespace zentil {
namespace {

constexpr size_t kXBinBytes = 160 * 1024;
// Two real pieces of that size: 80 columns of 5,452 rows, and 420 columns (320 of them shown)
// of 1,264 rows.
const std::filesystem::path kCorpusLongXBin = "/work/shared/corpus/ICYTOOLS/DZ-TAOS1.XB";
const std::filesystem::path kCorpusWideXBin = "/work/shared/corpus/ANSILOVE/LU-ANSIL.XB";

std::vector<uint8_t> ReadAll(const std::filesystem::path& path);

std::vector<uint8_t> GeneratedXBin() {
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<uint8_t> runs;
  uint32_t rows = 0;
  while (runs.size() < kXBinBytes - 11 - 48 - 4096) {
    for (uint32_t column = 0; column < 80;) {
      const auto count = static_cast<uint8_t>(std::min<uint32_t>(1 + next(12), 80 - column));
      const auto type = static_cast<uint8_t>(next(4));
      runs.push_back(static_cast<uint8_t>(type << 6 | (count - 1)));
      const auto ch = [&] { return static_cast<uint8_t>(next(256)); };
      switch (type) {
        case 0:
          for (uint8_t i = 0; i < count; ++i) {
            runs.push_back(ch());
            runs.push_back(ch());
          }
          break;
        case 1:
        case 2:
          runs.push_back(ch());
          for (uint8_t i = 0; i < count; ++i)
            runs.push_back(ch());
          break;
        default:
          runs.push_back(ch());
          runs.push_back(ch());
          break;
      }
      column += count;
    }
    ++rows;
  }
  std::vector<uint8_t> file{
      'X', 'B', 'I', 'N', 0x1A, 80, 0, static_cast<uint8_t>(rows), static_cast<uint8_t>(rows >> 8),
      16,  0x0F};
  for (int i = 0; i < 48 + 4096; ++i)
    file.push_back(static_cast<uint8_t>(i * 7));
  file.insert(file.end(), runs.begin(), runs.end());
  return file;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ArtBench {
  explicit ArtBench(const std::vector<uint8_t>& bytes)
      : pc(folder.Config(), host), fileBytes(bytes.size()) {
    AttachMachine(&pc);
    Settings = SettingsRecord{};
    XmsInit();
    View = ViewRecord{};
    View.canvas.sizeKB = XmsLargestFreeKb();
    XmsAllocate(View.canvas.sizeKB, View.canvas.handle);
    View.blockBytes = uint64_t{View.canvas.sizeKB} * 1024;
    std::ofstream(folder.path / "ART.XB", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~ArtBench() {
    EndArtView();
    AttachMachine(nullptr);
  }

  // Each pass as a view begins: the whole file read and decoded, then its cells placed.
  void Run(benchmark::State& state) {
    if (fileBytes == 0) {
      state.SkipWithError("no corpus");
      return;
    }
    for (auto _ : state) {
      BeginArtView("ART.XB", ArtFormat::kXBin, 80);
      View.canvas.width = ArtViewPicture().width;
      StartPass("ART.XB", ViewParameters{});
      ReadRegisterCopy();
      LoadDocument();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
    if (View.canvas.usedRows < 100)
      state.SkipWithError("the picture did not load");
  }

  bench::BenchFolder folder;
  machine::Host host;
  machine::Machine pc;
  size_t fileBytes;
};

void BM_DecodeA160KbXBinIntoTheCanvas(benchmark::State& state) {
  ArtBench bench(GeneratedXBin());
  bench.Run(state);
}
BENCHMARK(BM_DecodeA160KbXBinIntoTheCanvas)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> CorpusPiece(const std::filesystem::path& path) {
  return std::filesystem::exists(path) ? ReadAll(path) : std::vector<uint8_t>{};
}

void BM_DecodeALongCorpusXBinIntoTheCanvas(benchmark::State& state) {
  ArtBench bench(CorpusPiece(kCorpusLongXBin));
  bench.Run(state);
}
BENCHMARK(BM_DecodeALongCorpusXBinIntoTheCanvas)->Unit(benchmark::kMillisecond);

void BM_DecodeAWideCorpusXBinIntoTheCanvas(benchmark::State& state) {
  ArtBench bench(CorpusPiece(kCorpusWideXBin));
  bench.Run(state);
}
BENCHMARK(BM_DecodeAWideCorpusXBinIntoTheCanvas)->Unit(benchmark::kMillisecond);

void BM_DecodeA160KbXBinAlone(benchmark::State& state) {
  const std::vector<uint8_t> file = GeneratedXBin();
  for (auto _ : state)
    benchmark::DoNotOptimize(DecodeXBin(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_DecodeA160KbXBinAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentil
