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

#include "host/golden_frame.h"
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
#include "shell/scripted_session.h"
#include "shell/temp_machine.h"
#include "state/settings.h"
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

class ViewSession : public ScriptedSession<ViewSession> {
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

  // The canvas as the loader leaves it in the pixel layout (one byte a column) or the block
  // layout (eight a column): `rows` rows of `width` columns, byte k of column c in row r from
  // `byteAt(r, c, k)`, padded to one screenful of the kind (200 or 120 rows).
  using BytePattern = std::function<uint8_t(int32_t row, int32_t column, int k)>;
  void FillGraphics(CanvasLayout layout, uint16_t width, int32_t rows, const BytePattern& byteAt) {
    canvas = Canvas{};
    canvas.width = width;
    canvas.layout = layout;
    const int bytesPerColumn = layout == CanvasLayout::blockLayout ? 8 : 1;
    canvas.rowStride = static_cast<uint32_t>(bytesPerColumn) * width;
    canvas.sizeKB = XmsLargestFreeKb();
    XmsAllocate(canvas.sizeKB, canvas.handle);
    ASSERT_EQ(xmsError, 0);
    // Written as one run, in even moves: a pixel row of an odd width is an odd length.
    std::vector<uint8_t> bytes(static_cast<size_t>(canvas.rowStride) * rows + 2);
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < width; ++c) {
        for (int k = 0; k < bytesPerColumn; ++k) {
          bytes[(static_cast<size_t>(r) * width + c) * bytesPerColumn + k] = byteAt(r, c, k);
        }
      }
    }
    constexpr size_t kChunk = 0x8000;
    for (size_t at = 0; at + 1 < bytes.size(); at += kChunk) {
      const size_t count = std::min(kChunk, (bytes.size() - at) & ~size_t{1});
      XmsWrite(static_cast<uint32_t>(at), canvas.handle, static_cast<uint16_t>(count),
               bytes.data() + at);
    }
    canvas.usedRows = static_cast<uint16_t>(rows);
    canvas.rowCount = std::max<int32_t>(rows, layout == CanvasLayout::blockLayout ? 120 : 200);
  }

  Canvas canvas;
  ViewParameters view;

  // Runs after each PrepareDisplay, before ShowCanvas: where the loader would interpret the file.
  void AfterPrepare(std::function<void()> hook) { afterPrepare_ = std::move(hook); }

  // The viewer's calling order until a leave. Fails the test when the view does not end.
  void Run(uint64_t frameLimit = 20000) {
    RunScript(
        [&] {
          for (;;) {
            passes.push_back({Settings.scroller, view});
            PrepareDisplay(view.displayKind, view.textMode, Settings.scroller, Settings.iceColour,
                           canvas.iceFlag);
            if (afterPrepare_)
              afterPrepare_();
            if (ShowCanvas(canvas, view) == ViewOutcome::kLeave)
              break;
          }
          StopScript();
          EndView(canvas, view);
        },
        frameLimit, "the view");
  }

  std::vector<Pass> passes;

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

 private:
  TempFolder folder_;
  TempMachine machine_;
  std::function<void()> afterPrepare_;
};

// Compares `frame` pixel for pixel with tests/viewer/golden/<name>.png.
inline void ExpectGoldenFrame(const machine::Frame& frame, const std::string& name) {
  ExpectGoldenFrame(frame, "tests/viewer/golden", name);
}

}  // namespace zentil::testing
