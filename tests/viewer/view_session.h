// The text display run for real on a headless machine: a canvas filled cell by cell in
// extended memory, then the viewer's calling order (PrepareDisplay, ShowCanvas, again after each
// restart, EndView after a leave) with a script of keys and checks laid out frame by frame.
//
// The session is the machine's host: at the start of every retrace it presses and releases the
// scripted keys through the keyboard controller and runs the checks that are due. A check at a
// retrace sees the state the frame before it left. After the last step the session presses Esc,
// which ends the view.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/png.h"
#include "host/headless/script.h"
#include "machine/bios/bda.h"
#include "machine/host.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/video_memory.h"
#include "platform/xms.h"
#include "shell/settings.h"
#include "shell/temp_machine.h"
#include "viewer/canvas.h"
#include "viewer/text_display.h"
#include "viewer/view_state.h"

namespace zentil::testing {

struct Cell {
  uint8_t character = 0;
  uint8_t attribute = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using CellPattern = std::function<Cell(int32_t row, int32_t column)>;

// A cell that tells its place: the character counts the column, the attribute the row, and
// neither is ever 0, so a cell of the canvas is never mistaken for an empty one.
inline Cell PatternCell(int32_t row, int32_t column) {
  return {static_cast<uint8_t>(0x21 + column % 0xDE), static_cast<uint8_t>(0x11 + row % 0x6E)};
}

// What one pass of the view started with.
struct Pass {
  uint8_t scroller = 0;
  ViewParameters view;
};

class ViewSession : public machine::Host {
 public:
  explicit ViewSession(uint32_t xmsKb = 65535) : machine_(folder_, *this, xmsKb) {
    Settings = SettingsRecord{};
    viewState = ViewState{};
    XmsInit();
    InstallKeyboardHook();
    InstallArrowHook();
  }
  ~ViewSession() override {
    RemoveArrowHook();
    RemoveKeyboardHook();
  }
  ViewSession(const ViewSession&) = delete;
  ViewSession& operator=(const ViewSession&) = delete;

  machine::Machine& pc() { return machine_.pc(); }

  // The canvas as the loader leaves it in the text layout: `rows` rows of `width` cells, padded
  // to at least 25 rows, in the largest free block.
  void Fill(uint16_t width, int32_t rows, const CellPattern& cellAt = PatternCell) {
    canvas = Canvas{};
    canvas.width = width;
    canvas.layout = CanvasLayout::textLayout;
    canvas.rowStride = 2u * width;
    canvas.sizeKB = XmsLargestFreeKb();
    XmsAllocate(canvas.sizeKB, canvas.handle);
    ASSERT_EQ(xmsError, 0);
    std::vector<uint8_t> row(canvas.rowStride);
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < width; ++c) {
        const Cell cell = cellAt(r, c);
        row[static_cast<size_t>(c) * 2] = cell.character;
        row[static_cast<size_t>(c) * 2 + 1] = cell.attribute;
      }
      XmsWrite(static_cast<uint32_t>(r) * canvas.rowStride, canvas.handle,
               static_cast<uint16_t>(canvas.rowStride), row.data());
    }
    canvas.usedRows = static_cast<uint16_t>(rows);
    canvas.rowCount = std::max<int32_t>(rows, 25);
  }

  Canvas canvas;
  ViewParameters view;

  // --- Steps -----------------------------------------------------------------------------------

  // Key strokes by script name ("Right", "PgDn", "F6", "H" for a capital H), a stroke every two
  // frames.
  ViewSession& Keys(std::string_view names, int times = 1) {
    std::string command = "key";
    for (int i = 0; i < times; ++i) {
      command += ' ';
      command += names;
    }
    return AddKeys(command);
  }
  // Characters as typed, a stroke every two frames.
  ViewSession& Type(std::string_view text) { return AddKeys("type " + std::string(text)); }
  // A key held down for `frames` frames; the keyboard repeats it meanwhile.
  ViewSession& Hold(std::string_view name, uint64_t frames) {
    return AddKeys("hold " + std::string(name) + " " + std::to_string(frames));
  }
  // Two keys down together for `frames` frames.
  ViewSession& HoldBoth(machine::PcKey first, machine::PcKey second, uint64_t frames) {
    Step s;
    s.actions = {{0, host::ScriptAction::Kind::kPress, first, {}},
                 {0, host::ScriptAction::Kind::kPress, second, {}},
                 {frames, host::ScriptAction::Kind::kRelease, second, {}},
                 {frames, host::ScriptAction::Kind::kRelease, first, {}}};
    s.frames = frames + 1;
    steps_.push_back(std::move(s));
    return *this;
  }
  ViewSession& Wait(uint64_t frames) {
    Step s;
    s.frames = frames;
    steps_.push_back(std::move(s));
    return *this;
  }
  // Waits until `done` holds, at most `limit` frames.
  ViewSession& Until(std::function<bool()> done, uint64_t limit = 2000) {
    Step s;
    s.until = std::move(done);
    s.frames = limit;
    steps_.push_back(std::move(s));
    return *this;
  }
  ViewSession& Check(std::function<void()> check) {
    Step s;
    s.check = std::move(check);
    steps_.push_back(std::move(s));
    return *this;
  }
  // The frame of this retrace, as the monitor shows it.
  ViewSession& Capture(machine::Frame* out) {
    Step s;
    s.capture = out;
    steps_.push_back(std::move(s));
    return *this;
  }

