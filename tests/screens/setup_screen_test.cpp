#include "screens/setup_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_session.h"
#include "machine/bios/bda.h"
#include "machine/vga/vga.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using testing::AttributeAt;
using testing::BrowserSession;
using testing::Bytes;
using testing::ListedNames;
using testing::PointAt;
using testing::TempFolder;
using testing::TextAt;
using testing::WithSauce;

// The options' rows, in the order the bar moves through them.
constexpr std::array<int, 9> kItemRows{6, 7, 9, 10, 12, 13, 14, 16, 17};

std::string PanelText(int row, int column, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += static_cast<char>(SetupPanel[(row * 40 + column + i) * 2]);
  return s;
}
uint8_t PanelAttribute(int row, int column) {
  return SetupPanel[(row * 40 + column) * 2 + 1];
}

TEST(SetupPanel, HoldsTheHeadingsLabelsAndDefaultValuesInTheirColours) {
  struct Line {
    int row;
    std::string_view label;  // from column 8; empty for a heading
    std::string_view value;  // between the brackets from column 20, or the heading's words
  };
  const Line lines[] = {
      {5, "", "screen setup"},
      {6, "Video Mode:", "Text"},
      {7, "Text Mode:", "EGA25"},
      {8, "", "file display protocols"},
      {9, "Palette:", "ANSi"},
      {10, "iCEColour:", "Off"},
      {11, "", "file reading options"},
      {12, "Scroller:", "Smooth Manual"},
      {13, "Dump Speed:", "28800bps"},
      {14, "Width:", "80"},
      {15, "", "browser setup"},
      {16, "File Sort:", "Alphabetical"},
      {17, "Mask:", "*.*"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.row);
    if (l.label.empty()) {
      const std::string heading = " \xFE " + std::string(l.value) + " \xFE";
      EXPECT_EQ(PanelText(l.row, 0, static_cast<int>(heading.size())), heading);
      EXPECT_EQ(PanelAttribute(l.row, 1), 0x08);
      EXPECT_EQ(PanelAttribute(l.row, 3) & 0x07, 0x03);  // cyan
      continue;
    }
    EXPECT_EQ(PanelText(l.row, 0, 8), std::string(8, ' '));
    EXPECT_EQ(PanelText(l.row, 8, static_cast<int>(l.label.size())), l.label);
    const std::string value = std::string(1, '[').append(l.value).append("]");
    EXPECT_EQ(PanelText(l.row, 20, static_cast<int>(value.size())), value);
    EXPECT_EQ(PanelAttribute(l.row, 8), 0x0F);
    EXPECT_EQ(PanelAttribute(l.row, 20), 0x08);
    EXPECT_EQ(PanelAttribute(l.row, 21), 0x0B);
    EXPECT_EQ(PanelAttribute(l.row, 20 + static_cast<int>(value.size()) - 1), 0x08);
    // The bar raises the background of cells 1 to 35 one step, so they must start black.
    for (int column = 1; column <= 35; ++column)
      EXPECT_EQ(PanelAttribute(l.row, column) & 0xF0, 0) << "column " << column;
  }
}

// --- End to end, from the browser ---------------------------------------------------------------

struct Screen {
  std::vector<uint8_t> cells = std::vector<uint8_t>(4000);
  static Screen Read() {
    Screen s;
    CopyFromText(0, s.cells.data(), s.cells.size());
    return s;
  }
  friend bool operator==(const Screen&, const Screen&) = default;
};

// The options the setup screen steps, as one comparable record.
struct Options {
  int8_t videoMode;
  uint8_t textMode, paletteMode, iceColour, scroller, dumpSpeed;
  int8_t defaultWidth;
  uint8_t sortMode;
  std::string fileMask;
  friend bool operator==(const Options&, const Options&) = default;
};
Options CurrentOptions() {
  const SettingsRecord& s = Settings;
  return {s.videoMode, s.textMode,     s.paletteMode, s.iceColour,     s.scroller,
          s.dumpSpeed, s.defaultWidth, s.sortMode,    s.fileMask.Str()};
}

