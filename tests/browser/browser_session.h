// The browser loop, run for real on a headless machine over a temporary folder, with a script of
// key strokes and checks laid out frame by frame.
//
// The session is the machine's host: at the start of every retrace it presses and releases the
// scripted keys through the keyboard controller and runs the checks that are due. A check at a
// retrace sees the state after the pass that the previous retrace started, so a key stroke's
// effect is visible to the check that follows it. After the last step the session presses Esc,
// which ends `RunBrowser`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/display.h"
#include "browser/file_list.h"
#include "host/headless/script.h"
#include "machine/config.h"
#include "machine/host.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "platform/drives.h"
#include "platform/fonts.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/video_memory.h"
#include "shell/browser_loop.h"
#include "shell/globals.h"
#include "shell/settings.h"
#include "shell/temp_machine.h"

namespace zentil::testing {

// A file's bytes followed by a SAUCE record with `title` and `author` (padded with spaces).
inline std::vector<uint8_t> WithSauce(std::vector<uint8_t> body, std::string_view title,
                                      std::string_view author) {
  body.push_back(0x1A);
  std::vector<uint8_t> record(128, 0);
  auto put = [&](size_t at, size_t width, std::string_view text) {
    for (size_t i = 0; i < width; ++i)
      record[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
  };
  put(0, 7, "SAUCE00");
  put(7, 35, title);
  put(42, 20, author);
  put(62, 20, "");
  put(82, 8, "19960101");
  record[94] = 1;  // Character
  record[95] = 1;  // ANSi
  record[96] = 80;
  body.insert(body.end(), record.begin(), record.end());
  return body;
}

inline std::vector<uint8_t> Bytes(size_t count, uint8_t value = 'x') {
  return std::vector<uint8_t>(count, value);
}

// The characters of `count` cells of text memory from (row, column), as stored.
inline std::string TextAt(int row, int column, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += static_cast<char>(PeekText(static_cast<uint32_t>((row * 80 + column + i) * 2)));
  return s;
}

inline uint8_t AttributeAt(int row, int column) {
  return PeekText(static_cast<uint32_t>((row * 80 + column) * 2 + 1));
}

// The stored name of an entry with its NUL padding cut off.
inline std::string NameOf(const FileEntry& e) {
  return EntryPath(e).Str();
}

inline std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (int i = 0; i < FileList.count; ++i)
    names.push_back(NameOf(FileList.entries[i]));
  return names;
}

struct DacEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const DacEntry&, const DacEntry&) = default;
};

class BrowserSession : public machine::Host {
 public:
  // A machine whose drive C: is `folder`, starting in `startIn` below it; `configure` may add
  // drives. The program's shared state starts as at program start: the settings at their
  // defaults, an empty list, the current directory read from DOS, the browser font loaded.
  explicit BrowserSession(const TempFolder& folder, const std::string& startIn = "",
                          const std::function<void(machine::MachineConfig&)>& configure = {}) {
    config_.useMountTable = false;
    config_.rootPath = folder.path().string();
    config_.startDirectory = (folder.path() / startIn).string();
    if (configure)
      configure(config_);
    pc_ = std::make_unique<machine::Machine>(config_, *this);
    AttachMachine(pc_.get());
    Settings = SettingsRecord{};
    FileList = FileListRecord{};
    currentDirectory = GetCurrentDirectory();
    LoadUserFont(BrowserFont.data());
  }
  ~BrowserSession() override { AttachMachine(nullptr); }
  BrowserSession(const BrowserSession&) = delete;
  BrowserSession& operator=(const BrowserSession&) = delete;

  machine::Machine& pc() { return *pc_; }

  // --- Steps -----------------------------------------------------------------------------------

  // Key strokes by script name ("Down", "PgDn", "F9", "H" for a capital H), a stroke every two
  // frames.
  BrowserSession& Keys(std::string_view names, int times = 1) {
    std::string command = "key";
    for (int i = 0; i < times; ++i) {
      command += ' ';
      command += names;
    }
    return AddKeys(command);
  }
  // Characters as typed, a stroke every two frames.
  BrowserSession& Type(std::string_view text) { return AddKeys("type " + std::string(text)); }
  // Every stroke of `names` within one frame, so that all of them wait in the BIOS buffer when
  // the next pass reads a key.
  BrowserSession& TypedAhead(std::string_view names) {
    Step s = KeyStep("key " + std::string(names));
    for (host::ScriptAction& a : s.actions)
      a.frame = 0;
    // The loop reads one key a pass: give it a pass for every key but the first.
    s.frames = 1 + s.actions.size() / 2;
    steps_.push_back(std::move(s));
    return *this;
  }
  // A pass draws the list before it reads a key and scans, so the screen shows what a step did
  // only after one more pass.
  BrowserSession& Redrawn() { return Wait(1); }
  BrowserSession& Wait(uint64_t frames) {
    Step s;
    s.frames = frames;
    steps_.push_back(std::move(s));
    return *this;
  }
  // Waits until `done` holds, at most `limit` frames.
  BrowserSession& Until(std::function<bool()> done, uint64_t limit = 2000) {
    Step s;
    s.until = std::move(done);
    s.frames = limit;
    steps_.push_back(std::move(s));
    return *this;
  }
  // Waits until the scan has read every SAUCE record.
  BrowserSession& UntilScanned() {
    return Until([] { return Settings.browserState == 0 && FileList.count > 0; });
  }
  BrowserSession& Check(std::function<void()> check) {
    Step s;
    s.check = std::move(check);
    steps_.push_back(std::move(s));
    return *this;
  }
  // The frame of this retrace, as the monitor shows it.
  BrowserSession& Capture(machine::Frame* out) {
    Step s;
    s.capture = out;
    steps_.push_back(std::move(s));
    return *this;
  }

  // Runs `RunBrowser` through every step, then Esc. Fails the test when the loop does not end.
  void Run(uint64_t frameLimit = 20000) {
    frameLimit_ = frameLimit;
    running_ = true;
    try {
      RunBrowser();
    } catch (const Runaway&) {
      ADD_FAILURE() << "the browser loop did not end within " << frameLimit << " frames";
    }
    running_ = false;
    EXPECT_EQ(next_, steps_.size()) << "steps left when the browser loop ended";
  }

  uint64_t frames() const { return frame_; }

  // --- The host --------------------------------------------------------------------------------

  void OnRetrace(machine::Machine& machine, uint64_t /*frameNumber*/) override {
    if (!running_)
      return;
    const uint64_t now = frame_++;
    if (now >= frameLimit_)
      throw Runaway{};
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
    if (next_ == steps_.size() && now >= stepFrame_ && !quitSent_) {
      quitSent_ = true;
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
    *capture_ = frame;
    capture_ = nullptr;
  }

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
  BrowserSession& AddKeys(const std::string& command) {
    steps_.push_back(KeyStep(command));
    return *this;
  }

  machine::MachineConfig config_;
  std::unique_ptr<machine::Machine> pc_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  uint64_t stepFrame_ = 0;
  uint64_t frame_ = 0;
  uint64_t frameLimit_ = 20000;
  bool quitSent_ = false;
  bool running_ = false;
  std::vector<host::ScriptAction> pending_;
  machine::Frame* capture_ = nullptr;
};

}  // namespace zentil::testing