  // Runs at every retrace of the view, before the steps.
  void EachFrame(std::function<void()> watch) { eachFrame_ = std::move(watch); }
  // Runs after each PrepareDisplay, before ShowCanvas: where the loader would interpret the file.
  void AfterPrepare(std::function<void()> hook) { afterPrepare_ = std::move(hook); }

  // The viewer's calling order until a leave. Fails the test when the view does not end.
  void Run(uint64_t frameLimit = 20000) {
    frameLimit_ = frameLimit;
    running_ = true;
    try {
      for (;;) {
        passes.push_back({Settings.scroller, view});
        PrepareDisplay(view.displayKind, view.textMode, Settings.scroller, Settings.iceColour,
                       canvas.iceFlag);
        if (afterPrepare_)
          afterPrepare_();
        if (ShowCanvas(canvas, view) == ViewOutcome::kLeave)
          break;
      }
      running_ = false;
      EndView(canvas, view);
    } catch (const Runaway&) {
      ADD_FAILURE() << "the view did not end within " << frameLimit << " frames";
    }
    running_ = false;
    EXPECT_EQ(next_, steps_.size()) << "steps left when the view ended";
  }

  std::vector<Pass> passes;
  uint64_t frames() const { return frame_; }

  // --- What the checks look at -----------------------------------------------------------------

  const machine::Vga& vga() { return pc().vga(); }
  uint8_t PresetRowScan() { return vga().crtc().presetRowScan.presetRowScan(); }
  uint8_t Panning() { return vga().attribute().horizontalPixelPanning.raw; }
  uint8_t RowOffset() { return vga().crtc().offset.raw; }
  int TextRows() { return pc().Read8(machine::bda::kRowsMinusOne) + 1; }
  int CharHeight() { return pc().Read16(machine::bda::kCharHeight); }
  uint32_t ScanLines() { return vga().crtc().VerticalDisplayLines(); }
  bool CursorHidden() { return vga().crtc().cursorStart.cursorDisabled(); }
  bool Blinking() { return vga().attribute().modeControl.blinkEnable(); }
  machine::DacColour Dac(int index) { return vga().dac().entries[static_cast<size_t>(index)]; }

  // The cell at screen (row, column) with `rowBytes` bytes a screen row.
  static Cell ScreenCell(int row, int column, uint32_t rowBytes) {
    const uint32_t at = static_cast<uint32_t>(row) * rowBytes + static_cast<uint32_t>(column) * 2;
    return {PeekText(at), PeekText(at + 1)};
  }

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
    if (next_ == steps_.size() && now >= stepFrame_ && !leaveSent_) {
      leaveSent_ = true;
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

 private:
  struct Runaway {};
  struct Step {
    std::vector<host::ScriptAction> actions;  // frames relative to the step's start
    uint64_t frames = 0;                      // how long the step takes (or may take)
    std::function<bool()> until;
    std::function<void()> check;
    machine::Frame* capture = nullptr;
  };

  ViewSession& AddKeys(const std::string& command) {
    const host::ParsedScript parsed = host::ParseScript(command);
    EXPECT_EQ(parsed.error, "") << command;
    Step s;
    s.actions = host::ScheduleScript(parsed.commands);
    uint64_t last = 0;
    for (const host::ScriptAction& a : s.actions)
      last = std::max(last, a.frame);
    s.frames = last + 1;
    steps_.push_back(std::move(s));
    return *this;
  }

  TempFolder folder_;
  TempMachine machine_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  uint64_t stepFrame_ = 0;
  uint64_t frame_ = 0;
  uint64_t frameLimit_ = 20000;
  bool leaveSent_ = false;
  bool running_ = false;
  std::vector<host::ScriptAction> pending_;
  machine::Frame* capture_ = nullptr;
  std::function<void()> eachFrame_;
  std::function<void()> afterPrepare_;
};

// Compares `frame` pixel for pixel with tests/viewer/golden/<name>.png. ZENTIL_UPDATE_GOLDEN=1
// writes the baseline instead; a mismatch leaves this run's frame in the build folder.
inline void ExpectGoldenFrame(const machine::Frame& frame, const std::string& name) {
  const std::string path = std::string(ZENTIL_SOURCE_DIR) + "/tests/viewer/golden/" + name + ".png";
  const char* update = std::getenv("ZENTIL_UPDATE_GOLDEN");
  std::string error;
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(host::WritePng(path, frame, &error)) << error;
    return;
  }
  machine::Frame expected;
  ASSERT_TRUE(host::ReadPng(path, &expected, &error))
      << error << " (ZENTIL_UPDATE_GOLDEN=1 writes the baseline)";
  ASSERT_EQ(expected.width, frame.width);
  ASSERT_EQ(expected.height, frame.height);
  long differing = 0;
  for (size_t i = 0; i < frame.rgba.size(); ++i)
    differing += (frame.rgba[i] & 0x00FFFFFF) != (expected.rgba[i] & 0x00FFFFFF);
  if (differing != 0) {
    const std::string actual = std::string(ZENTIL_BINARY_DIR) + "/" + name + "_actual.png";
    host::WritePng(actual, frame);
    ADD_FAILURE() << name << ": " << differing << " pixels differ; this run's frame is " << actual;
  }
}

}  // namespace zentil::testing
