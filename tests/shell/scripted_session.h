// A host that plays a test's script on a headless machine: key strokes, holds, waits and checks,
// laid out frame by frame. At the start of every retrace it presses and releases the scripted keys
// through the keyboard controller and runs the checks that are due, so a check at a retrace sees
// the state the frame before it left. After the last step it presses Esc, which ends the loop
// under test.
//
// `Session` is the concrete session (the browser's, the viewer's), so that the step builders chain
// on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/headless/script.h"
#include "machine/host.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"

namespace zentil::testing {

template <class Session>
class ScriptedSession : public machine::Host {
 public:
  // --- Steps -----------------------------------------------------------------------------------

  // Key strokes by script name ("Down", "PgDn", "F9", "H" for a capital H), a stroke every two
  // frames.
  Session& Keys(std::string_view names, int times = 1) {
    std::string command = "key";
    for (int i = 0; i < times; ++i) {
      command += ' ';
      command += names;
    }
    return AddKeys(command);
  }
  // Characters as typed, a stroke every two frames.
  Session& Type(std::string_view text) { return AddKeys("type " + std::string(text)); }
  // A key held down for `frames` frames; the keyboard repeats it meanwhile.
  Session& Hold(std::string_view name, uint64_t frames) {
    return AddKeys("hold " + std::string(name) + " " + std::to_string(frames));
  }
  // Two keys down together for `frames` frames.
  Session& HoldBoth(machine::PcKey first, machine::PcKey second, uint64_t frames) {
    Step s;
    s.actions = {{0, host::ScriptAction::Kind::kPress, first, {}},
                 {0, host::ScriptAction::Kind::kPress, second, {}},
                 {frames, host::ScriptAction::Kind::kRelease, second, {}},
                 {frames, host::ScriptAction::Kind::kRelease, first, {}}};
    s.frames = frames + 1;
    return Add(std::move(s));
  }
  // Every stroke of `names` within one frame, so that all of them wait in the BIOS buffer when
  // the loop next reads a key.
  Session& TypedAhead(std::string_view names) {
    Step s = KeyStep("key " + std::string(names));
    for (host::ScriptAction& a : s.actions)
      a.frame = 0;
    // A loop that reads one key a frame gets a frame for every key but the first.
    s.frames = 1 + s.actions.size() / 2;
    return Add(std::move(s));
  }
  Session& Wait(uint64_t frames) {
    Step s;
    s.frames = frames;
    return Add(std::move(s));
  }
  // Waits until `done` holds, at most `limit` frames.
  Session& Until(std::function<bool()> done, uint64_t limit = 2000) {
    Step s;
    s.until = std::move(done);
    s.frames = limit;
    return Add(std::move(s));
  }
  Session& Check(std::function<void()> check) {
    Step s;
    s.check = std::move(check);
    return Add(std::move(s));
  }
  // The frame of this retrace, as the monitor shows it.
  Session& Capture(machine::Frame* out) {
    Step s;
    s.capture = out;
    return Add(std::move(s));
  }

  // Runs at every retrace while the script plays, before the steps.
  void EachFrame(std::function<void()> watch) { eachFrame_ = std::move(watch); }

  uint64_t frames() const { return frame_; }

  // --- The host --------------------------------------------------------------------------------

  void OnRetrace(machine::Machine& machine, uint64_t /*frameNumber*/) override {
    if (!running_)
      return;
    const uint64_t now = frame_++;
    if (now >= frameLimit_)
      throw Runaway{};
    if (eachFrame_)
      eachFrame_();
    while (next_ < steps_.size() && now >= stepFrame_) {
      Step& s = steps_[next_];
      if (s.until) {
        if (!s.until()) {
          if (now - stepFrame_ >= s.frames) {
            ADD_FAILURE() << "a wait of step " << next_ << " did not end";
            throw Runaway{};
          }
          break;
        }
      } else if (s.check) {
        s.check();
      } else if (s.capture != nullptr) {
        capture_ = s.capture;
      } else {
        for (host::ScriptAction a : s.actions) {
          a.frame += now;
          pending_.push_back(a);
        }
        stepFrame_ = now + s.frames;
      }
      ++next_;
      if (stepFrame_ < now)
        stepFrame_ = now;
    }
    if (next_ == steps_.size() && now >= stepFrame_ && !escSent_) {
      escSent_ = true;
      pending_.push_back({now, host::ScriptAction::Kind::kPress, machine::PcKey::kEsc, {}});
      pending_.push_back({now + 1, host::ScriptAction::Kind::kRelease, machine::PcKey::kEsc, {}});
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->frame <= now) {
        if (it->kind == host::ScriptAction::Kind::kPress)
          machine.keyboard().Press(it->key);
        else
          machine.keyboard().Release(it->key);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }
  bool WantsFrame(uint64_t /*frameNumber*/) override { return capture_ != nullptr; }
  void PresentFrame(const machine::Frame& frame) override {
    if (capture_ == nullptr)
      return;
    *capture_ = frame;
    capture_ = nullptr;
  }

 protected:
  // Runs `loop` while the script plays; fails the test when it does not end within
  // `frameLimit` frames or ends with steps left. `what` names the loop in the messages.
  void RunScript(const std::function<void()>& loop, uint64_t frameLimit, const char* what) {
    frameLimit_ = frameLimit;
    running_ = true;
    try {
      loop();
    } catch (const Runaway&) {
      ADD_FAILURE() << what << " did not end within " << frameLimit << " frames";
    }
    running_ = false;
    EXPECT_EQ(next_, steps_.size()) << "steps left when " << what << " ended";
  }
  // Stops playing the script: the retraces after this see no steps and no keys.
  void StopScript() { running_ = false; }

 private:
  struct Runaway {};
  struct Step {
    std::vector<host::ScriptAction> actions;  // frames relative to the step's start
    uint64_t frames = 0;                      // how long the step takes (or may take)
    std::function<bool()> until;
    std::function<void()> check;
    machine::Frame* capture = nullptr;
  };

  static Step KeyStep(const std::string& command) {
    const host::ParsedScript parsed = host::ParseScript(command);
    EXPECT_EQ(parsed.error, "") << command;
    Step s;
    s.actions = host::ScheduleScript(parsed.commands);
    uint64_t last = 0;
    for (const host::ScriptAction& a : s.actions)
      last = std::max(last, a.frame);
    s.frames = last + 1;
    return s;
  }
  Session& AddKeys(const std::string& command) { return Add(KeyStep(command)); }
  Session& Add(Step step) {
    steps_.push_back(std::move(step));
    return static_cast<Session&>(*this);
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  uint64_t stepFrame_ = 0;
  uint64_t frame_ = 0;
  uint64_t frameLimit_ = 20000;
  bool escSent_ = false;
  bool running_ = false;
  std::vector<host::ScriptAction> pending_;
  machine::Frame* capture_ = nullptr;
  std::function<void()> eachFrame_;
};

}  // namespace zentil::testing
