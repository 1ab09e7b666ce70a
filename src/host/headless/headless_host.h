// The headless host: the virtual clock, scripted keys, and captures of frames and text memory.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/headless/closing.h"
#include "host/headless/script.h"
#include "machine/host.h"

namespace zentil::host {

// Exit codes of a run that the host, not the program, ends.
inline constexpr int kExitCaptureFailed = 1;
inline constexpr int kExitFrameLimit = 124;

class HeadlessHost final : public machine::Host {
 public:
  // `actions` as ScheduleScript lays them out; the run ends with kExitFrameLimit when retrace
  // number `maxFrames` (counted from 0) begins. Console output goes to `console`, the host's own
  // messages to `messages`.
  HeadlessHost(std::vector<ScriptAction> actions, uint64_t maxFrames, std::ostream& console,
               std::ostream& messages);

  void OnRetrace(machine::Machine& machine, uint64_t frameNumber) override;
  bool WantsFrame(uint64_t frameNumber) override;
  void PresentFrame(const machine::Frame& frame) override;
  void ConsoleOutput(std::string_view bytes) override;

  // Retraces seen so far.
  uint64_t Frames() const { return frames_; }

  // Tells about every capture the run ended before; call after the run. True when there was any:
  // a run that ends 0 then ends kExitCaptureFailed instead.
  bool ReportUnfinished() const;

 private:
  void Apply(machine::Machine& machine, const ScriptAction& action);
  [[noreturn]] void CaptureFailed(const std::string& what);
  [[noreturn]] void Stop(int exitCode);

  std::vector<ScriptAction> actions_;
  size_t nextAction_ = 0;
  uint64_t maxFrames_;
  uint64_t frames_ = 0;
  std::vector<std::string> pendingShots_;
  CloseSequence close_;
  bool stopped_ = false;
  std::ostream& console_;
  std::ostream& messages_;
};

}  // namespace zentil::host
