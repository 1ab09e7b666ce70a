// The text display's preparation before a pass and the end of a view, on a headless machine: the
// states the BIOS chains reach, the font, bright backgrounds, the widened line, the hidden cursor,
// and what the end writes back and leaves on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/fonts/rom_fonts.h"
#include "platform/fonts.h"
#include "platform/vga.h"
#include "viewer/text_display.h"
#include "viewer/view_session.h"

namespace zentil {
namespace {

using testing::Cell;
using testing::PatternCell;
using testing::ViewSession;

// The first glyph the viewer's font draws differently from the ROM's 8 x 16 font.
int FirstViewerGlyph() {
  for (int c = 0; c < 256; ++c) {
    for (int line = 0; line < 16; ++line) {
      if (ViewerFont[static_cast<size_t>(c * 16 + line)] != machine::kRomFont8x16[c * 16 + line])
        return c;
    }
  }
  return -1;
}

// Whether character generator block 0 holds the viewer's glyph `c`.
bool HoldsViewerGlyph(ViewSession& s, int c) {
  const uint8_t* plane2 = s.vga().Plane(2);
  for (int line = 0; line < 16; ++line) {
    if (plane2[c * 32 + line] != ViewerFont[static_cast<size_t>(c * 16 + line)])
      return false;
  }
  return true;
}

TEST(PrepareDisplay, EachTextModeComesOutOfItsChainWhateverModeCameBefore) {
  struct Mode {
    uint16_t textMode;
    int rows;
    int cellHeight;
    uint32_t scanLines;
  };
  const std::vector<Mode> modes = {
      {0, 25, 14, 350}, {1, 25, 16, 400}, {2, 43, 8, 344}, {3, 50, 8, 400}};
  const int viewerGlyph = FirstViewerGlyph();
  ASSERT_GE(viewerGlyph, 0);
  ViewSession s;
  for (const Mode& before : modes) {
    for (const Mode& mode : modes) {
      for (const uint8_t scroller : std::vector<uint8_t>{0, 1, 2, 3, 4}) {
        const std::string where = "text mode " + std::to_string(mode.textMode) + " after " +
                                  std::to_string(before.textMode) + ", scroller " +
                                  std::to_string(scroller);
        PrepareDisplay(0, before.textMode, 2, 0, 0);
        PrepareDisplay(0, mode.textMode, scroller, 0, 0);
        EXPECT_EQ(s.pc().Read8(machine::bda::kVideoMode), 0x03) << where;
        EXPECT_EQ(s.TextRows(), mode.rows) << where;
        EXPECT_EQ(s.CharHeight(), mode.cellHeight) << where;
        EXPECT_EQ(s.vga().crtc().maximumScanLine.maximumScanLine() + 1, mode.cellHeight) << where;
        EXPECT_EQ(s.ScanLines(), mode.scanLines) << where;
        EXPECT_EQ(HoldsViewerGlyph(s, viewerGlyph), mode.textMode == 1) << where;
        // 82 cells a row for every scroller but Text Manual, MODEMulate's BIN files included.
        EXPECT_EQ(s.RowOffset(), scroller == 2 ? 0x28 : 0x29) << where;
        EXPECT_TRUE(s.CursorHidden()) << where;
        EXPECT_TRUE(s.Blinking()) << where;
        EXPECT_EQ(s.PresetRowScan(), 0) << where;
        EXPECT_EQ(s.Panning(), 0) << where;
      }
    }
  }
}

TEST(PrepareDisplay, TheSettingOrTheSauceFlagGivesBrightBackgrounds) {
  struct Case {
    uint8_t iceColour;
    uint8_t sauceIce;
    bool blinking;
  };
  ViewSession s;
  for (const Case& c :
       std::vector<Case>{{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}}) {
    for (uint16_t textMode = 0; textMode < 4; ++textMode) {
      PrepareDisplay(0, textMode, 0, c.iceColour, c.sauceIce);
      EXPECT_EQ(s.Blinking(), c.blinking) << "setting " << int{c.iceColour} << ", SAUCE "
                                          << int{c.sauceIce} << ", text mode " << textMode;
    }
  }
}

TEST(GreyPalette, EachRegisterTakesTheMeanOfItsComponents) {
  ViewSession s;
  SetVideoMode(0x03);
  WriteDacEntry(0, 10, 20, 31);
  WriteDacEntry(200, 63, 0, 1);
  WriteDacEntry(255, 63, 63, 63);
  DacTable before{};
  ReadDacTable(before);
  GreyPalette();
  for (int i = 0; i < 256; ++i) {
    const size_t at = static_cast<size_t>(i) * 3;
    const auto v = static_cast<uint8_t>((before[at] + before[at + 1] + before[at + 2]) / 3);
    EXPECT_EQ(s.Dac(i), (machine::DacColour{v, v, v})) << "register " << i;
  }
  EXPECT_EQ(s.Dac(0), (machine::DacColour{20, 20, 20}));
  EXPECT_EQ(s.Dac(200), (machine::DacColour{21, 21, 21}));
  EXPECT_EQ(s.Dac(1), (machine::DacColour{14, 14, 14}));  // the BIOS blue, 0, 0, 42
}

// --- The end of a view ------------------------------------------------------------------------

TEST(EndView, EscOrEnterInEveryScrollerLeavesTwentyFiveRowsAndWritesTheSettingsBack) {
  struct Case {
    uint8_t scroller;
    const char* key;
    uint16_t textMode;
    uint16_t displayKind = 0;
  };
  // The display kinds with the codes as Settings has them outside an ASC view.
  constexpr uint16_t kText = 0;
  constexpr uint16_t kMcga = 1;
  constexpr uint16_t kVga = 2;
  const std::vector<Case> cases = {
      {0, "Esc", 3, kText},   {1, "Enter", 2, kText}, {2, "Esc", 0, kText},
      {2, "Enter", 3, kText}, {3, "Esc", 2, kText},   {3, "Enter", 1, kText},
      {4, "Esc", 3, kText},   {0, "Esc", 1, kMcga},   {2, "Enter", 0, kMcga},
      {3, "Esc", 3, kMcga},   {4, "Enter", 2, kMcga}, {0, "Esc", 3, kVga},
      {2, "Enter", 2, kVga},  {4, "Esc", 0, kVga},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("scroller ") + std::to_string(c.scroller) + ", " + c.key +
                 ", display kind " + std::to_string(c.displayKind));
    ViewSession s;
    Settings.scroller = c.scroller;
    // An SVGA setting reaches the view as the VGA code; the view's own kind comes back.
    Settings.videoMode = static_cast<int8_t>(Settings.svgaCode);
    Settings.paletteMode = 0;
    Settings.textMode = 0;
    s.view.displayKind = c.displayKind;
    s.view.textMode = c.textMode;
    s.view.palette = 2;
    s.view.isBinary = c.scroller == 4;
    if (c.displayKind == kText) {
      s.Fill(160, 60);
    } else {
      s.FillGraphics(c.displayKind == kVga ? CanvasLayout::blockLayout : CanvasLayout::pixelLayout,
                     160, 300, [](int32_t row, int32_t column, int) {
                       return static_cast<uint8_t>(1 + (row + column) % 15);
                     });
    }
    const uint16_t pool = s.canvas.sizeKB;
    bool scrolled = false;
    s.Wait(10)
        .Check([&] {
          if (c.displayKind == kText) {
            EXPECT_EQ(s.TextRows(), c.textMode == 2 ? 43 : c.textMode == 3 ? 50 : 25);
          } else {
            EXPECT_EQ(s.pc().Read8(machine::bda::kVideoMode), c.displayKind == kVga ? 0x12 : 0x13);
          }
          scrolled = true;
        })
        .Keys(c.key);
    s.Run();
    EXPECT_TRUE(scrolled);
    ASSERT_EQ(s.passes.size(), 1u);

    EXPECT_EQ(Settings.videoMode, c.displayKind);  // an "SVGA" view comes back as "VGA"
    EXPECT_EQ(Settings.textMode, c.textMode);
    EXPECT_EQ(Settings.paletteMode, 2);
    EXPECT_EQ(Settings.scroller, c.scroller);

    EXPECT_EQ(s.pc().Read8(machine::bda::kVideoMode), 0x03);
    EXPECT_EQ(s.TextRows(), 25);
    EXPECT_EQ(s.CharHeight(), 16);
    EXPECT_EQ(s.ScanLines(), 400u);
    EXPECT_EQ(s.RowOffset(), 0x28);
    EXPECT_TRUE(s.CursorHidden());
    EXPECT_EQ(s.PresetRowScan(), 0);
    EXPECT_EQ(s.Panning(), 0);
    // The mode set cleared the screen: nothing of the canvas is left in text memory.
    for (int row = 0; row < 51; ++row) {
      for (int column = 0; column < 80; ++column) {
        ASSERT_EQ(ViewSession::ScreenCell(row, column, 160), (Cell{0x20, 0x07}))
            << row << "," << column;
      }
    }
    // The canvas block went back to the pool, and no key is left waiting.
    EXPECT_EQ(XmsLargestFreeKb(), pool);
    XmsFree(s.canvas.handle);
    EXPECT_NE(xmsError, 0);
    EXPECT_EQ(PeekKeyCode(), 0);
  }
}

}  // namespace
}  // namespace zentil
