// The scan-out of one frame: an 80 x 25 text screen at 640 x 400 and a 16-colour planar screen at
// 640 x 480, each filled with varied content so that no shortcut applies.
#include <benchmark/benchmark.h>

#include <array>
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

struct Mode {
  uint8_t misc;
  std::array<uint8_t, 4> seq;
  std::array<uint8_t, 25> crtc;
  std::array<uint8_t, 9> gc;
  std::array<uint8_t, 21> attr;
};

// 80 x 25 text with 8 x 16 cells of 8 dots, and 640 x 480 in 16 colours.
constexpr Mode kText = {
    0x63,
    {0x01, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x00, 0x00}};
constexpr Mode kPlanar = {
    0xE3,
    {0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}};

void Program(Machine& pc, const Mode& m) {
  auto indexed = [&pc](uint16_t port, uint8_t index, uint8_t value) {
    pc.Out8(port, index);
    pc.Out8(static_cast<uint16_t>(port + 1), value);
  };
  indexed(0x3C4, 0x00, 0x01);
  for (uint8_t i = 0; i < 4; ++i)
    indexed(0x3C4, static_cast<uint8_t>(i + 1), m.seq[i]);
  pc.Out8(0x3C2, m.misc);
  indexed(0x3C4, 0x00, 0x03);
  indexed(0x3D4, 0x11, 0x00);
  for (uint8_t i = 0; i < m.crtc.size(); ++i)
    indexed(0x3D4, i, m.crtc[i]);
  for (uint8_t i = 0; i < m.gc.size(); ++i)
    indexed(0x3CE, i, m.gc[i]);
  pc.In8(0x3DA);
  for (uint8_t i = 0; i < m.attr.size(); ++i) {
    pc.Out8(0x3C0, i);
    pc.Out8(0x3C0, m.attr[i]);
  }
  pc.Out8(0x3C0, 0x20);
}

void BM_ScanOutText640x400(benchmark::State& state) {
  Host host;
  Machine pc{Config(), host};
  Program(pc, kText);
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
  Program(pc, kPlanar);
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
