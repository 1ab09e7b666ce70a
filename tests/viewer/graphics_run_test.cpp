// The graphics display kinds run for real on a headless machine: pixel and block canvases in
// extended memory, the viewer's calling order, keys through the keyboard controller, and what
// reaches display memory, the colour registers and the view's state, frame by frame (MCGA) or
// pass by pass (VGA).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/bios/bda.h"
#include "platform/vga.h"
#include "viewer/scrollers.h"
#include "viewer/text_display.h"
#include "viewer/view_session.h"

namespace zentil {
namespace {

using testing::ViewSession;

constexpr uint16_t kMcga = 1;
constexpr uint16_t kVga = 2;

// Canvas bytes that tell their place and are never 0, so that a drawn pixel is never mistaken
// for the black the mode set left.
uint8_t McgaByte(int32_t row, int32_t column) {
  return static_cast<uint8_t>(16 + (row * 7 + column) % 240);
}
uint8_t BlockByte(int32_t row, int32_t column, int k) {
  return static_cast<uint8_t>(1 + (row * 5 + column * 3 + k) % 15);
}

// The pixel at (x, y) of mode 13h: address y × 320 + x, in plane (address mod 4).
uint8_t McgaPixel(const machine::Vga& vga, int x, int y) {
  const auto a = static_cast<uint32_t>(y * 320 + x);
  return vga.Plane(static_cast<int>(a & 3))[a & ~3u];
}

// The colour of pixel (x, y) of mode 12h: one bit of each plane.
uint8_t VgaPixel(const machine::Vga& vga, int x, int y) {
  const auto a = static_cast<uint32_t>(y * 80 + x / 8);
  const int bit = 7 - x % 8;
  uint8_t colour = 0;
  for (int p = 0; p < 4; ++p)
    colour = static_cast<uint8_t>(colour | ((vga.Plane(p)[a] >> bit) & 1) << p);
  return colour;
}

// Whether the MCGA screen shows `drawn` canvas rows from `top` on, centred, and black elsewhere.
::testing::AssertionResult McgaShows(const machine::Vga& vga, int32_t top, uint16_t width,
                                     int32_t drawn) {
  const int start = 160 - width / 2;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = y < drawn && x >= start && x < start + width;
      const uint8_t expected = inside ? McgaByte(top + y, x - start) : 0;
      if (McgaPixel(vga, x, y) != expected) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " is " << int{McgaPixel(vga, x, y)} << ", not "
               << int{expected} << " (top row " << top << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The same for the VGA screen: cell (top + i, j) as a 2 x 4 block at x = 320 - width + 2j, lines
// 4i to 4i + 3.
::testing::AssertionResult VgaShows(const machine::Vga& vga, int32_t top, uint16_t width,
                                    int32_t drawn) {
  const int start = 320 - width;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = y / 4 < drawn && x >= start && x < start + 2 * width;
      const uint8_t expected =
          inside ? BlockByte(top + y / 4, (x - start) / 2, (y % 4) * 2 + (x - start) % 2) : 0;
      if (VgaPixel(vga, x, y) != expected) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " is " << int{VgaPixel(vga, x, y)} << ", not "
               << int{expected} << " (top row " << top << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A session on a canvas of the kind's layout, `rows` rows of `width` columns of the patterns
// above.
void FillKind(ViewSession& s, uint16_t kind, uint16_t width, int32_t rows) {
  s.view.displayKind = kind;
  if (kind == kMcga) {
    s.FillGraphics(CanvasLayout::pixelLayout, width, rows,
                   [](int32_t r, int32_t c, int) { return McgaByte(r, c); });
  } else {
    s.FillGraphics(CanvasLayout::blockLayout, width, rows,
                   [](int32_t r, int32_t c, int k) { return BlockByte(r, c, k); });
  }
}

// Until the VGA loop has finished `passes` passes and is in the next one.
bool PassesDone(uint16_t passes) {
  return viewState.frameCount > passes;
}

// --- Preparation and placement ----------------------------------------------------------------

TEST(GraphicsDisplay, PreparesTheModeAndOnlyTheMcgaKindBlacksOutTheUpperRegisters) {
  for (const uint16_t kind : {kMcga, kVga}) {
    SCOPED_TRACE(kind == kMcga ? "MCGA" : "VGA");
    ViewSession s;
    Settings.iceColour = 1;  // bright backgrounds belong to the text kind alone
    Settings.scroller = 0;   // so does the widened line of the smooth scrollers
    FillKind(s, kind, 80, 300);
    bool prepared = false;
    s.AfterPrepare([&] {
      EXPECT_EQ(s.pc().Read8(machine::bda::kVideoMode), kind == kMcga ? 0x13 : 0x12);
      EXPECT_TRUE(s.CursorHidden());
      EXPECT_EQ(s.RowOffset(), 0x28);  // the text kind's widened line is not set up
      // Registers 0 to 15 stay as the mode set made them; above them, the MCGA kind's are black
      // for the renderer to fill, the VGA kind's as the mode left them.
      EXPECT_EQ(s.Dac(1), (machine::DacColour{0, 0, 42}));
      int lit = 0;
      for (int i = 16; i < 256; ++i)
        lit += s.Dac(i) == machine::DacColour{} ? 0 : 1;
      if (kind == kMcga) {
        EXPECT_EQ(lit, 0);
      } else {
        EXPECT_GT(lit, 0);
      }
      prepared = true;
    });
    s.Wait(3);
    s.Run();
    EXPECT_TRUE(prepared);
  }
}

TEST(GraphicsDisplay, CanvasesOf80And320CellsAreCentredInBothKinds) {
  for (const uint16_t kind : {kMcga, kVga}) {
    for (const uint16_t width : {uint16_t{80}, uint16_t{320}, uint16_t{5}, uint16_t{81}}) {
      SCOPED_TRACE(std::string(kind == kMcga ? "MCGA" : "VGA") + ", width " +
                   std::to_string(width));
      ViewSession s;
      FillKind(s, kind, width, 400);
      bool checked = false;
      s.Until([&] { return kind == kMcga ? viewState.frameCount > 3 : PassesDone(1); }).Check([&] {
        if (kind == kMcga) {
          EXPECT_TRUE(McgaShows(s.vga(), 0, width, 200));
        } else {
          EXPECT_TRUE(VgaShows(s.vga(), 0, width, 120));
        }
        checked = true;
      });
      s.Run();
      EXPECT_TRUE(checked);
    }
  }
  // The edge cases by name: 80 cells take pixels 120 to 199 (MCGA) and 240 to 399 (VGA).
  EXPECT_EQ(McgaRowStart(80), 120);
  EXPECT_EQ(VgaCellX(80, 79) + 1, 399);
}

TEST(GraphicsDisplay, AShortDocumentDrawsOnlyItsRowsAndEndAndHomeStayAtTheTop) {
  struct Case {
    uint16_t kind;
    uint8_t scroller;
    int32_t used;
  };
  const std::vector<Case> cases = {
      {kMcga, 0, 37}, {kMcga, 1, 37}, {kMcga, 2, 37},  {kMcga, 3, 37},
      {kVga, 0, 50},  {kVga, 2, 50},  {kMcga, 0, 200},  // exactly one screenful
      {kVga, 1, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind == kMcga ? "MCGA" : "VGA") + ", scroller " +
                 std::to_string(c.scroller) + ", " + std::to_string(c.used) + " rows");
    ViewSession s;
    Settings.scroller = c.scroller;
    // The canvas holds a screenful of rows, but the document filled only `used` of them: the
    // rows below must not reach the screen.
    FillKind(s, c.kind, 160, c.kind == kMcga ? 200 : 120);
    s.canvas.usedRows = static_cast<uint16_t>(c.used);
    const auto settled = [&] {
      // Text Manual counts no frames: it has drawn once it waits for a key.
      if (c.kind == kMcga)
        return c.scroller == 2 || viewState.frameCount > 3;
      return PassesDone(1);
    };
    const auto shows = [&] {
      EXPECT_EQ(viewState.scrollY, 0);
      EXPECT_EQ(viewState.lastTopRow, 0);
      EXPECT_EQ(viewState.drawnRows, c.used);
      if (c.kind == kMcga)
        EXPECT_TRUE(McgaShows(s.vga(), 0, 160, c.used));
      else
        EXPECT_TRUE(VgaShows(s.vga(), 0, 160, c.used));
    };
    s.Wait(8)
        .Until(settled)
        .Wait(c.kind == kMcga ? 2 : 60)
        .Check(shows)
        .Keys("End")
        .Wait(c.kind == kMcga ? 4 : 80);
    s.Check(shows).Keys("Home").Wait(c.kind == kMcga ? 4 : 80).Check(shows);
    s.Run(40000);
  }
}

// --- The MCGA kind ----------------------------------------------------------------------------

TEST(McgaDisplay, EndGoesToTheLastTopRowAtRestInBothManualScrollers) {
  for (const uint8_t scroller : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE("scroller " + std::to_string(scroller));
    ViewSession s;
    Settings.scroller = scroller;
    FillKind(s, kMcga, 320, 500);
    s.Wait(4)
        .Keys("End")
        .Wait(3)
        .Check([&] {
          EXPECT_EQ(viewState.lastTopRow, 300);
          EXPECT_EQ(viewState.scrollY, 300);
          EXPECT_EQ(viewState.velocityY, 0);
          EXPECT_TRUE(McgaShows(s.vga(), 300, 320, 200));
        })
        .Keys("Home")
        .Wait(3)
        .Check([&] {
          EXPECT_EQ(viewState.scrollY, 0);
          EXPECT_TRUE(McgaShows(s.vga(), 0, 320, 200));
        });
    s.Run();
  }
}

TEST(McgaDisplay, HeldDownAcceleratesToFiveRowsAFrameOnTheKeyTableAndStopsAtTheBottom) {
  ViewSession s;
  Settings.scroller = 0;
  FillKind(s, kMcga, 80, 400);
  std::vector<int8_t> velocities;
  s.EachFrame([&] { velocities.push_back(viewState.velocityY); });
  s.Wait(3).Hold("Down", 200).Wait(4).Check([&] {
    EXPECT_EQ(viewState.scrollY, 200);
    EXPECT_EQ(viewState.velocityY, 0);  // Smooth Manual stops at the edge
    EXPECT_TRUE(McgaShows(s.vga(), 200, 80, 200));
  });
  s.Run();
  const int8_t fastest = *std::max_element(velocities.begin(), velocities.end());
  EXPECT_EQ(fastest, 5);
}

TEST(McgaDisplay, TextManualAtTheTopKeepsThePictureWhereItIs) {
  ViewSession s;
  Settings.scroller = 2;
  FillKind(s, kMcga, 160, 700);
  s.Wait(3)
      .Keys("Up")
      .Wait(3)
      .Check([&] {
        EXPECT_EQ(viewState.scrollY, 0);
        EXPECT_TRUE(McgaShows(s.vga(), 0, 160, 200));
      })
      .Keys("Down")
      .Wait(3)
      .Check([&] { EXPECT_TRUE(McgaShows(s.vga(), 1, 160, 200)); })
      .Keys("PgDn")
      .Wait(3)
      .Check([&] { EXPECT_EQ(viewState.scrollY, 201); })
      .Keys("Right")
      .Wait(3)
      .Check([&] {
        EXPECT_EQ(viewState.scrollY, 201);
        EXPECT_TRUE(McgaShows(s.vga(), 201, 160, 200));
      })
      .Keys("End")
      .Wait(3)
      .Check([&] { EXPECT_TRUE(McgaShows(s.vga(), 500, 160, 200)); })
      .Keys("PgDn")
      .Wait(3)
      .Check([&] { EXPECT_EQ(viewState.scrollY, 500); });
  s.Run();
}

TEST(McgaDisplay, SmoothAutoSweepsDownAndUpIn60Frames) {
  ViewSession s;
  Settings.scroller = 3;
  FillKind(s, kMcga, 320, 300);
  // The row each frame draws: the retrace comes while the loop waits, after the clamp.
  std::vector<int32_t> drawn;
  std::vector<bool> screenAgrees;
  s.EachFrame([&] {
    if (viewState.frameCount == 0)
      return;
    // What the frame before drew stands on the screen now.
    if (!drawn.empty())
      screenAgrees.push_back(McgaPixel(s.vga(), 0, 0) == McgaByte(drawn.back(), 0) &&
                             McgaPixel(s.vga(), 319, 199) == McgaByte(drawn.back() + 199, 319));
    drawn.push_back(viewState.scrollY);
  });
  s.Until([] { return viewState.frameCount >= 125; });
  s.Run();
  ASSERT_GE(drawn.size(), 124u);
  const std::vector<int32_t> start(drawn.begin(), drawn.begin() + 13);
  EXPECT_EQ(start, (std::vector<int32_t>{0, 0, 0, 1, 2, 4, 6, 9, 12, 16, 20, 25, 30}));
  int atBottom = 0;
  for (size_t i = 0; i < 60; ++i) {
    atBottom += drawn[i] == 100 ? 1 : 0;
    EXPECT_EQ(drawn[i + 60], drawn[i]) << "frame " << i + 1;
  }
  EXPECT_EQ(atBottom, 3);
  EXPECT_EQ(*std::max_element(drawn.begin(), drawn.end()), 100);
  for (size_t i = 0; i < screenAgrees.size(); ++i)
    EXPECT_TRUE(screenAgrees[i]) << "frame " << i + 2;
}

TEST(McgaDisplay, ACanvasOfOneScreenfulDoesNotSweep) {
  ViewSession s;
  Settings.scroller = 3;
  FillKind(s, kMcga, 80, 200);
  s.Wait(40).Check([&] {
    EXPECT_EQ(viewState.scrollY, 0);
    EXPECT_TRUE(McgaShows(s.vga(), 0, 80, 200));
  });
  s.Run();
}

// --- The VGA kind -----------------------------------------------------------------------------

TEST(VgaDisplay, OnePressOfDownMovesThePictureOneRowHoweverLongItIsHeld) {
  struct Case {
    const char* key;
    uint64_t heldFrames;
    int32_t rows;
  };
  // A pass takes about 26 frames: a tap inside one pass, a hold over several.
  const std::vector<Case> cases = {
      {"Down", 1, 1}, {"Down", 10, 1}, {"Down", 120, 1}, {"PgDn", 1, 3}, {"PgDn", 90, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " held " + std::to_string(c.heldFrames) + " frames");
    ViewSession s;
    Settings.scroller = 2;  // Text Manual: the VGA kind's one loop all the same
    FillKind(s, kVga, 80, 500);
    s.Until([] { return PassesDone(1); })
        .Hold(c.key, c.heldFrames)
        .Wait(200)  // some seven passes more
        .Check([&] {
          EXPECT_EQ(viewState.scrollY, c.rows);
          EXPECT_EQ(viewState.velocityY, 0);
          EXPECT_TRUE(VgaShows(s.vga(), c.rows, 80, 120));
        });
    s.Run(40000);
  }
}

TEST(VgaDisplay, EndAndHomeAndTheEdges) {
  for (const uint8_t scroller : {uint8_t{0}, uint8_t{1}, uint8_t{3}}) {
    SCOPED_TRACE("scroller " + std::to_string(scroller));
    ViewSession s;
    Settings.scroller = scroller;
    FillKind(s, kVga, 80, 300);
    uint16_t pass = 0;
    s.Until([] { return PassesDone(1); })
        .Keys("End")
        .Check([&] { pass = viewState.frameCount; })
        .Until([&] { return PassesDone(static_cast<uint16_t>(pass + 2)); })
        .Check([&] {
          EXPECT_EQ(viewState.scrollY, 180);
          EXPECT_EQ(viewState.velocityY, 0);
        })
        .Keys("PgDn")
        .Check([&] { pass = viewState.frameCount; })
        .Until([&] { return PassesDone(static_cast<uint16_t>(pass + 3)); })
        .Check([&] {
          EXPECT_EQ(viewState.scrollY, 180);
          EXPECT_TRUE(VgaShows(s.vga(), 180, 80, 120));
        })
        .Keys("Home")
        .Check([&] { pass = viewState.frameCount; })
        .Until([&] { return PassesDone(static_cast<uint16_t>(pass + 3)); })
        .Check([&] {
          EXPECT_EQ(viewState.scrollY, 0);
          EXPECT_TRUE(VgaShows(s.vga(), 0, 80, 120));
        })
        .Keys("Up")
        .Check([&] { pass = viewState.frameCount; })
        .Until([&] { return PassesDone(static_cast<uint16_t>(pass + 3)); })
        .Check([&] { EXPECT_EQ(viewState.scrollY, 0); });
    s.Run(40000);
  }
}

TEST(VgaDisplay, ABinFileUnderModemulateIsDrawnAsBlocksAndStopsAtTheEdges) {
  ViewSession s;
  Settings.scroller = 4;
  s.view.isBinary = 1;
  FillKind(s, kVga, 160, 200);
  s.Until([] { return PassesDone(1); })
      .Check([&] { EXPECT_TRUE(VgaShows(s.vga(), 0, 160, 120)); })
      .Keys("Up")
      .Until([] { return PassesDone(4); })
      .Check([&] {
        EXPECT_EQ(viewState.scrollY, 0);
        EXPECT_EQ(Settings.scroller, 4);
      });
  s.Run(40000);
  EXPECT_EQ(s.passes.size(), 1u);
}

// --- The palette keys -------------------------------------------------------------------------

TEST(GraphicsPalette, SlashStartsAnMcgaViewAgainButOnlyTogglesInTheVgaKind) {
  for (const uint16_t kind : {kMcga, kVga}) {
    SCOPED_TRACE(kind == kMcga ? "MCGA" : "VGA");
    ViewSession s;
    Settings.scroller = 0;
    FillKind(s, kind, 80, 400);
    machine::DacColour before{};
    s.Until([&] { return kind == kMcga ? viewState.frameCount > 3 : PassesDone(1); }).Check([&] {
      before = s.Dac(1);
    });
    if (kind == kMcga)
      s.Hold("Down", 20);  // moved from the top, so that the new pass shows its start
    s.Type("/")
        .Wait(8)
        .Until([&] { return kind == kMcga ? viewState.frameCount > 3 : PassesDone(3); })
        .Check([&] {
          EXPECT_EQ(s.view.palette, 2);
          EXPECT_EQ(viewState.scrollY, 0);
          EXPECT_EQ(s.Dac(1), before);  // Text changes no colour register
        })
        .Type("/")
        .Wait(kind == kMcga ? 8 : 80)
        .Check([&] { EXPECT_EQ(s.view.palette, 0); });
    s.Run(40000);
    ASSERT_EQ(s.passes.size(), kind == kMcga ? 3u : 1u);
    if (kind == kMcga) {
      EXPECT_EQ(s.passes[1].view.palette, 2);
      EXPECT_EQ(s.passes[2].view.palette, 0);
    }
  }
}

TEST(GraphicsPalette, F6IntoTextStartsBothKindsAgainAndGreyWorksOnTheRegisters) {
  for (const uint16_t kind : {kMcga, kVga}) {
    SCOPED_TRACE(kind == kMcga ? "MCGA" : "VGA");
    ViewSession s;
    Settings.scroller = 0;
    FillKind(s, kind, 80, 400);
    const auto settled = [&] { return kind == kMcga ? viewState.frameCount > 3 : PassesDone(1); };
    s.Until(settled)
        .Keys("F6")  // Grey: the registers in place, no new pass
        .Wait(kind == kMcga ? 4 : 60)
        .Check([&] {
          EXPECT_EQ(s.view.palette, 1);
          EXPECT_EQ(s.Dac(1), (machine::DacColour{14, 14, 14}));
        })
        .Keys("F6")  // Text: a new pass in both kinds
        .Wait(kind == kMcga ? 4 : 60)
        .Until(settled)
        .Check([&] { EXPECT_EQ(s.view.palette, 2); })
        .Keys("F6")  // ANSi again: the MCGA kind's Text is in its canvas, so it starts again
        .Wait(kind == kMcga ? 4 : 60)
        .Until(settled)
        .Check([&] {
          EXPECT_EQ(s.view.palette, 0);
          EXPECT_EQ(s.Dac(1), (machine::DacColour{0, 0, 42}));
        });
    s.Run(40000);
    ASSERT_EQ(s.passes.size(), kind == kMcga ? 3u : 2u);
    EXPECT_EQ(s.passes[1].view.palette, 2);
  }
}

TEST(GraphicsPalette, StarLeavesAnMcgaTextViewWithANewPass) {
  ViewSession s;
  Settings.scroller = 2;  // Text Manual reads its keys by code
  s.view.palette = 2;
  FillKind(s, kMcga, 80, 400);
  s.Wait(3).Type("*").Wait(4).Check([&] {
    EXPECT_EQ(s.view.palette, 1);
    EXPECT_EQ(s.Dac(1), (machine::DacColour{14, 14, 14}));
  });
  s.Type("*").Wait(4).Check([&] { EXPECT_EQ(s.view.palette, 0); });
  s.Run();
  ASSERT_EQ(s.passes.size(), 2u);
  EXPECT_EQ(s.passes[1].view.palette, 1);
}

// --- Switching kinds ----------------------------------------------------------------------------

TEST(GraphicsDisplay, F2AndMinusStepThroughTheKindsWithANewPassEach) {
  ViewSession s;
  Settings.scroller = 0;
  s.Fill(80, 60);
  // The canvas follows each pass's kind, as the loader would lay it out.
  s.AfterPrepare([&] {
    XmsFree(s.canvas.handle);
    if (s.view.displayKind == 0)
      s.Fill(80, 60);
    else
      FillKind(s, s.view.displayKind, 80, 300);
  });
  std::vector<uint8_t> modes;
  const auto record = [&] { modes.push_back(s.pc().Read8(machine::bda::kVideoMode)); };
  s.Wait(6).Check(record).Keys("F2").Wait(8).Check(record).Keys("+").Wait(8);
  s.Until([] { return PassesDone(1); }).Check(record).Type("-");
  s.Wait(40).Check(record).Type("-").Wait(8).Check(record).Type("-").Wait(8);
  s.Until([] { return PassesDone(1); }).Check(record);
  s.Run(40000);
  EXPECT_EQ(modes, (std::vector<uint8_t>{0x03, 0x13, 0x12, 0x13, 0x03, 0x12}));
  EXPECT_EQ(s.passes.size(), 6u);
}

}  // namespace
}  // namespace zentil
