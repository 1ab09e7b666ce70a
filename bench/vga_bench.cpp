// The scan-out of one frame: an 80 x 25 text screen at 640 x 400 and a 16-colour planar screen at
// 640 x 480, each filled with varied content so that no shortcut applies.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace zentil::machine {
namespace {

MachineConfig Config() {
  MachineConfig c;
  c.useMountTable = false;
  return c;
}

// A mode set through the BIOS, as the program makes it.
void SetMode(Machine& pc, uint8_t mode) {
  Regs r;
  r.ax = mode;
  pc.Int(0x10, r);
}

void BM_ScanOutText640x400(benchmark::State& state) {
  Host host;
  Machine pc{Config(), host};
  SetMode(pc, 0x03);
  // Glyphs straight into plane 2, then varied characters and attributes.
  pc.Out16(0x3C4, 0x0402);
  pc.Out16(0x3C4, 0x0704);
  pc.Out16(0x3CE, 0x0005);
  pc.Out16(0x3CE, 0x0406);
  for (uint32_t a = 0; a < 256 * 32; ++a)
    pc.Write8(0xA0000 + a, static_cast<uint8_t>(a * 37));
  pc.Out16(0x3C4, 0x0302);
  pc.Out16(0x3C4, 0x0204);
  pc.Out16(0x3CE, 0x1005);
  pc.Out16(0x3CE, 0x0E06);
  for (uint32_t i = 0; i < 80 * 25; ++i) {
    pc.Write8(0xB8000 + 2 * i, static_cast<uint8_t>(i * 7));
    pc.Write8(0xB8000 + 2 * i + 1, static_cast<uint8_t>(i * 13));
  }
  Frame frame;
  for (auto _ : state) {
    pc.vga().ScanOut(frame);
    benchmark::DoNotOptimize(frame.rgba.data());
  }
  state.counters["width"] = frame.width;
  state.counters["height"] = frame.height;
}
BENCHMARK(BM_ScanOutText640x400)->Unit(benchmark::kMicrosecond);

void BM_ScanOutPlanar640x480(benchmark::State& state) {
  Host host;
  Machine pc{Config(), host};
  SetMode(pc, 0x12);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    pc.Out16(0x3C4, static_cast<uint16_t>(((1 << plane) << 8) | 0x02));
    for (uint32_t a = 0; a < 80 * 480; ++a) {
      pc.Write8(0xA0000 + a, static_cast<uint8_t>(a * (plane + 3) + plane));
    }
  }
  Frame frame;
  for (auto _ : state) {
    pc.vga().ScanOut(frame);
    benchmark::DoNotOptimize(frame.rgba.data());
  }
  state.counters["width"] = frame.width;
  state.counters["height"] = frame.height;
}
BENCHMARK(BM_ScanOutPlanar640x480)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zentil::machine
