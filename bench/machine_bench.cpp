// The two costs every program loop pays on each call into the machine: a safe point and a port
// access.
#include <benchmark/benchmark.h>

#include "machine/machine.h"

namespace zentil::machine {
namespace {

MachineConfig Config() {
  MachineConfig c;
  c.useMountTable = false;
  return c;
}

// The clock does not move, so nothing ever falls due: the fast path alone.
void BM_SafePointNothingDue(benchmark::State& state) {
  Host host;
  Machine pc{Config(), host};
  for (auto _ : state) {
    pc.SafePoint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SafePointNothingDue);

// A read of the interrupt controller's mask register: the charge, the safe point (with the timer
// interrupt falling due now and then, as in a real polling loop) and the device's handler.
void BM_PortRead(benchmark::State& state) {
  Host host;
  Machine pc{Config(), host};
  for (auto _ : state)
    benchmark::DoNotOptimize(pc.In8(0x21));
}
BENCHMARK(BM_PortRead);

}  // namespace
}  // namespace zentil::machine
