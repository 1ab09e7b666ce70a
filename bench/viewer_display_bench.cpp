// The text viewer's frame: one smooth-scroller frame of a 320-column canvas in VGA50, as the loop
// makes it after the retrace (the preset row scan and the panning, 51 row moves from extended
// memory and as many copies into text memory) and the scan-out of the moved picture. Each
// iteration is one step further down and across, so the picture always changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/pc.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/scrollers.h"
#include "viewer/text_display.h"
#include "viewer/text_frame.h"
#include "viewer/view_state.h"

namespace zentil {
namespace {

constexpr uint16_t kWidth = 320;
constexpr int32_t kRows = 1000;

struct ViewerBench {
  ViewerBench() : pc(Config(), host) {
    AttachMachine(&pc);
    Settings = SettingsRecord{};
    XmsInit();
    canvas.width = kWidth;
    canvas.rowStride = 2u * kWidth;
    canvas.rowCount = kRows;
    canvas.sizeKB = XmsLargestFreeKb();
    XmsAllocate(canvas.sizeKB, canvas.handle);
    std::vector<uint8_t> row(canvas.rowStride);
    for (int32_t r = 0; r < kRows; ++r) {
      for (uint32_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<uint8_t>(r * 7 + i);
      XmsWrite(static_cast<uint32_t>(r) * canvas.rowStride, canvas.handle,
               static_cast<uint16_t>(canvas.rowStride), row.data());
    }
    PrepareDisplay(0, 3, 0, 0, 0);  // VGA50, the 82-cell line
    const TextGeometry geometry = TextGeometryFor(3);
    viewState = ViewState{};
    viewState.screenRows = geometry.screenRows;
    viewState.cellHeight = geometry.cellHeight;
    viewState.lastTopRow = LastTopRow(kRows, geometry.screenRows);
  }
  ~ViewerBench() { AttachMachine(nullptr); }

  static machine::MachineConfig Config() {
    machine::MachineConfig c;
    c.useMountTable = false;
    return c;
  }

  machine::Host host;
  machine::Machine pc;
  Canvas canvas;
  ViewParameters view;
};

void BM_SmoothFrameVga50Width320(benchmark::State& state) {
  ViewerBench bench;
  machine::Frame frame;
  const int32_t bottom = BottomEdge(viewState.lastTopRow, viewState.cellHeight);
  for (auto _ : state) {
    viewState.scrollY = (viewState.scrollY + 3) % bottom;
    viewState.scrollX = static_cast<int16_t>((viewState.scrollX + 5) % RightEdge(kWidth));
    ShowSmoothFrame(bench.canvas, bench.view);
    bench.pc.vga().ScanOut(frame);
    benchmark::DoNotOptimize(frame.rgba.data());
  }
  if (xmsError != 0)
    state.SkipWithError("a row move failed");
  if (frame.width != 640 || frame.height != 400)
    state.SkipWithError("not a 640 x 400 frame");
}
BENCHMARK(BM_SmoothFrameVga50Width320)->Unit(benchmark::kMicrosecond);

// The frame without the scan-out: what the program itself spends.
void BM_SmoothFrameVga50Width320WithoutScanOut(benchmark::State& state) {
  ViewerBench bench;
  const int32_t bottom = BottomEdge(viewState.lastTopRow, viewState.cellHeight);
  for (auto _ : state) {
    viewState.scrollY = (viewState.scrollY + 3) % bottom;
    viewState.scrollX = static_cast<int16_t>((viewState.scrollX + 5) % RightEdge(kWidth));
    ShowSmoothFrame(bench.canvas, bench.view);
  }
  if (xmsError != 0)
    state.SkipWithError("a row move failed");
}
BENCHMARK(BM_SmoothFrameVga50Width320WithoutScanOut)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zentil
