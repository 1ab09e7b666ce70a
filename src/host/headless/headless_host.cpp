#include "host/headless/headless_host.h"

#include <fstream>

#include "host/headless/console.h"
#include "host/headless/png.h"
#include "host/headless/runner.h"
#include "host/headless/text_screen.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"

namespace zentil::host {

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

HeadlessHost::HeadlessHost(std::vector<ScriptAction> actions, uint64_t maxFrames,
                           std::ostream& console, std::ostream& messages)
    : actions_(std::move(actions)), maxFrames_(maxFrames), console_(console), messages_(messages) {}

void HeadlessHost::Stop(int exitCode) {
  // The program unwinds from here, and what it restores on the way out (its interrupt vectors)
  // still runs the machine, which may call back: from now on the host does nothing.
  stopped_ = true;
  throw HostStop{exitCode};
}

void HeadlessHost::OnRetrace(machine::Machine& machine, uint64_t /*frameNumber*/) {
  if (stopped_)
    return;
  const uint64_t now = frames_++;
  if (now >= maxFrames_) {
    messages_ << "zentil-headless: the program did not end within " << maxFrames_ << " frames\n";
    Stop(kExitFrameLimit);
  }
  while (nextAction_ < actions_.size() && actions_[nextAction_].frame <= now) {
    Apply(machine, actions_[nextAction_++]);
  }
  PlayCloseStep(close_, now, machine.keyboard());
}

void HeadlessHost::Apply(machine::Machine& machine, const ScriptAction& action) {
  switch (action.kind) {
    case ScriptAction::Kind::kPress:
      machine.keyboard().Press(action.key);
      break;
    case ScriptAction::Kind::kRelease:
      machine.keyboard().Release(action.key);
      break;
    case ScriptAction::Kind::kShot:
      // Written when this retrace's frame is scanned out.
      pendingShots_.push_back(action.path);
      break;
    case ScriptAction::Kind::kScreen: {
      const std::string text = ReadTextScreen(machine);
      if (!WriteFile(action.path, text.data(), text.size()))
        CaptureFailed(action.path);
      break;
    }
    case ScriptAction::Kind::kVram: {
      const std::vector<uint8_t> bytes = ReadTextMemory(machine);
      if (!WriteFile(action.path, bytes.data(), bytes.size()))
        CaptureFailed(action.path);
      break;
    }
    case ScriptAction::Kind::kClose:
      if (close_.Close(frames_ - 1) == CloseSequence::Request::kAtOnce)
        Stop(0);
      break;
  }
}

bool HeadlessHost::WantsFrame(uint64_t /*frameNumber*/) {
  return !stopped_ && !pendingShots_.empty();
}

void HeadlessHost::PresentFrame(const machine::Frame& frame) {
  std::vector<std::string> shots;
  shots.swap(pendingShots_);
  for (const std::string& path : shots) {
    std::string error;
    if (!WritePng(path, frame, &error)) {
      messages_ << "zentil-headless: " << error << '\n';
      Stop(kExitCaptureFailed);
    }
  }
}

void HeadlessHost::ConsoleOutput(std::string_view bytes) {
  console_ << ConsoleToUtf8(bytes);
  console_.flush();
}

void HeadlessHost::CaptureFailed(const std::string& what) {
  messages_ << "zentil-headless: cannot write " << what << '\n';
  Stop(kExitCaptureFailed);
}

bool HeadlessHost::ReportUnfinished() const {
  bool unfinished = false;
  for (const std::string& path : pendingShots_) {
    messages_ << "zentil-headless: the run ended before " << path << " was written\n";
    unfinished = true;
  }
  for (size_t i = nextAction_; i < actions_.size(); ++i) {
    const ScriptAction& a = actions_[i];
    if (a.kind == ScriptAction::Kind::kShot || a.kind == ScriptAction::Kind::kScreen ||
        a.kind == ScriptAction::Kind::kVram) {
      messages_ << "zentil-headless: the run ended before " << a.path << " was written (frame "
                << a.frame << ")\n";
      unfinished = true;
    }
  }
  return unfinished;
}

}  // namespace zentil::host
