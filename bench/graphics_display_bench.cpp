// The graphics display kinds' screens. One MCGA frame: 200 row moves of 320 bytes from extended
// memory straight into mode 13h's display memory, and the scan-out of the moved picture. One VGA
// pass: 120 rows of 80 cells, 9,600 cell moves and 76,800 PutPlanarPixel calls in mode 12h (and
// four times as many for 320 columns). Each iteration stands one row further down, so the
// picture always changes; the still variants redraw the same rows, as a view does while the user
// does nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/canvas.h"
#include "viewer/graphics_frame.h"
#include "viewer/scrollers.h"
#include "viewer/view_state.h"

namespace zentil {
namespace {

constexpr int32_t kRows = 1000;

struct GraphicsBench {
  GraphicsBench(CanvasLayout layout, uint16_t width) : pc(Config(), host) {
    AttachMachine(&pc);
    Settings = SettingsRecord{};
    XmsInit();
    const bool blocks = layout == CanvasLayout::blockLayout;
    canvas.width = width;
    canvas.layout = layout;
    canvas.rowStride = blocks ? 8u * width : width;
    canvas.rowCount = kRows;
    canvas.usedRows = kRows;
    canvas.sizeKB = XmsLargestFreeKb();
    XmsAllocate(canvas.sizeKB, canvas.handle);
    std::vector<uint8_t> row(canvas.rowStride);
    for (int32_t r = 0; r < kRows; ++r) {
      for (uint32_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<uint8_t>(blocks ? (r + i / 8 + i) % 16 : 16 + (r * 7 + i) % 240);
      XmsWrite(static_cast<uint32_t>(r) * canvas.rowStride, canvas.handle,
               static_cast<uint16_t>(canvas.rowStride), row.data());
    }
    SetVideoMode(blocks ? 0x12 : 0x13);
    const uint16_t screenRows = blocks ? kVgaScreenRows : kMcgaScreenRows;
    viewState = ViewState{};
    viewState.screenRows = screenRows;
    viewState.lastTopRow = LastTopRow(kRows, screenRows);
    viewState.drawnRows = DrawnRows(kRows, kRows, screenRows, viewState.lastTopRow);
  }
  ~GraphicsBench() { AttachMachine(nullptr); }

  static machine::MachineConfig Config() {
    machine::MachineConfig c;
    c.useMountTable = false;
    return c;
  }

  void Step(bool moving) {
    if (moving)
      viewState.scrollY = (viewState.scrollY + 1) % viewState.lastTopRow;
  }

  machine::Host host;
  machine::Machine pc;
  Canvas canvas;
};

void McgaFrame(benchmark::State& state, bool moving) {
  GraphicsBench bench(CanvasLayout::pixelLayout, 320);
  machine::Frame frame;
  for (auto _ : state) {
    bench.Step(moving);
    DrawMcgaScreen(bench.canvas);
    // The machine scans a frame out only when the picture changed: a still view costs the row
    // moves alone.
    if (moving)
      bench.pc.vga().ScanOut(frame);
    benchmark::DoNotOptimize(frame.rgba.data());
  }
  if (xmsError != 0)
    state.SkipWithError("a row move failed");
}

void BM_McgaFrameWidth320(benchmark::State& state) {
  McgaFrame(state, true);
}
BENCHMARK(BM_McgaFrameWidth320)->Unit(benchmark::kMicrosecond);

void BM_McgaFrameWidth320Still(benchmark::State& state) {
  McgaFrame(state, false);
}
BENCHMARK(BM_McgaFrameWidth320Still)->Unit(benchmark::kMicrosecond);

void VgaPass(benchmark::State& state, uint16_t width, bool moving) {
  GraphicsBench bench(CanvasLayout::blockLayout, width);
  for (auto _ : state) {
    bench.Step(moving);
    DrawVgaScreen(bench.canvas);
  }
  benchmark::DoNotOptimize(bench.pc.vga().Plane(0));
  if (xmsError != 0)
    state.SkipWithError("a cell move failed");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * width * kVgaScreenRows * 8);
}

void BM_VgaPassWidth80(benchmark::State& state) {
  VgaPass(state, 80, true);
}
BENCHMARK(BM_VgaPassWidth80)->Unit(benchmark::kMillisecond);

void BM_VgaPassWidth80Still(benchmark::State& state) {
  VgaPass(state, 80, false);
}
BENCHMARK(BM_VgaPassWidth80Still)->Unit(benchmark::kMillisecond);

void BM_VgaPassWidth320(benchmark::State& state) {
  VgaPass(state, 320, true);
}
BENCHMARK(BM_VgaPassWidth320)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentil
