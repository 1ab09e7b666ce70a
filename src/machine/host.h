// The host: what the emulated PC needs from the world around it. Every method has a default that
// does nothing, so a host overrides only what it provides (a test host overrides almost nothing).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zentil::machine {

class Machine;

// One scanned-out picture, as the monitor would show it: RGBA pixels, row by row.
struct Frame {
  int width = 0;
  int height = 0;
  uint64_t number = 0;         // retrace count since the machine started
  uint64_t version = 0;        // grows with every scan-out; the same version is the same picture
  std::vector<uint32_t> rgba;  // 0xAABBGGRR in memory order R, G, B, A

  uint32_t At(int x, int y) const { return rgba[static_cast<size_t>(y) * width + x]; }
};

// How the machine's clock relates to real time.
enum class ClockMode {
  kVirtual,   // the clock moves only by charges and waits; runs are deterministic
  kWallClock  // the clock follows real time; the machine sleeps when it is ahead
};

class Host {
 public:
  virtual ~Host() = default;

  virtual ClockMode Clock() const { return ClockMode::kVirtual; }

  // Called at the start of every vertical retrace, before the frame is scanned out. A host that
  // feeds scripted input does it here.
  virtual void OnRetrace(Machine& /*machine*/, uint64_t /*frameNumber*/) {}

  // Whether the frame of this retrace should be scanned out at all; scanning out costs time, and a
  // headless run only needs the frames it captures.
  virtual bool WantsFrame(uint64_t /*frameNumber*/) { return false; }
  virtual void PresentFrame(const Frame& /*frame*/) {}

  // In wall-clock mode: block until the machine's clock `tick` is due in real time, and deliver
  // the input that came meanwhile. Returns at once when that moment has passed. The machine asks
  // before each retrace (but those RetracesAhead lets it run through), before every event while
  // the speaker sounds, and before the speaker starts to sound.
  virtual void WaitUntil(Machine& /*machine*/, uint64_t /*tick*/) {}

  // In wall-clock mode: how many retraces in a row that show the picture already shown the
  // machine may run through without waiting for real time, while nothing else can be seen or
  // heard and no key is held. The machine then gets ahead of real time by as many frames, and
  // the host sleeps that much longer at the next wait, which it must end as soon as input comes.
  // 0 (the default): a wait before every retrace.
  virtual unsigned RetracesAhead() const { return 0; }

  // The PC speaker: a square wave of `hz` while on.
  virtual void Speaker(bool /*on*/, double /*hz*/) {}

  // Console output of DOS (the start-up report, the exit line, a child program's output),
  // mirrored to the host's standard output.
  virtual void ConsoleOutput(std::string_view /*bytes*/) {}
};

}  // namespace zentil::machine