bool PanelIsIn() {
  return TextAt(6, 8, 11) == "Video Mode:" && (AttributeAt(6, 1) >> 4) == 1;
}

// The row the blue bar is on, or -1 when no option row shows it (or more than one does).
int BarRow() {
  int found = -1;
  for (int row : kItemRows) {
    if ((AttributeAt(row, 8) >> 4) == 1 && (AttributeAt(row, 35) >> 4) == 1) {
      if (found != -1)
        return -2;
      found = row;
    }
  }
  return found;
}

// A browser over a few files, settled, with the setup panel open.
struct SetupRun {
  TempFolder folder;
  BrowserSession session{folder};
  Screen browser;

  SetupRun() {
    folder.Write("ONE.ANS", Bytes(10));
    folder.Write("TWO.ANS", Bytes(10));
  }
  BrowserSession& Open() {
    return session.UntilScanned()
        .Wait(100)  // the busy light settles
        .Check([this] { browser = Screen::Read(); })
        .Keys("F10")
        .Until(PanelIsIn);
  }
};

TEST(SetupScreen, EscAloneSlidesInAndOutChangingNoOptionAndNoColour) {
  SetupRun run;
  Options before{};
  DacTable dacBefore{};
  std::vector<std::array<uint8_t, 160>> row6;  // screen row 6 at every retrace
  run.session.EachFrame([&] {
    std::array<uint8_t, 160> cells{};
    CopyFromText(6 * 160, cells.data(), cells.size());
    if (row6.empty() || row6.back() != cells)
      row6.push_back(cells);
  });
  run.session.UntilScanned()
      .Wait(100)
      .Check([&] {
        run.browser = Screen::Read();
        before = CurrentOptions();
        ReadDacTable(dacBefore);
        row6.clear();
      })
      .Keys("F10")
      .Until(PanelIsIn)
      .Check([] {
        uint8_t r = 0, g = 0, b = 0;
        ReadDacEntry(5, r, g, b);
        EXPECT_EQ((std::array{r, g, b}), (std::array<uint8_t, 3>{30, 0, 30}));
        EXPECT_EQ(TextAt(6, 21, 5), "Text]");
        EXPECT_EQ(BarRow(), 6);
      })
      .Keys("Esc")
      .Until([&] { return Screen::Read() == run.browser; }, 200)
      .Wait(2)
      .Check([&] {
        EXPECT_EQ(CurrentOptions(), before);
        DacTable dacAfter{};
        ReadDacTable(dacAfter);
        EXPECT_EQ(dacAfter, dacBefore);
      })
      .Run();

  // The slide in shows 41 windows onto the work buffer, one a frame: the panel row's cells from
  // 40 - k, then the browser row's; the first is the browser screen itself.
  std::array<uint8_t, 240> buffer{};
  std::copy_n(SetupPanel.data() + 6 * 80, 80, buffer.data());
  std::copy_n(run.browser.cells.data() + 6 * 160, 160, buffer.data() + 80);
  std::vector<std::array<uint8_t, 160>> expected;
  for (int k = 0; k <= 40; ++k) {
    std::array<uint8_t, 160> cells{};
    std::copy_n(buffer.data() + (40 - k) * 2, 160, cells.data());
    expected.push_back(cells);
  }
  ASSERT_GE(row6.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(row6[i], expected[i]) << "slide-in frame " << i;
  // Sliding out, the panel shows its picture's values again and moves off to the left.
  std::vector<std::array<uint8_t, 160>> out;
  for (int k = 0; k <= 40; ++k) {
    std::array<uint8_t, 160> cells{};
    std::copy_n(buffer.data() + k * 2, 160, cells.data());
    out.push_back(cells);
  }
  // The panel as stored shows once more when the bar has gone, at the start of the slide out.
  const auto first = std::find(row6.rbegin(), row6.rend(), out.front());
  ASSERT_NE(first, row6.rend());
  const auto start = first.base() - 1;
  ASSERT_GE(row6.end() - start, static_cast<ptrdiff_t>(out.size()));
  EXPECT_EQ(std::vector(start, start + static_cast<ptrdiff_t>(out.size())), out);
}

TEST(SetupScreen, TheBarMovesWithTheArrowsAndTheirLettersAndStopsAtBothEnds) {
  SetupRun run;
  std::vector<int> rows;
  auto bar = [&] { rows.push_back(BarRow()); };
  BrowserSession& s = run.Open().Check(bar).Keys("Up").Wait(2).Check(bar);
  for (int i = 0; i < 9; ++i)
    s.Keys("Down").Wait(2).Check(bar);
  s.Type("H").Wait(2).Check(bar).Type("P").Wait(2).Check(bar);
  for (int i = 0; i < 8; ++i)
    s.Keys("Up").Wait(2).Check(bar);
  s.Keys("Esc").Until([&] { return Screen::Read() == run.browser; }, 200).Run();

  const std::vector<int> expected{6,  6,  7,  9,  10, 12, 13, 14, 16, 17, 17,
                                  16, 17, 16, 14, 13, 12, 10, 9,  7,  6};
  EXPECT_EQ(rows, expected);
}

// Presses Enter `times` times on option `index`, reading the value shown after each press.
std::vector<std::string> StepValues(int index, int times, int width) {
  SetupRun run;
  std::vector<std::string> shown;
  const int row = kItemRows[index];
  BrowserSession& s = run.Open();
  for (int i = 0; i < index; ++i)
    s.Keys("Down");
  s.Wait(2).Check([&] { shown.push_back(TextAt(row, 21, width)); });
  for (int i = 0; i < times; ++i)
    s.Keys("Enter").Wait(2).Check([&] {
      shown.push_back(TextAt(row, 21, width));
      EXPECT_EQ(BarRow(), row);
      // The bar and the padding run to column 35 whatever the value's length.
      EXPECT_EQ(AttributeAt(row, 35) >> 4, 1);
      EXPECT_EQ(AttributeAt(row, 36) >> 4, 0);
    });
  s.Keys("Esc").Until([&] { return Screen::Read() == run.browser; }, 200).Run();
  return shown;
}

TEST(SetupScreen, EnterStepsEveryOptionThroughItsRangeAndWrapsAround) {
  struct Case {
    int index;
    std::vector<std::string> values;  // as shown from column 21, first the default
  };
  const Case cases[] = {
      {0, {"Text]", "MCGA]", "VGA] ", "SVGA]", "Text]"}},
      {1, {"EGA25]", "VGA25]", "EGA43]", "VGA50]", "EGA25]"}},
      {2, {"ANSi]", "Grey]", "Text]", "ANSi]"}},
      {3, {"Off]", "On] ", "Off]"}},
      {4,
       {"Smooth Manual]", "Bouncy Manual]", "Text Manual]  ", "Smooth Auto]  ", "MODEMulate]   ",
        "Smooth Manual]"}},
      {5,
       {"28800bps]", "38400bps]", "300bps]  ", "1200bps] ", "2400bps] ", "9600bps] ", "14400bps]",
        "19200bps]", "28800bps]"}},
      {6, {"80] ", "160]", "320]", "40] ", "80] "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const int width = static_cast<int>(c.values.front().size());
    EXPECT_EQ(StepValues(c.index, static_cast<int>(c.values.size()) - 1, width), c.values);
  }
}

TEST(SetupScreen, NewValuesLastAfterThePanelHasGone) {
  SetupRun run;
  run.Open()
      .Keys("Enter")  // Video Mode: MCGA
      .Keys("Down", 4)
      .Keys("Enter", 2)  // Scroller: Text Manual
      .Keys("Down")
      .Keys("Enter")  // Dump Speed: 38400bps
      .Keys("Esc")
      .Until([&] { return Screen::Read() == run.browser; }, 200)
      .Check([] {
        EXPECT_EQ(Settings.videoMode, Settings.mcgaCode);
        EXPECT_EQ(Settings.scroller, 2);
        EXPECT_EQ(Settings.dumpSpeed, 7);
      })
      // Opening again starts on the first option and shows the new values.
      .Keys("F10")
      .Until(PanelIsIn)
      .Check([] {
        EXPECT_EQ(BarRow(), 6);
        EXPECT_EQ(TextAt(6, 21, 5), "MCGA]");
        EXPECT_EQ(TextAt(12, 21, 12), "Text Manual]");
        EXPECT_EQ(TextAt(13, 21, 9), "38400bps]");
      })
      .Keys("Esc")
      .Until([&] { return Screen::Read() == run.browser; }, 200)
      .Run();
}

TEST(SetupScreen, TheViewerOpensWithTheTextModeAndPaletteSetHere) {
  TempFolder folder;
  const std::string_view art = "\x1B[31mHELLO\r\n";
  folder.Write("ART.ANS", std::vector<uint8_t>(art.begin(), art.end()));
  testing::ViewerBrowser session(folder);
  Screen browser;
  session.UntilScanned()
      .Wait(100)
      .Check([&] {
        PointAt("ART.ANS");
        browser = Screen::Read();
      })
      .Keys("F10")
      .Until(PanelIsIn)
      .Keys("Down")
      .Keys("Enter", 3)  // Text Mode: EGA25 to VGA50
      .Keys("Down")
      .Keys("Enter")  // Palette: Grey
      .Keys("Esc")
      .Until([&] { return Screen::Read() == browser; }, 200)
      .Keys("Enter")
      .Wait(8)
      .Check([&] {
        EXPECT_EQ(session.pc().Read8(machine::bda::kRowsMinusOne) + 1, 50);
        EXPECT_EQ(TextAt(0, 0, 5), "HELLO");
        // Red (42, 0, 0) shown as the mean of its components.
        const machine::Vga& card = session.pc().vga();
        const machine::DacColour red = card.dac().entries[card.attribute().palette[4]];
        EXPECT_EQ((std::array{red.red, red.green, red.blue}), (std::array<uint8_t, 3>{14, 14, 14}));
      })
      .Keys("Esc")
      .Wait(8)
      .Run();
  EXPECT_EQ(Settings.textMode, 3);
  EXPECT_EQ(Settings.paletteMode, 1);
}

TEST(SetupScreen, FileSortTogglesAndTheListComesBackInTheNewOrder) {
  TempFolder folder;
  const testing::OutOfOrderFiles files(folder);
  const std::vector<std::string>& sorted = files.sorted;
  const std::vector<std::string>& unsorted = files.unsorted;
  BrowserSession session(folder);
  session.UntilScanned()
      .Check([&] { EXPECT_EQ(ListedNames(), sorted); })
      .Keys("F10")
      .Until(PanelIsIn)
      .Keys("Down", 7)
      .Keys("Enter")
      .Wait(2)
      .Check([] {
        EXPECT_EQ(Settings.sortMode, 0);
        EXPECT_EQ(TextAt(16, 21, 13), "None]        ");
        EXPECT_EQ(FileList.count, 0);  // rebuilt once the panel has gone
      })
      .Keys("Esc")
      .UntilScanned()
      .Redrawn()
      .Check([&] {
        EXPECT_EQ(ListedNames(), unsorted);
        EXPECT_EQ(TextAt(8, 7, 5), "B.ANS");
        EXPECT_EQ(TextAt(8, 20, 3), "Bee");
      })
      .Keys("F10")
      .Until(PanelIsIn)
      .Keys("Down", 7)
      .Keys("Enter")
      .Wait(2)
      .Check([] { EXPECT_EQ(TextAt(16, 21, 13), "Alphabetical]"); })
      .Keys("Esc")
      .UntilScanned()
      .Check([&] { EXPECT_EQ(ListedNames(), sorted); })
      .Run();
}

// --- The mask editor ----------------------------------------------------------------------------

struct MaskRun {
  TempFolder folder;
  std::unique_ptr<BrowserSession> session;

  MaskRun() {
    folder.Write("ANS", Bytes(10));
    folder.Write("X.ANS", Bytes(10));
    folder.Write("Y.BIN", Bytes(10));
    session = std::make_unique<BrowserSession>(folder);
  }
  // Opens the editor on the mask row.
  BrowserSession& Edit() {
    return session->UntilScanned().Keys("F10").Until(PanelIsIn).Keys("Down", 8).Keys("Enter");
  }
  BrowserSession& Leave() { return session->Keys("Esc").UntilScanned().Redrawn(); }
};

TEST(EditFileMask, BackspaceAndTypingGiveANewMaskAndARescan) {
  MaskRun run;
  run.Edit()
      .Keys("Backspace", 3)
      .Wait(2)
      .Check([] {
        EXPECT_EQ(Settings.fileMask.Str(), "");
        EXPECT_EQ(TextAt(17, 20, 3), "[] ");
        EXPECT_EQ(AttributeAt(17, 21) & 0x0F, 8);  // the bracket
      })
      .Keys("Backspace")  // nothing left to delete
      .Type("ANS")
      .Wait(2)
      .Check([] {
        EXPECT_EQ(TextAt(17, 20, 5), "[ANS]");
        EXPECT_EQ(AttributeAt(17, 21), 0x1F);
        EXPECT_EQ(AttributeAt(17, 24), 0x18);
      })
      .Keys("Enter")
      .Wait(2)
      .Check([] {
        EXPECT_EQ(Settings.fileMask.Str(), "ANS");
        EXPECT_EQ(FileList.count, 0);
        EXPECT_EQ(Settings.browserState, 2);
      });
  run.Leave()
      .Check([] {
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ANS", "C:           "}));
      })
      .Run();
}

TEST(EditFileMask, AMaskThatMatchesNothingEmptiesTheListAndTheOldMaskBringsItBack) {
  MaskRun run;
  run.Edit().Keys("Backspace").Type("ZZZ").Keys("Enter");  // "*.ZZZ"
  run.Leave()
      .Check([] {
        EXPECT_EQ(Settings.fileMask.Str(), "*.ZZZ");
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"C:           "}));
      })
      .Keys("F10")
      .Until(PanelIsIn)
      .Check([] { EXPECT_EQ(TextAt(17, 21, 6), "*.ZZZ]"); })
      .Keys("Down", 8)
      .Keys("Enter")
      .Keys("Backspace", 3)
      .Type("*")
      .Keys("Enter");
  run.Leave()
      .Check([] {
        EXPECT_EQ(ListedNames(),
                  (std::vector<std::string>{"ANS", "X.ANS", "Y.BIN", "C:           "}));
      })
      .Run();
}

