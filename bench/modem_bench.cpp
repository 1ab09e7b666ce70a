// The replay's figures: characters shown per second at each of the eight line speeds, against the
// rate the timer divisor gives (1,193,180 ÷ divisor), over 60 s of the virtual clock as the
// headless runner has it, and over 10 s of the wall clock as the window has it, with the share of
// one core the replay takes there.
//
// The file is generated drawn art, rows ended with CR LF, so that the screen scrolls as it
// fills, and no sequence waits for the retrace (which drops ticks, as on the real machine). In the
// wall-clock run the machine scans out every frame as it would for the window; only the window's
// own drawing is left out.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "drawn_art.h"
#include "host/sdl/pacer.h"
#include "machine/host.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/scheduler.h"
#include "modem/modem.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace zentil {
namespace {

constexpr std::array<uint32_t, 8> kSpeeds{300, 1200, 2400, 9600, 14400, 19200, 28800, 38400};

// A host that stops the replay after `seconds` of its clock: at the first retrace past the end it
// notes the characters shown and the time, and presses Esc.
class ReplayHost : public machine::Host {
 public:
  ReplayHost(machine::ClockMode mode, double seconds) : mode_(mode), seconds_(seconds) {}

  machine::ClockMode Clock() const override { return mode_; }

  void OnRetrace(machine::Machine& machine, uint64_t /*frameNumber*/) override {
    if (escDown_) {
      machine.keyboard().Release(machine::PcKey::kEsc);
      escDown_ = false;
    }
    if (modemTerminal.charsShown == 0 || stopped_)
      return;
    if (startTick == 0) {
      startTick = machine.Now();
      startShown = modemTerminal.charsShown;
      startWall = std::chrono::steady_clock::now();
      startCpu = CpuSeconds();
      return;
    }
    const double elapsed = Seconds(machine.Now() - startTick);
    if (elapsed < seconds_)
      return;
    shown = modemTerminal.charsShown - startShown;
    virtualSeconds = elapsed;
    wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
    cpuSeconds = CpuSeconds() - startCpu;
    machine.keyboard().Press(machine::PcKey::kEsc);
    escDown_ = true;
    stopped_ = true;
  }

  bool WantsFrame(uint64_t /*frameNumber*/) override {
    return mode_ == machine::ClockMode::kWallClock;
  }

  void WaitUntil(machine::Machine& /*machine*/, uint64_t tick) override {
    // As the window waits: asleep while the machine is a millisecond or more ahead of real time.
    auto now = std::chrono::steady_clock::now();
    const auto due = pacer_.Due(tick, now);
    if (due - now >= std::chrono::milliseconds(1))
      std::this_thread::sleep_until(due);
  }

  static double Seconds(uint64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(machine::kTicksPerSecond);
  }
  static double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }

  uint64_t startTick = 0;
  uint32_t startShown = 0;
  std::chrono::steady_clock::time_point startWall;
  double startCpu = 0;
  uint32_t shown = 0;
  double virtualSeconds = 0;
  double wallSeconds = 0;
  double cpuSeconds = 0;

 private:
  machine::ClockMode mode_;
  double seconds_;
  host::WallClockPacer pacer_;
  bool escDown_ = false;
  bool stopped_ = false;
};

std::filesystem::path MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zentil-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    std::abort();
  return pattern;
}

void Replay(benchmark::State& state, machine::ClockMode mode, double seconds) {
  const uint32_t speed = kSpeeds[static_cast<size_t>(state.range(0))];
  const std::filesystem::path folder = MakeFolder();
  // Enough text for the whole run and a margin.
  std::ofstream(folder / "ART.ANS", std::ios::binary)
      << DrawnArt(static_cast<size_t>(speed / 8 * (seconds + 5)));
  machine::MachineConfig config;
  config.useMountTable = false;
  config.rootPath = folder.string();
  config.startDirectory = folder.string();
  double rate = 0;
  double cpuShare = 0;
  for (auto _ : state) {
    ReplayHost host(mode, seconds);
    machine::Machine pc(config, host);
    AttachMachine(&pc);
    SetVideoMode(0x03);
    modemTerminal = ModemTerminal{};
    modemTerminal.lineSpeed = static_cast<uint16_t>(speed);
    const uint16_t result = PlayModem("ART.ANS");
    AttachMachine(nullptr);
    if (result != kStoppedWithEsc || host.virtualSeconds == 0) {
      state.SkipWithError("the replay did not run its time");
      break;
    }
    rate = host.shown / host.virtualSeconds;
    if (mode == machine::ClockMode::kWallClock) {
      rate = host.shown / host.wallSeconds;
      cpuShare = host.cpuSeconds / host.wallSeconds;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  const double table = 1'193'180.0 / LineSpeedDivisor(speed);
  state.counters["bps"] = speed;
  state.counters["chars_per_s"] = rate;
  state.counters["table_chars_per_s"] = table;
  state.counters["error_pct"] = (rate - table) / table * 100;
  if (mode == machine::ClockMode::kWallClock)
    state.counters["core_pct"] = cpuShare * 100;
}

// 60 s of the virtual clock: how fast the headless runner replays, and the rate it keeps.
void BM_ReplayOverAMinuteOfTheVirtualClock(benchmark::State& state) {
  Replay(state, machine::ClockMode::kVirtual, 60);
}
BENCHMARK(BM_ReplayOverAMinuteOfTheVirtualClock)
    ->DenseRange(0, 7)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 10 s of the wall clock, paced as the window paces the machine.
void BM_ReplayOverTenSecondsOfTheWallClock(benchmark::State& state) {
  Replay(state, machine::ClockMode::kWallClock, 10);
}
BENCHMARK(BM_ReplayOverTenSecondsOfTheWallClock)
    ->DenseRange(0, 7)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zentil
