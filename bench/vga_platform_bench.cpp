// The VGA unit as the graphics display uses it: a 16-colour picture drawn pixel by pixel, 76,800
// PutPlanarPixel calls (a quarter of the 640 x 480 screen), and the whole-palette writes of the
// palette keys.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "machine/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace zentil {
namespace {

struct VgaBench {
  VgaBench() : pc(Config(), host) {
    AttachMachine(&pc);
    SetVideoMode(0x12);
  }
  ~VgaBench() { AttachMachine(nullptr); }

  static machine::MachineConfig Config() {
    machine::MachineConfig c;
    c.useMountTable = false;
    return c;
  }

  machine::Host host;
  machine::Machine pc;
};

void BM_PutPlanarPixelPicture(benchmark::State& state) {
  VgaBench bench;
  constexpr int kPixels = 76'800;
  for (auto _ : state) {
    for (int i = 0; i < kPixels; ++i) {
      // A 640 x 120 band, row by row.
      const auto x = static_cast<uint16_t>(i % 640);
      const auto y = static_cast<uint16_t>(i / 640);
      PutPlanarPixel(x, y, static_cast<uint8_t>(i & 15));
    }
  }
  benchmark::DoNotOptimize(bench.pc.Read8(0xA0000));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPixels);
}
BENCHMARK(BM_PutPlanarPixelPicture)->Unit(benchmark::kMillisecond);

void BM_WriteDacTable(benchmark::State& state) {
  VgaBench bench;
  DacTable table{};
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<uint8_t>(i % 64);
  for (auto _ : state)
    WriteDacTable(table);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_WriteDacTable);

// The host time one frame's retrace wait costs: the polling reads of a whole frame.
void BM_WaitVerticalRetrace(benchmark::State& state) {
  VgaBench bench;
  for (auto _ : state)
    WaitVerticalRetrace();
  benchmark::DoNotOptimize(bench.pc.Now());
}
BENCHMARK(BM_WaitVerticalRetrace)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zentil