TEST(EditFileMask, StopsAtThirteenCharacters) {
  MaskRun run;
  run.Edit()
      .Type("ABCDEFGHIJKLMNOP")
      .Wait(2)
      .Check([] {
        EXPECT_EQ(Settings.fileMask.Str(), "*.*ABCDEFGHIJ");
        EXPECT_EQ(TextAt(17, 20, 16), "[*.*ABCDEFGHIJ] ");
      })
      .Keys("Enter")
      .Wait(2)
      .Check([] {
        EXPECT_EQ(Settings.fileMask.Str(), "*.*ABCDEFGHIJ");
        // Drawn again with the bar, the longest mask still leaves a space before column 36.
        EXPECT_EQ(TextAt(17, 21, 15), "*.*ABCDEFGHIJ] ");
        EXPECT_EQ(AttributeAt(17, 35) >> 4, 1);
      });
  run.Leave().Run();
}

TEST(EditFileMask, KeysWithoutACharacterLeaveTheMaskAsItWas) {
  MaskRun run;
  run.Edit()
      .Keys("Left")
      .Keys("Down")
      .Keys("F1")
      .Keys("Del")
      .Wait(2)
      .Check([] {
        EXPECT_EQ(Settings.fileMask.Str(), "*.*");
        EXPECT_EQ(TextAt(17, 20, 6), "[*.*] ");
      })
      .Keys("Esc")  // Esc ends the editing and keeps the mask; the panel stays
      .Wait(2)
      .Check([] {
        EXPECT_EQ(Settings.fileMask.Str(), "*.*");
        EXPECT_EQ(TextAt(6, 8, 11), "Video Mode:");
        EXPECT_EQ(BarRow(), 17);
      });
  run.Leave()
      .Check([] {
        EXPECT_EQ(ListedNames(),
                  (std::vector<std::string>{"ANS", "X.ANS", "Y.BIN", "C:           "}));
      })
      .Run();
}

}  // namespace
}  // namespace zentil
