// Moves of 640-byte canvas rows through the platform XMS unit, as the text viewer makes them:
// up to 51 per frame, each one a call of the driver's entry point.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "machine/machine.h"
#include "platform/pc.h"
#include "platform/xms.h"

namespace zentil {
namespace {

constexpr uint16_t kRowBytes = 640;
constexpr uint32_t kRows = 1024;  // 640 KB of canvas, cycled through

struct XmsBench {
  XmsBench() : pc(Config(), host) {
    AttachMachine(&pc);
    XmsInit();
    XmsAllocate(XmsLargestFreeKb(), handle);
    // Touch the rows first, so the loops measure moves and not the host's first page faults.
    std::array<uint8_t, kRowBytes> row{};
    for (uint32_t r = 0; r < kRows; ++r)
      XmsWrite(r * kRowBytes, handle, kRowBytes, row.data());
  }

  static machine::MachineConfig Config() {
    machine::MachineConfig c;
    c.useMountTable = false;
    return c;
  }

  machine::Host host;
  machine::Machine pc;
  uint16_t handle = 0;
};

void BM_XmsReadRow(benchmark::State& state) {
  XmsBench bench;
  std::array<uint8_t, kRowBytes> row{};
  uint32_t r = 0;
  for (auto _ : state) {
    XmsRead(r * kRowBytes, bench.handle, kRowBytes, row.data());
    benchmark::DoNotOptimize(row.data());
    r = (r + 1) % kRows;
  }
  if (xmsError != 0)
    state.SkipWithError("XmsRead failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowBytes);
}
BENCHMARK(BM_XmsReadRow);

void BM_XmsWriteRow(benchmark::State& state) {
  XmsBench bench;
  std::array<uint8_t, kRowBytes> row{};
  row.fill(0x5A);
  uint32_t r = 0;
  for (auto _ : state) {
    XmsWrite(r * kRowBytes, bench.handle, kRowBytes, row.data());
    benchmark::ClobberMemory();
    r = (r + 1) % kRows;
  }
  if (xmsError != 0)
    state.SkipWithError("XmsWrite failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowBytes);
}
BENCHMARK(BM_XmsWriteRow);

}  // namespace
}  // namespace zentil
