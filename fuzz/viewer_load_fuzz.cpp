// Feeds arbitrary bytes to the viewer's loading loop as the contents of a file on the emulated
// PC's drive C:, through the ANSI interpreter or as BIN pairs, into each of the three canvas
// layouts, and checks that a pass always ends with a closed file, a cursor and row count in range
// and nothing written past the canvas block.
//
// Each input is loaded twice: into a block that every input before it has written, as a view's
// block serves each of its restarts, and into a fresh one. The rows to be shown must come out
// the same in both, since every byte the loading does not write must read as zero. A text file
// is loaded once more with carriage returns in front of it, which change nothing it shows but
// move its bytes to other places in the reader's blocks: the loading loop's runs straight from
// the buffer must give what the byte-by-byte way gives where a sequence or a run crosses a
// block.
// The first input byte steers the harness: bits 0-1 the display kind (and so the layout), bits
// 2-3 the text mode, bit 4 BIN pairs, bits 5-7 the width. The rest is the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "platform/dos_files.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/ansi.h"
#include "viewer/renderer.h"
#include "viewer/view_file.h"
#include "viewer/view_record.h"

namespace {

using namespace zentil;

constexpr uint16_t kBlockKb = 192;

struct FuzzMachine : fuzzing::FuzzDrive {
  uint16_t handle = 0;
  uint64_t dirtyEnd = 0;  // what the inputs so far wrote into `handle`

  FuzzMachine() : FuzzDrive(2 * kBlockKb) {
    XmsInit();
    XmsAllocate(kBlockKb, handle);
    // The colour registers of mode 13h, as the display prepares them for the pixel layout; the
    // renderer reads its copy of them afresh for every pass.
    SetVideoMode(0x13);
  }
};

FuzzMachine& Fixture() {
  static FuzzMachine fixture;
  return fixture;
}

using fuzzing::Check;

constexpr std::array<uint16_t, 8> kWidths{5, 7, 40, 80, 81, 160, 319, 320};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMachine& fixture = Fixture();
  if (size == 0)
    return 0;
  const uint8_t steer = data[0];
  {
    std::ofstream out(fixture.folder / "FUZZ.ANS", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }

  ViewParameters view;
  view.displayKind = static_cast<uint16_t>((steer & 3) % 3);
  view.textMode = static_cast<uint16_t>((steer >> 2) & 3);
  view.palette = static_cast<uint16_t>(steer % 3);
  view.isBinary = (steer >> 4) & 1;
  ViewRecord& v = View;
  const int32_t column = savedColumn;
  const int32_t row = savedRow;
  const auto pass = [&](uint16_t handle, uint64_t dirtyEnd, const char* name = "FUZZ.ANS") {
    savedColumn = column;
    savedRow = row;
    v.canvas.handle = handle;
    v.canvas.sizeKB = kBlockKb;
    v.canvas.width = kWidths[steer >> 5];
    v.blockBytes = uint64_t{kBlockKb} * 1024;
    v.dirtyEnd = dirtyEnd;
    Check(StartPass(name, view));
    for (int i = 16; i < 256; ++i)
      WriteDacEntry(static_cast<uint8_t>(i), 0, 0, 0);
    ReadRegisterCopy();
    LoadDocument();
  };
  const auto shown = [&](uint16_t handle) {
    const uint64_t bytes = std::min<uint64_t>(
        uint64_t(uint32_t(v.canvas.rowCount)) * v.canvas.rowStride, v.blockBytes);
    std::vector<uint8_t> canvas(bytes + (bytes & 1));
    for (uint64_t at = 0; at < canvas.size(); at += 0x8000) {
      const auto count = static_cast<uint16_t>(std::min<uint64_t>(0x8000, canvas.size() - at));
      XmsRead(static_cast<uint32_t>(at), handle, count, canvas.data() + at);
    }
    return canvas;
  };

  uint16_t fresh = 0;
  XmsAllocate(kBlockKb, fresh);
  Check(xmsError == 0);
  pass(fresh, 0);
  const std::vector<uint8_t> expected = shown(fresh);
  const CursorState cursor = v.cursor;
  XmsFree(fresh);
  // (The first byte of a file is interpreted even when it is the last; from the second byte on,
  // the last one is pending. The prefix keeps that so only for files of two bytes and more.)
  if (view.isBinary == 0 && size >= 3) {
    {
      std::ofstream out(fixture.folder / "SHIFTED.ANS", std::ios::binary | std::ios::trunc);
      out << std::string(1 + (size + steer) % 17 + (steer & 1) * 1990, '\r');
      out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    uint16_t shifted = 0;
    XmsAllocate(kBlockKb, shifted);
    Check(xmsError == 0);
    pass(shifted, 0, "SHIFTED.ANS");
    Check(shown(shifted) == expected);
    Check(v.cursor.column == cursor.column && v.cursor.row == cursor.row);
    XmsFree(shifted);
  }
  pass(fixture.handle, fixture.dirtyEnd);
  fixture.dirtyEnd = v.dirtyEnd;
  Check(shown(fixture.handle) == expected);

  const Canvas& c = v.canvas;
  Check(c.layout == LayoutForDisplayKind(view.displayKind));
  Check(v.cursor.column >= 0 && v.cursor.row >= 0);
  Check(v.cursor.foreground < 16 && v.cursor.background < 16);
  Check(c.rowCount >= MinimumRowCount(c.layout));
  const auto capacity = static_cast<int32_t>(v.blockBytes / c.rowStride);
  Check(c.rowCount <= std::max(capacity, MinimumRowCount(c.layout)));
  Check(c.usedRows <= c.rowCount);
  Check(v.dirtyEnd <= v.blockBytes);
  Check(Settings.nextPaletteIndex >= 16 && Settings.nextPaletteIndex <= 254);
  Check(v.reader.open == 0);

  // The reader closed its file.
  fuzzing::CheckAllFilesClosed("FUZZ.ANS");
  return 0;
}
