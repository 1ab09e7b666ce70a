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
#include "shell/scripted_session.h"
#include "shell/temp_machine.h"
#include "state/globals.h"
#include "state/settings.h"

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

// Puts the browser's cursor on the entry `name`.
inline void PointAt(const std::string& name) {
  for (int i = 0; i < FileList.count; ++i) {
    if (NameOf(FileList.entries[i]) == name) {
      FileList.cursor = i;
      return;
    }
  }
  ADD_FAILURE() << name << " is not listed";
}

inline std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (int i = 0; i < FileList.count; ++i)
    names.push_back(NameOf(FileList.entries[i]));
  return names;
}

// Three files that DOS lists as B.ANS, A.ANS, C.ANS, with SAUCE titles "Bee", "Ay" and "Cee":
// the list in each sort order.
struct OutOfOrderFiles {
  std::vector<std::string> sorted{"A.ANS", "B.ANS", "C.ANS", "C:           "};
  std::vector<std::string> unsorted{"B.ANS", "A.ANS", "C.ANS", "C:           "};
  explicit OutOfOrderFiles(const TempFolder& folder) {
    folder.Write("c.ans", WithSauce(Bytes(10), "Cee", "x"));
    folder.Write("B.ANS", WithSauce(Bytes(10), "Bee", "x"));
    folder.Write("a.ans", WithSauce(Bytes(10), "Ay", "x"));
  }
};

struct DacEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const DacEntry&, const DacEntry&) = default;
};

class BrowserSession : public ScriptedSession<BrowserSession> {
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

  // A pass draws the list before it reads a key and scans, so the screen shows what a step did
  // only after one more pass.
  BrowserSession& Redrawn() { return Wait(1); }
  // Waits until the scan has read every SAUCE record.
  BrowserSession& UntilScanned() {
    return Until([] { return Settings.browserState == 0 && FileList.count > 0; });
  }

  // Runs `RunBrowser` through every step, then Esc. Fails the test when the loop does not end.
  void Run(uint64_t frameLimit = 20000) {
    RunScript([] { RunBrowser(); }, frameLimit, "the browser loop");
  }

 private:
  machine::MachineConfig config_;
  std::unique_ptr<machine::Machine> pc_;
};

}  // namespace zentil::testing
