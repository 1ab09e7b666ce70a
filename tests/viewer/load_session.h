// The loader run for real on a headless machine: a temporary folder for the document, an
// extended-memory block for the canvas, and the viewer's interpretation pass without its display.
// A test pushes bytes through the interpreter, or loads a whole document, then reads the canvas
// back from extended memory and looks at the cursor.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "shell/temp_machine.h"
#include "state/settings.h"
#include "viewer/ansi.h"
#include "viewer/reader.h"
#include "viewer/renderer.h"
#include "viewer/view_file.h"
#include "viewer/view_record.h"

namespace zentil::testing {

inline std::vector<uint8_t> BytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::vector<uint8_t> Repeated(std::string_view text, int times) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < times; ++i)
    bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// The display kinds with the codes as Settings has them outside an ASC view.
inline constexpr uint16_t kTextKind = 0;
inline constexpr uint16_t kMcgaKind = 1;  // the pixel layout
inline constexpr uint16_t kVgaKind = 2;   // the block layout

class LoadSession {
 public:
  explicit LoadSession(uint32_t xmsKb = 8192) : machine_(folder_, host_, xmsKb) {
    Settings = SettingsRecord{};
    View = ViewRecord{};
    savedColumn = 0;
    savedRow = 0;
    XmsInit();
  }

  const TempFolder& folder() const { return folder_; }

  // The canvas block and the view's parameters as ViewFile sets them up before its first pass.
  // `sizeKB` 0 takes the largest free block.
  void Open(uint16_t width, ViewParameters view = {}, uint16_t sizeKB = 0) {
    view_ = view;
    View.canvas = Canvas{};
    View.canvas.width = width;
    View.canvas.sizeKB = sizeKB != 0 ? sizeKB : XmsLargestFreeKb();
    XmsAllocate(View.canvas.sizeKB, View.canvas.handle);
    ASSERT_EQ(xmsError, 0);
    View.blockBytes = uint64_t{View.canvas.sizeKB} * 1024;
    View.dirtyEnd = 0;
    Start(BytesOf(""));
  }

  // A fresh pass over the file holding `bytes`, up to where the first byte would be interpreted:
  // the reader open, the block's start zeroed, the display's colour registers, the first line
  // erased.
  void Start(const std::vector<uint8_t>& bytes) {
    folder_.Write("DOC.ANS", bytes);
    ASSERT_TRUE(StartPass("DOC.ANS", view_));
    PrepareColours();
    EraseInDisplay();
  }

  // A whole pass over a document of `bytes`: StartPass, the colour registers, LoadDocument.
  // `afterOpen` runs once the reader holds the first block.
  void Load(const std::vector<uint8_t>& bytes, const std::function<void()>& afterOpen = {}) {
    folder_.Write("DOC.ANS", bytes);
    ASSERT_TRUE(StartPass("DOC.ANS", view_));
    if (afterOpen)
      afterOpen();
    PrepareColours();
    LoadDocument();
  }
  void Load(std::string_view text) { Load(BytesOf(text)); }

  // The next pass over the same block with changed parameters, as after a restart.
  void Restart(ViewParameters view, const std::vector<uint8_t>& bytes) {
    view_ = view;
    Load(bytes);
  }

  // Interprets `bytes` as the loading loop does between its ends: each byte through InterpretByte,
  // which takes the rest of an escape sequence itself. The cursor, colours and row buffer carry
  // on from the bytes pushed before.
  void Push(const std::vector<uint8_t>& bytes) {
    CloseReader(View.reader);
    folder_.Write("PUSH.ANS", bytes);
    ASSERT_TRUE(OpenReader(View.reader, "PUSH.ANS"));
    uint8_t b = 0;
    while (TakeByte(View.reader, b))
      InterpretByte(b);
    CloseReader(View.reader);
  }
  void Push(std::string_view text) { Push(BytesOf(text)); }

  const CursorState& cursor() const { return View.cursor; }
  const Canvas& canvas() const { return View.canvas; }

  // --- The canvas read back from extended memory -----------------------------------------------

  std::vector<uint8_t> CanvasBytes(uint64_t offset, uint32_t count) const {
    // Moves are of even lengths: read the even span around the bytes asked for.
    const uint64_t first = offset & ~uint64_t{1};
    const uint32_t length = static_cast<uint32_t>((offset + count + 1 - first) & ~uint64_t{1});
    std::vector<uint8_t> bytes(length, 0xEE);
    XmsRead(static_cast<uint32_t>(first), View.canvas.handle, static_cast<uint16_t>(length),
            bytes.data());
    EXPECT_EQ(xmsError, 0) << "reading the canvas at " << offset;
    return {bytes.begin() + static_cast<long>(offset - first),
            bytes.begin() + static_cast<long>(offset - first + count)};
  }
  std::vector<uint8_t> CanvasRow(int32_t row) const {
    return CanvasBytes(uint64_t(row) * View.canvas.rowStride, View.canvas.rowStride);
  }

  // Text layout: the characters of `count` cells from `column`, NUL shown as '.', and one
  // attribute.
  std::string TextAt(int32_t row, int32_t column, int32_t count) const {
    const std::vector<uint8_t> bytes =
        CanvasBytes((uint64_t(row) * View.canvas.width + column) * 2, uint32_t(count) * 2);
    std::string text;
    for (int32_t i = 0; i < count; ++i)
      text += bytes[i * 2] == 0 ? '.' : static_cast<char>(bytes[i * 2]);
    return text;
  }
  uint8_t AttributeAt(int32_t row, int32_t column) const {
    return CanvasBytes((uint64_t(row) * View.canvas.width + column) * 2 + 1, 1)[0];
  }
  // Block layout: the 8 bytes of a cell.
  std::vector<uint8_t> BlockAt(int32_t row, int32_t column) const {
    return CanvasBytes((uint64_t(row) * View.canvas.width + column) * 8, 8);
  }
  // Pixel layout: one pixel's register.
  uint8_t PixelAt(int32_t row, int32_t column) const {
    return CanvasBytes(uint64_t(row) * View.canvas.width + column, 1)[0];
  }

 private:
  // What the display preparation leaves in the colour registers: the mode's defaults, and for
  // the pixel layout's mode 13h registers 16 to 255 black.
  void PrepareColours() {
    switch (View.canvas.layout) {
      case CanvasLayout::textLayout:
        SetVideoMode(0x03);
        break;
      case CanvasLayout::blockLayout:
        SetVideoMode(0x12);
        break;
      case CanvasLayout::pixelLayout:
        SetVideoMode(0x13);
        for (int i = 16; i < 256; ++i)
          WriteDacEntry(static_cast<uint8_t>(i), 0, 0, 0);
        break;
    }
    ReadRegisterCopy();
  }

  TempFolder folder_;
  machine::Host host_;
  TempMachine machine_;
  ViewParameters view_;
};

}  // namespace zentil::testing
