// The four scrollers and the viewer's keys, run for real on a headless machine with keys pressed
// and held through the keyboard controller: what reaches text memory and the scroll registers,
// frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vga.h"
#include "viewer/scrollers.h"
#include "viewer/text_display.h"
#include "viewer/view_session.h"

namespace zentil {
namespace {

using machine::PcKey;
using testing::Cell;
using testing::PatternCell;
using testing::ViewSession;

constexpr uint32_t kWideRow = 164;
constexpr uint32_t kPlainRow = 160;

// What a retrace saw: the motion the frame before left, and what it put on the screen.
struct Sample {
  uint16_t frameCount = 0;
  int32_t scrollY = 0;
  int16_t scrollX = 0;
  int8_t velocityY = 0;
  int8_t velocityX = 0;
  uint8_t presetRowScan = 0;
  uint8_t panning = 0;
  Cell topLeft;
  uint16_t palette = 0;
  uint8_t scroller = 0;
};

// Records a sample at every retrace of the view into `trace`.
void Record(ViewSession& s, std::vector<Sample>& trace, uint32_t rowBytes = kWideRow) {
  s.EachFrame([&s, &trace, rowBytes] {
    trace.push_back({viewState.frameCount, viewState.scrollY, viewState.scrollX,
                     viewState.velocityY, viewState.velocityX, s.PresetRowScan(), s.Panning(),
                     ViewSession::ScreenCell(0, 0, rowBytes), s.view.palette, Settings.scroller});
  });
}

// The frames of a trace in which a predicate first holds, or -1.
template <typename Predicate>
int FirstWhere(const std::vector<Sample>& trace, Predicate holds) {
  for (size_t i = 0; i < trace.size(); ++i) {
    if (holds(trace[i]))
      return static_cast<int>(i);
  }
  return -1;
}

// Whether the screen shows the canvas from (row, column) on, over `rows` rows of 80 cells.
::testing::AssertionResult ShowsCanvasFrom(int32_t row, int32_t column, uint32_t rowBytes,
                                           int rows) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 80; ++c) {
      const Cell shown = ViewSession::ScreenCell(r, c, rowBytes);
      const Cell expected = PatternCell(row + r, column + c);
      if (shown != expected) {
        return ::testing::AssertionFailure()
               << "screen " << r << "," << c << " holds " << int{shown.character} << "/"
               << int{shown.attribute} << ", not canvas " << row + r << "," << column + c;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// --- Smooth Manual and Bouncy Manual ---------------------------------------------------------

TEST(SmoothScroller, AShortDocumentIn43Or50RowsStaysAtItsFirstRow) {
  for (const uint16_t textMode : std::vector<uint16_t>{2, 3}) {
    SCOPED_TRACE("text mode " + std::to_string(textMode));
    ViewSession s;
    s.view.textMode = textMode;
    s.Fill(80, 3);  // padded to 25 rows
    std::vector<Sample> trace;
    Record(s, trace);
    s.Hold("Down", 40).Hold("PgDn", 20).Keys("End").Wait(4).Check([&] {
      EXPECT_EQ(viewState.lastTopRow, 0);
      EXPECT_EQ(s.TextRows(), textMode == 2 ? 43 : 50);
      EXPECT_TRUE(ShowsCanvasFrom(0, 0, kWideRow, 3));
      // Below the document the rows read as zero bytes.
      EXPECT_EQ(ViewSession::ScreenCell(3, 0, kWideRow), (Cell{0, 0}));
      EXPECT_EQ(ViewSession::ScreenCell(textMode == 2 ? 42 : 49, 79, kWideRow), (Cell{0, 0}));
    });
    s.Run();
    for (const Sample& t : trace) {
      EXPECT_EQ(t.scrollY, 0);
      EXPECT_EQ(t.presetRowScan, 0);
    }
  }
}

TEST(SmoothScroller, ACanvasOfAtMost80CellsNeverPans) {
  for (const uint16_t width : std::vector<uint16_t>{40, 80}) {
    SCOPED_TRACE("width " + std::to_string(width));
    ViewSession s;
    s.Fill(width, 60);
    // A panning value of its own, which the scroller must never overwrite.
    s.AfterPrepare([] {
      WaitVerticalRetrace();
      SetHorizontalPanning(5);
    });
    std::vector<Sample> trace;
    Record(s, trace);
    s.Wait(6).Hold("Right", 50).Hold("Left", 50).HoldBoth(PcKey::kRight, PcKey::kDown, 30);
    s.Run();
    ASSERT_GT(trace.size(), 130u);
    for (const Sample& t : trace) {
      if (t.frameCount == 0)
        continue;  // before the scroller started
      EXPECT_EQ(t.scrollX, 0);
      EXPECT_EQ(t.panning, 5);
    }
    EXPECT_GT(trace.back().scrollY, 0);  // the picture did move down
  }
}

TEST(SmoothScroller, FastRightOn160CellsReaches640AndShowsTheLast80Columns) {
  ViewSession s;
  s.Fill(160, 30);
  std::vector<Sample> trace;
  Record(s, trace);
  s.Wait(6)
      .Hold("Right", 150)
      .Check([&] {
        EXPECT_EQ(viewState.scrollX, 640);
        EXPECT_EQ(s.Panning(), 0);
        EXPECT_TRUE(ShowsCanvasFrom(0, 80, kWideRow, 25));
      })
      .Wait(40);
  s.Run();

  const int start = FirstWhere(trace, [](const Sample& t) { return t.velocityX != 0; });
  const int arrival = FirstWhere(trace, [](const Sample& t) { return t.scrollX == 640; });
  ASSERT_GE(start, 0);
  ASSERT_GT(arrival, start);
  // 2 more every second frame, up to 16.
  for (int i = start; i < arrival; ++i) {
    const int8_t expected = static_cast<int8_t>(std::min(16, 2 * ((i - start) / 2 + 1)));
    EXPECT_EQ(trace[static_cast<size_t>(i)].velocityX, expected) << "frame " << i - start;
  }
  for (size_t i = static_cast<size_t>(start) + 1; i < trace.size(); ++i) {
    const Sample& before = trace[i - 1];
    const Sample& now = trace[i];
    EXPECT_LE(now.scrollX, 640);
    // Each frame draws and pans from the position the frame before left.
    if (now.frameCount == before.frameCount + 1) {
      EXPECT_EQ(now.panning, before.scrollX % 8) << i;
      EXPECT_EQ(now.topLeft, PatternCell(0, before.scrollX / 8)) << i;
    }
  }
}

TEST(SmoothScroller, SmoothManualStopsAtTheRightEdgeAndBouncyManualTurnsBack) {
  for (const uint8_t scroller : std::vector<uint8_t>{0, 1}) {
    SCOPED_TRACE("scroller " + std::to_string(scroller));
    ViewSession s;
    Settings.scroller = scroller;
    s.Fill(160, 30);
    std::vector<Sample> trace;
    Record(s, trace);
    s.Wait(6).Hold("Right", 80);
    s.Run();
    // The first frame that met the edge: the position stays at the bound, the speed changes.
    const int arrival =
        FirstWhere(trace, [](const Sample& t) { return t.scrollX == 640 && t.velocityX != 16; });
    ASSERT_GT(arrival, 0);
    EXPECT_EQ(trace[static_cast<size_t>(arrival) - 1].velocityX, 16);
    EXPECT_EQ(trace[static_cast<size_t>(arrival)].velocityX, scroller == 0 ? 0 : -8);
    if (scroller == 1) {
      EXPECT_EQ(trace[static_cast<size_t>(arrival) + 1].scrollX, 632);
    }
  }
}

TEST(BouncyScroller, TheBottomAt28ScanLinesAFrameSendsTheViewBackAt14) {
  ViewSession s;
  Settings.scroller = 1;
  s.view.textMode = 0;  // EGA25: 14 lines a cell, Down up to 28 a frame
  s.Fill(80, 125);      // the bottom at 100 x 14 scan lines
  std::vector<Sample> trace;
  Record(s, trace);
  s.Wait(6).Hold("Down", 120);
  s.Run();
  const int bounce =
      FirstWhere(trace, [](const Sample& t) { return t.scrollY == 1400 && t.velocityY != 28; });
  ASSERT_GT(bounce, 0);
  EXPECT_EQ(trace[static_cast<size_t>(bounce) - 1].velocityY, 28);
  EXPECT_EQ(trace[static_cast<size_t>(bounce)].velocityY, -14);
  EXPECT_EQ(trace[static_cast<size_t>(bounce) + 1].scrollY, 1400 - 14);
}

TEST(BouncyScroller, ABounceAt3ScanLinesAFrameStopsDead) {
  ViewSession s;
  Settings.scroller = 1;
  Settings.viewerFlag = 1;  // slow: Down adds 1 every second frame
  s.view.textMode = 3;      // VGA50: 8 lines a cell
  s.Fill(80, 51);           // one row below the screen: the bottom at 8 scan lines
  std::vector<Sample> trace;
  Record(s, trace);
  s.Wait(6).Hold("Down", 10).Wait(20);
  s.Run();
  const int bounce = FirstWhere(trace, [](const Sample& t) { return t.scrollY == 8; });
  ASSERT_GT(bounce, 0);
  EXPECT_EQ(trace[static_cast<size_t>(bounce) - 1].velocityY, 3);
  EXPECT_EQ(trace[static_cast<size_t>(bounce)].velocityY, 0);
  for (size_t i = static_cast<size_t>(bounce); i < trace.size(); ++i)
    EXPECT_EQ(trace[i].scrollY, 8) << i;
}

TEST(SmoothScroller, VerticalSpeedsFollowTheKeyAndTheSpeedLetters) {
  struct Case {
    const char* key;
    const char* letter;  // typed before the key
    uint16_t textMode;
    int8_t topSpeed;
  };
  const std::vector<Case> cases = {
      {"Down", "F", 1, 32}, {"Down", "s", 1, 16}, {"PgDn", "f", 1, 48},
      {"PgDn", "S", 0, 28}, {"PgDn", "F", 3, 24}, {"Down", "S", 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " after " + c.letter + ", text mode " +
                 std::to_string(c.textMode));
    ViewSession s;
    s.view.textMode = c.textMode;
    s.Fill(80, 2000);
    std::vector<Sample> trace;
    Record(s, trace);
    s.Wait(6).Type(c.letter).Hold(c.key, 60);
    s.Run();
    int8_t top = 0;
    for (const Sample& t : trace)
      top = std::max(top, t.velocityY);
    // PgDn's flag lives in the key table, which each typematic repeat clears for a moment (the
    // key's E0h prefix comes first); a frame that looks then lets the speed decay by 1, and the
    // next step may then overshoot the limit by up to one step less one.
    const int overshoot = std::string_view(c.key) == "PgDn" ? (Settings.viewerFlag ? 1 : 2) : 0;
    EXPECT_GE(top, c.topSpeed);
    EXPECT_LE(top, c.topSpeed + overshoot);
    EXPECT_EQ(Settings.viewerFlag, (c.letter[0] == 's' || c.letter[0] == 'S') ? 1 : 0);
  }
}

TEST(SmoothScroller, UpAndPgUpMoveBackAndHomeAndEndJump) {
  ViewSession s;
  s.view.textMode = 1;
  s.Fill(80, 200);  // last top row 175
  s.Wait(6)
      .Keys("End")
      .Wait(3)
      .Check([&] {
        EXPECT_EQ(viewState.scrollY, 175 * 16);
        EXPECT_EQ(viewState.velocityY, 0);
        EXPECT_TRUE(ShowsCanvasFrom(175, 0, kWideRow, 25));
      })
      .Hold("PgUp", 30)
      .Check([&] { EXPECT_LT(viewState.scrollY, 175 * 16 - 100); })
      .Hold("Up", 10)
      .Keys("Home")
      .Wait(3)
      .Check([&] {
        EXPECT_EQ(viewState.scrollY, 0);
        EXPECT_EQ(viewState.velocityY, 0);
        EXPECT_TRUE(ShowsCanvasFrom(0, 0, kWideRow, 25));
      });
  s.Run();
}

TEST(SmoothScroller, TheBottomRowFillsInWhileThePresetRowScanShiftsThePicture) {
  ViewSession s;
  s.view.textMode = 1;
  s.Fill(80, 100);
  // A retrace shows what the frame before drew, from the position the frame before that left.
  int32_t drawnFrom = 0;
  int32_t lastY = 0;
  s.EachFrame([&] {
    drawnFrom = lastY;
    lastY = viewState.scrollY;
  });
  s.Hold("Down", 30).Until([&] { return drawnFrom % 16 != 0 && drawnFrom > 40; }).Check([&] {
    EXPECT_EQ(s.PresetRowScan(), drawnFrom % 16);
    // 26 rows: the one below the screen shows as the picture moves up.
    EXPECT_TRUE(ShowsCanvasFrom(drawnFrom / 16, 0, kWideRow, 26));
  });
  s.Run();
}

TEST(SmoothScroller, ABinFileUnderModemulateScrollsAsSmoothManual) {
  ViewSession s;
  Settings.scroller = 4;
  s.view.isBinary = 1;
  s.Fill(160, 30);
  std::vector<Sample> trace;
  Record(s, trace);
  s.Check([&] { EXPECT_EQ(s.RowOffset(), 0x29); }).Wait(6).Hold("Right", 80);
  s.Run();
  const int arrival =
      FirstWhere(trace, [](const Sample& t) { return t.scrollX == 640 && t.velocityX != 16; });
  ASSERT_GT(arrival, 0);
  EXPECT_EQ(trace[static_cast<size_t>(arrival)].velocityX, 0);  // stops, no bounce
  EXPECT_EQ(Settings.scroller, 4);
}

// --- Smooth Auto -----------------------------------------------------------------------------

TEST(SmoothAutoScroller, RunsRoundTheEllipseAndIgnoresTheMotionKeys) {
  ViewSession s;
  Settings.scroller = 3;
  s.view.textMode = 1;
  s.Fill(160, 125);
  std::vector<Sample> trace;
  Record(s, trace);
  s.Hold("Right", 60).Keys("End").Hold("PgDn", 60).Type("s").Wait(320);
  s.Run();
  EXPECT_EQ(Settings.viewerFlag, 0);
  size_t shown = 0;
  bool wrapped = false;
  for (size_t i = 1; i < trace.size(); ++i) {
    const Sample& t = trace[i];
    if (t.scroller != 3 || trace[i - 1].frameCount == t.frameCount)
      continue;
    const ScrollPosition expected = SmoothAutoPosition(t.frameCount, 160, 16, 100);
    EXPECT_EQ(t.scrollY, expected.scrollY) << "angle " << t.frameCount;
    EXPECT_EQ(t.scrollX, expected.scrollX) << "angle " << t.frameCount;
    // A frame computes its position before the retrace and shows it after, so a retrace sees
    // the registers and rows of the position before.
    const Sample& before = trace[i - 1];
    if (before.scroller == 3 && before.frameCount != 0 && t.frameCount != 1) {
      EXPECT_EQ(t.presetRowScan, before.scrollY % 16);
      EXPECT_EQ(t.panning, before.scrollX % 8);
      EXPECT_EQ(t.topLeft, PatternCell(before.scrollY / 16, before.scrollX / 8));
    }
    EXPECT_LE(t.frameCount, 359);
    wrapped = wrapped || (t.frameCount == 0 && trace[i - 1].frameCount == 359);
    ++shown;
  }
  EXPECT_GT(shown, 400u);
  EXPECT_TRUE(wrapped);
}

// --- Text Manual -----------------------------------------------------------------------------

TEST(TextManualScroller, LettersActAsTheKeysWithTheirCodes) {
  ViewSession s;
  Settings.scroller = 2;
  s.view.textMode = 1;
  s.Fill(160, 100);  // last top row 75, last first column 80
  const auto at = [&](int32_t row, int32_t column) {
    return [&s, row, column] {
      EXPECT_EQ(s.RowOffset(), 0x28);
      EXPECT_EQ(viewState.scrollY, row);
      EXPECT_EQ(viewState.scrollX, column);
      EXPECT_TRUE(ShowsCanvasFrom(row, column, kPlainRow, 25));
    };
  };
  s.Wait(6)
      .Check(at(0, 0))
      .Type("PPP")
      .Wait(2)
      .Check(at(3, 0))
      .Type("H")
      .Wait(2)
      .Check(at(2, 0))
      .Keys("Down", 2)
      .Keys("Up")
      .Wait(2)
      .Check(at(3, 0))
      .Type("MM")
      .Keys("Right")
      .Type("K")
      .Wait(2)
      .Check(at(3, 2))
      .Type("Q")
      .Wait(2)
      .Check(at(28, 2))
      .Keys("PgUp")
      .Type("I")
      .Wait(2)
      .Check(at(0, 2))  // clamped at the top
      .Type("O")
      .Wait(2)
      .Check(at(75, 2))
      .Keys("PgDn")
      .Wait(2)
      .Check(at(75, 2))
      .Type("G")
      .Wait(2)
      .Check(at(0, 2))
      .Keys("End")
      .Keys("Right", 90)
      .Wait(2)
      .Check(at(75, 80))
      .Keys("Home")
      .Type("hpmq")  // lower case: nothing
      .Wait(2)
      .Check(at(0, 80))
      .Type("S")  // the code of Del: the next text mode
      .Wait(10)
      .Check([&] {
        ASSERT_EQ(s.passes.size(), 2u);
        EXPECT_EQ(s.passes[1].view.textMode, 2);
        EXPECT_EQ(s.TextRows(), 43);
        EXPECT_EQ(viewState.scrollY, 0);  // a new pass starts from the top
        EXPECT_EQ(viewState.scrollX, 0);
      })
      .Keys("Del")
      .Wait(10)
      .Check([&] {
        ASSERT_EQ(s.passes.size(), 3u);
        EXPECT_EQ(s.passes[2].view.textMode, 3);
        EXPECT_EQ(s.TextRows(), 50);
        EXPECT_TRUE(ShowsCanvasFrom(0, 0, kPlainRow, 50));
      });
  s.Run();
  EXPECT_EQ(Settings.textMode, 3);
}

TEST(TextManualScroller, RedrawsOnlyAfterAKeystroke) {
  ViewSession s;
  Settings.scroller = 2;
  s.Fill(80, 100);
  s.Wait(5)
      .Check([&] { PokeText(0, 0); })
      .Wait(30)
      .Check([&] {
        EXPECT_EQ(PeekText(0), 0);  // nothing drawn while no key comes
        EXPECT_EQ(viewState.scrollY, 0);
      })
      .Type("P")
      .Wait(2)
      .Check([&] { EXPECT_EQ(ViewSession::ScreenCell(0, 0, kPlainRow), PatternCell(1, 0)); });
  s.Run();
}

// --- The shared keys ---------------------------------------------------------------------------

TEST(ViewerKeys, HoldingSlashTogglesTheTextPaletteAtTheTypematicRate) {
  for (const uint8_t scroller : std::vector<uint8_t>{0, 3}) {
    SCOPED_TRACE("scroller " + std::to_string(scroller));
    ViewSession s;
    Settings.scroller = scroller;
    s.Fill(80, 60);
    std::vector<Sample> trace;
    Record(s, trace);
    s.Wait(5).Hold("/", 140);
    s.Run();
    std::vector<int> toggles;
    for (size_t i = 1; i < trace.size(); ++i) {
      if (trace[i].palette != trace[i - 1].palette) {
        toggles.push_back(static_cast<int>(i));
        EXPECT_EQ(trace[i].palette, trace[i - 1].palette == 2 ? 0 : 2);
      }
    }
    // 140 frames are two seconds: the stroke, half a second's delay, then 10.9 repeats a second.
    ASSERT_GE(toggles.size(), 10u);
    EXPECT_LE(toggles.size(), 20u);
    EXPECT_GE(toggles[1] - toggles[0], 33);
    for (size_t i = 2; i < toggles.size(); ++i) {
      EXPECT_GE(toggles[i] - toggles[i - 1], 5) << i;
      EXPECT_LE(toggles[i] - toggles[i - 1], 8) << i;
    }
  }
}

TEST(ViewerKeys, TheTextPaletteDrawsLightGreyOnBlackAndKeepsTheCharacters) {
  for (const uint8_t scroller : std::vector<uint8_t>{0, 2, 3}) {
    SCOPED_TRACE("scroller " + std::to_string(scroller));
    ViewSession s;
    Settings.scroller = scroller;
    s.view.palette = 2;
    s.Fill(80, 30);
    const uint32_t rowBytes = scroller == 2 ? kPlainRow : kWideRow;
    s.Wait(6).Check([&] {
      for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
          ASSERT_EQ(ViewSession::ScreenCell(r, c, rowBytes),
                    (Cell{PatternCell(r, c).character, 0x07}));
        }
      }
    });
    if (scroller != 3)  // Smooth Auto moves on meanwhile
      s.Type("/").Wait(3).Check([&] { EXPECT_TRUE(ShowsCanvasFrom(0, 0, rowBytes, 25)); });
    s.Run();
  }
}

TEST(ViewerKeys, GreyThenAnsiRestoresEveryColourRegister) {
  for (const uint8_t scroller : std::vector<uint8_t>{0, 2}) {
    SCOPED_TRACE("scroller " + std::to_string(scroller));
    ViewSession s;
    Settings.scroller = scroller;
    s.Fill(80, 30);
    DacTable before{};
    // Register 0 gets a colour of its own, so that its grey differs from its colour.
    s.AfterPrepare([&] {
      WriteDacEntry(0, 10, 20, 33);
      ReadDacTable(before);
    });
    const auto allGrey = [&] {
      for (int i = 0; i < 256; ++i) {
        const machine::DacColour c = s.Dac(i);
        ASSERT_TRUE(c.red == c.green && c.green == c.blue) << "register " << i;
      }
      EXPECT_EQ(s.Dac(0), (machine::DacColour{21, 21, 21}));
    };
    const auto asBefore = [&] {
      for (int i = 0; i < 256; ++i) {
        const size_t at = static_cast<size_t>(i) * 3;
        ASSERT_EQ(s.Dac(i), (machine::DacColour{before[at], before[at + 1], before[at + 2]}))
            << "register " << i;
      }
    };
    s.Wait(6)
        .Check(asBefore)
        .Type("*")
        .Wait(3)
        .Check(allGrey)
        .Type("*")
        .Wait(3)
        .Check(asBefore)
        .Keys("F6")  // Grey
        .Wait(3)
        .Check(allGrey)
        .Keys("F6")  // Text: the registers stay grey
        .Wait(3)
        .Check(allGrey)
        .Check([&] { EXPECT_EQ(s.view.palette, 2); })
        .Keys("F6")  // ANSi
        .Wait(3)
        .Check(asBefore)
        .Type("*/")  // Grey, then Text
        .Wait(3)
        .Check(allGrey)
        .Type("/")  // ANSi
        .Wait(3)
        .Check(asBefore);
    s.Run();
    EXPECT_EQ(Settings.paletteMode, 0);
  }
}

TEST(ViewerKeys, AViewThatStartsGreyRestoresThePaletteOfItsMode) {
  ViewSession s;
  s.view.palette = 1;
  s.Fill(80, 30);
  DacTable modePalette{};
  s.AfterPrepare([&] { ReadDacTable(modePalette); });
  s.Wait(6)
      .Check([&] {
        EXPECT_EQ(s.Dac(1), (machine::DacColour{14, 14, 14}));
        EXPECT_EQ(s.Dac(63), (machine::DacColour{63, 63, 63}));
      })
      .Type("*")
      .Wait(3)
      .Check([&] {
        for (int i = 0; i < 256; ++i) {
          const size_t at = static_cast<size_t>(i) * 3;
          ASSERT_EQ(s.Dac(i),
                    (machine::DacColour{modePalette[at], modePalette[at + 1], modePalette[at + 2]}))
              << "register " << i;
        }
      });
  s.Run();
}

TEST(ViewerKeys, InsFourTimesComesBackToTheFirstScroller) {
  for (const char* key : {"Ins", "0"}) {
    SCOPED_TRACE(key);
    ViewSession s;
    s.Fill(160, 60);
    std::vector<Sample> trace;
    Record(s, trace);
    for (int i = 0; i < 4; ++i)
      s.Wait(10).Keys(key);
    s.Wait(10);
    s.Run();
    ASSERT_EQ(s.passes.size(), 5u);
    for (size_t i = 0; i < s.passes.size(); ++i)
      EXPECT_EQ(s.passes[i].scroller, i % 4) << "pass " << i;
    EXPECT_EQ(Settings.scroller, 0);
    for (const Sample& t : trace)
      EXPECT_LE(t.scroller, 3);
  }
}

TEST(ViewerKeys, DisplayKindAndTextModeKeysRestartWithTheNewValue) {
  struct Case {
    const char* key;
    uint16_t displayKind;
    uint16_t textMode;
  };
  const std::vector<Case> cases = {{"F2", 1, 1}, {"+", 1, 1},   {"-", 2, 1},
                                   {"F3", 0, 2}, {"Del", 0, 2}, {".", 0, 2}};
  for (const uint8_t scroller : std::vector<uint8_t>{0, 2, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + ", scroller " + std::to_string(scroller));
      ViewSession s;
      Settings.scroller = scroller;
      s.view.textMode = 1;
      s.Fill(80, 60);
      s.Wait(6).Keys(c.key).Wait(12);
      s.Run();
      ASSERT_EQ(s.passes.size(), 2u);
      EXPECT_EQ(s.passes[1].view.displayKind, c.displayKind);
      EXPECT_EQ(s.passes[1].view.textMode, c.textMode);
      EXPECT_EQ(Settings.videoMode, static_cast<int8_t>(c.displayKind));
      EXPECT_EQ(Settings.textMode, c.textMode);
    }
  }
}

TEST(ViewerKeys, AHeldDisplayKindKeyChangesTheKindOnce) {
  // The key stays down past the restart, so its flag would still be set when the next pass
  // starts; the keyboard repeats only after half a second.
  for (const char* key : {"F2", "KP+", "-"}) {
    SCOPED_TRACE(key);
    ViewSession s;
    s.Fill(80, 60);
    s.Wait(6).Hold(key, 20).Wait(10);
    s.Run();
    EXPECT_EQ(s.passes.size(), 2u);
  }
}

TEST(ViewerKeys, ATapOfARestartKeyActsOnce) {
  // A tap of a tenth of a second outlasts a restart.
  for (const char* key : {"Ins", "0", "F3", "Del", "."}) {
    SCOPED_TRACE(key);
    ViewSession s;
    s.Fill(80, 60);
    s.Wait(6).Hold(key, 7).Wait(10);
    s.Run();
    EXPECT_EQ(s.passes.size(), 2u);
  }
}

}  // namespace
}  // namespace zentil
