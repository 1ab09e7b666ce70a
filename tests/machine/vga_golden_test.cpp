// Whole frames after BIOS mode sets, compared pixel for pixel with baselines in golden/. Run with
// ZENTIL_UPDATE_GOLDEN=1 to write new baselines; a mismatch leaves the frame and a diff image in
// the build directory's golden-diff/ folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/golden_frame.h"
#include "machine/vga/vga.h"
#include "vga_test_support.h"

namespace zentil::machine {
namespace {

using testing::VgaMachine;

void ExpectGolden(const Frame& frame, const std::string& name) {
  zentil::testing::ExpectGoldenFrame(frame, "tests/machine/golden", name);
}

class VgaGoldenTest : public VgaMachine {
 protected:
  void Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc.Int(0x10, r);
  }

  void PutText(int column, int row, const std::string& text, uint8_t attribute, int columns = 80) {
    for (size_t i = 0; i < text.size(); ++i) {
      PutCell(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attribute, columns);
    }
  }

  // A colour chart: every foreground on every background, steady on the left, blinking on the
  // right, with box-drawing lines between.
  void DrawChart() {
    PutText(2, 0, "VGA text: 16 foregrounds on 8 backgrounds, steady and blinking", 0x0F);
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        const auto attribute = static_cast<uint8_t>(bg << 4 | fg);
        PutCell(2 + fg * 2, 2 + bg, static_cast<uint8_t>('A' + fg), attribute);
        PutCell(3 + fg * 2, 2 + bg, 0xB1, attribute);
        PutCell(42 + fg * 2, 2 + bg, static_cast<uint8_t>('a' + fg), attribute | 0x80);
        PutCell(43 + fg * 2, 2 + bg, 0xDB, attribute | 0x80);
      }
    }
    for (int c = 0; c < 80; ++c)
      PutCell(c, 11, 0xCD, 0x1E);
    for (int code = 0; code < 256; ++code) {
      PutCell(code % 64 + 8, 13 + code / 64, static_cast<uint8_t>(code), 0x07);
    }
  }
};

TEST_F(VgaGoldenTest, TextBlinkOnAndOff) {
  Int10(0x0003);
  DrawChart();
  Int10(0x0200, 0x0000, 0, 0x1405);  // cursor to row 20, column 5
  const uint64_t n = vga.FrameNumber();
  RunToFrame(n + (32 - n % 32));
  ExpectGolden(Scan(), "text_blink_on");
  RunToFrame(vga.FrameNumber() + 16);
  ExpectGolden(Scan(), "text_blink_off");
}

TEST_F(VgaGoldenTest, TextScrolledByPresetRowScanAndPanning) {
  Int10(0x0003);
  Int10(0x0100, 0, 0x2000);  // cursor off
  // Rows of 82 cells, as the smooth scrollers lay them out.
  Crtc(0x13, 41);
  for (int row = 0; row < 30; ++row) {
    for (int column = 0; column < 82; ++column) {
      const auto code = static_cast<uint8_t>(column == 0 || column == 81 ? 0xBA : 'A' + row % 26);
      PutCell(column, row, code, static_cast<uint8_t>(((row + column) % 7 + 1) << 4 | 0x0F), 82);
    }
  }
  RunToFrame(vga.FrameNumber() + 1);
  Crtc(0x08, 5);
  pc.In8(0x3DA);
  pc.Out8(0x3C0, 0x33);
  pc.Out8(0x3C0, 3);
  ExpectGolden(Scan(), "text_scrolled");
}

TEST_F(VgaGoldenTest, Mode13Chart) {
  Int10(0x0013);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int colour = (y * 16 / 200) * 16 + x / 20;
      pc.Write8(0xA0000 + static_cast<uint32_t>(y * 320 + x), static_cast<uint8_t>(colour));
    }
  }
  for (int i = 0; i < 200; ++i)
    pc.Write8(0xA0000 + static_cast<uint32_t>(i * 320 + i), 15);
  ExpectGolden(Scan(), "mode13");
}

TEST_F(VgaGoldenTest, Mode12Stripes) {
  Int10(0x0012);
  // Stripes 40 pixels (five bytes) wide in the sixteen colours, written plane by plane.
  for (int plane = 0; plane < 4; ++plane) {
    Seq(0x02, static_cast<uint8_t>(1 << plane));
    for (uint32_t y = 0; y < 480; ++y) {
      for (uint32_t b = 0; b < 80; ++b) {
        const uint32_t colour = (b / 5 + y / 120) % 16;
        pc.Write8(0xA0000 + y * 80 + b, ((colour >> plane) & 1) ? 0xFF : 0x00);
      }
    }
  }
  Seq(0x02, 0x0F);
  // A one-pixel diagonal in white through set/reset and the bit mask.
  Gc(0x01, 0x0F);
  Gc(0x00, 0x0F);
  for (int i = 0; i < 480; ++i) {
    Gc(0x08, static_cast<uint8_t>(0x80 >> (i % 8)));
    const uint32_t a = 0xA0000 + static_cast<uint32_t>(i * 80 + i / 8);
    pc.Write8(a, pc.Read8(a));
  }
  ExpectGolden(Scan(), "mode12");
}

}  // namespace
}  // namespace zentil::machine
