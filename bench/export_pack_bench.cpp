// zentil-export over a pack against the same files loose: 10,000 tiny pieces as members of one
// ZIP take within 1.5 times the time of 10,000 loose files in one folder, because a pack's
// listing is read once for all its members' machines (BM_ExportPackMembers against
// BM_ExportLooseFiles), each with four workers as on a shared machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "host/export/run_export.h"
#include "machine/pack_writer.h"

namespace zentil {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10'000;

std::string Piece(int i) {
  return "\x1B[3" + std::to_string(i % 8) + "m\xDB\xDB piece " + std::to_string(i) + "\r\n\x1A";
}

struct Pieces {
  bench::BenchFolder folder;
  Pieces() {
    fs::create_directories(folder.path / "loose");
    std::vector<testing::PackEntry> members;
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "A%05d.ANS", i);
      std::ofstream(folder.path / "loose" / name, std::ios::binary) << Piece(i);
      members.push_back({name, Piece(i)});
    }
    const std::string zip = testing::MakePack(members);
    std::ofstream(folder.path / "PIECES.ZIP", std::ios::binary)
        .write(zip.data(), static_cast<std::streamsize>(zip.size()));
  }
};

const Pieces& Made() {
  static const Pieces pieces;
  return pieces;
}

void Export(benchmark::State& state, const fs::path& input) {
  const fs::path out = Made().folder.path / "out";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    host::ExportOptions options;
    options.paths = {input.string()};
    options.output = out.string();
    options.jobs = 4;
    options.quiet = true;
    std::ostringstream err;
    host::ExportCounts counts;
    host::RunExport(options, err, false, &counts);
    if (counts.written != kFiles) {
      state.SkipWithError(("not every piece was written: " + err.str()).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_ExportLooseFiles(benchmark::State& state) {
  Export(state, Made().folder.path / "loose");
}
BENCHMARK(BM_ExportLooseFiles)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ExportPackMembers(benchmark::State& state) {
  Export(state, Made().folder.path / "PIECES.ZIP");
}
BENCHMARK(BM_ExportPackMembers)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace zentil
