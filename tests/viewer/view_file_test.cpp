// ViewFile end to end: Enter on a file in the browser, the view, and the way back, on a headless
// machine with a temporary folder of files.
#include "viewer/view_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using testing::FrameText;
using testing::ScreenText;
using testing::TempFolder;
using testing::ViewerBrowser;

struct SauceFields {
  uint8_t dataType = 1;
  uint8_t fileType = 1;
  uint16_t tInfo1 = 80;
  uint8_t tFlags = 0;
};

// `body`, an end-of-file mark and a SAUCE record with the given fields.
std::vector<uint8_t> WithRecord(const std::string& body, SauceFields f) {
  std::vector<uint8_t> bytes(body.begin(), body.end());
  bytes.push_back(0x1A);
  std::vector<uint8_t> record(128, ' ');
  const std::string id = "SAUCE00";
  std::copy(id.begin(), id.end(), record.begin());
  record[94] = f.dataType;
  record[95] = f.fileType;
  record[96] = static_cast<uint8_t>(f.tInfo1);
  record[97] = static_cast<uint8_t>(f.tInfo1 >> 8);
  record[104] = 0;
  record[105] = f.tFlags;
  bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

std::vector<uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

// --- The SAUCE settings
// ----------------------------------------------------------------------------

TEST(ViewFile, TakesTheWidthAndTheIceFlagFromTheSauceRecord) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int8_t defaultWidth;
    uint16_t width;
    uint8_t iceFlag = 0;
  };
  const Case cases[] = {
      {"A.ANS", WithRecord("x", {1, 1, 4, 0}), 1, 80},  // 4 is too narrow: the default
      {"A.ANS", WithRecord("x", {1, 1, 5, 0}), 1, 5},
      {"A.ANS", WithRecord("x", {1, 1, 319, 0}), 1, 319},
      {"A.ANS", WithRecord("x", {1, 1, 320, 0}), 2, 160},  // 320 is too wide
      {"A.ANS", Text("no record"), 3, 320},                // the Width setting "320"
      {"A.ANS", Text("no record"), 0, 40},
      {"A.BIN", WithRecord("x\x07", {5, 80, 0, 0}), 1, 160},     // 2 x FileType
      {"A.BIN", WithRecord("x\x07", {5, 200, 100, 0}), 1, 100},  // 400: TInfo1 stays
      {"A.ANS", WithRecord("x", {5, 80, 90, 0}), 1, 90},         // a text file ignores FileType
      {"A.ANS", WithRecord("x", {1, 1, 80, 1}), 1, 80, 1},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write(c.name, c.bytes);
    ViewerBrowser session(folder);
    Settings.defaultWidth = c.defaultWidth;
    session.UntilScanned()
        .Keys("Enter")
        .Until(testing::Viewing)
        .Check([&] {
          EXPECT_EQ(View.canvas.width, c.width) << c.name << " case width " << c.width;
          EXPECT_EQ(View.canvas.iceFlag, c.iceFlag) << c.name;
          EXPECT_EQ(View.canvas.rowStride, 2u * c.width);
        })
        .Keys("Esc")
        .Wait(10)
        .Run();
  }
}

// --- Replays at modem speed
// ------------------------------------------------------------------------

TEST(ViewFile, TheModemulateSettingReplaysATextFileAndLoadsABinFile) {
  for (const char* name : {"A.ANS", "A.BIN"}) {
    TempFolder folder;
    folder.Write(name, Text("AB"));
    ViewerBrowser session(folder);
    Settings.scroller = 4;
    Settings.dumpSpeed = 3;
    Settings.paletteMode = 2;
    const bool binary = std::string(name) == "A.BIN";
    session.UntilScanned().Keys("Enter").Wait(10).Check([&] {
      if (binary) {
        // Loaded and on show: the block is taken.
        EXPECT_EQ(XmsLargestFreeKb(), 0);
        EXPECT_EQ(modemTerminal.lineSpeed, 0);
      } else {
        // Replayed: no canvas, the speed and the palette handed over, the file's first byte
        // shown (its last never is), and the screen waits for a key in mode 3.
        EXPECT_EQ(XmsLargestFreeKb(), 65535);
        EXPECT_EQ(modemTerminal.lineSpeed, 9600);
        EXPECT_EQ(modemTerminal.terminalPaletteMode, 2);
        EXPECT_EQ(modemTerminal.endOfPlayback, 1);
        EXPECT_EQ(ScreenText(0, 0, 4), "A   ");
      }
    });
    session.Keys("Esc").Wait(10).Check([] {
      EXPECT_EQ(FileList.count, 2);
      EXPECT_EQ(ScreenText(0, 0, 20), FrameText(0, 0, 20));
      EXPECT_EQ(XmsLargestFreeKb(), 65535);
    });
    session.Run();
  }
}

TEST(ViewFile, AnAnsimationIsReplayedWhateverTheScrollerAndAnAnsiIsLoaded) {
  for (const int fileType : {2, 1}) {
    TempFolder folder;
    folder.Write("A.ANS", WithRecord("AB", {1, static_cast<uint8_t>(fileType), 80, 0}));
    ViewerBrowser session(folder);
    session.UntilScanned().Keys("Enter").Wait(10).Check([&] {
      EXPECT_EQ(XmsLargestFreeKb(), fileType == 2 ? 65535 : 0);  // no block for a replay
      EXPECT_EQ(modemTerminal.lineSpeed, fileType == 2 ? 28800 : 0);
    });
    session.Keys("Esc").Wait(10).Check(
        [] { EXPECT_EQ(ScreenText(0, 0, 20), FrameText(0, 0, 20)); });
    session.Run();
  }
}

// --- The view
// ---------------------------------------------------------------------------------------

TEST(ViewFile, ShowsTheCanvasAndLeavesTheBrowserAsItWasWithTheBlockFreed) {
  TempFolder folder;
  folder.Write("A.ANS", Text("\x1b[1;33;44mHello\x1b[0m\r\nworld\x1a"));
  ViewerBrowser session(folder);
  session.UntilScanned()
      .Keys("Enter")
      .Until(testing::Viewing)
      .Check([] {
        // The smooth scrollers' rows are 82 cells long.
        EXPECT_EQ(ScreenText(0, 0, 6), "Hello.");
        EXPECT_EQ(testing::AttributeAt(0, 0), 0x1E);
        EXPECT_EQ(PeekText(164), 'w');
        EXPECT_EQ(View.canvas.rowCount, 25);
        EXPECT_EQ(View.canvas.usedRows, 2);
      })
      .Keys("Esc")
      .Wait(10)
      .Check([] {
        EXPECT_EQ(ScreenText(0, 0, 80), FrameText(0, 0, 80));
        EXPECT_EQ(XmsLargestFreeKb(), 65535);
        EXPECT_EQ(Settings.nextPaletteIndex, 16);
      })
      .Run();
}

TEST(ViewFile, ARestartInterpretsTheFileAgainIntoTheSameBlock) {
  TempFolder folder;
  folder.Write("A.ANS", Text("Hello\x1a"));
  ViewerBrowser session(folder);
  uint16_t handle = 0;
  session.UntilScanned()
      .Keys("Enter")
      .Until(testing::Viewing)
      .Check([&] {
        handle = View.canvas.handle;
        EXPECT_EQ(View.canvas.layout, CanvasLayout::textLayout);
      })
      .Type("+")  // the next display kind: MCGA, the pixel layout
      .Wait(10)
      .Until(testing::Viewing)
      .Check([&] {
        EXPECT_EQ(View.canvas.handle, handle);
        EXPECT_EQ(View.canvas.layout, CanvasLayout::pixelLayout);
        EXPECT_EQ(View.canvas.rowCount, 200);
      })
      .Keys("Esc")
      .Wait(10)
      .Check([] {
        EXPECT_EQ(Settings.videoMode, 1);  // the view's kind comes back to the settings
        EXPECT_EQ(XmsLargestFreeKb(), 65535);
      })
      .Run();
}

// --- Failures ------------------------------------------------------------------------------------

TEST(ViewFile, AFileThatCannotBeOpenedIsReportedOnTheBottomRowUntilAKey) {
  TempFolder folder;
  folder.Write("GONE.ANS", Text("x"));
  ViewerBrowser session(folder);
  session.UntilScanned()
      .Check([&] { std::filesystem::remove(folder.path() / "GONE.ANS"); })
      .Keys("Enter")
      .Wait(10)
      .Check([] {
        EXPECT_EQ(ScreenText(24, 0, 52), " Cannot open GONE.ANS: file not found - press a key ");
        EXPECT_EQ(testing::AttributeAt(24, 0), 0x0E);
        EXPECT_EQ(ScreenText(0, 0, 20), FrameText(0, 0, 20));  // over the browser screen
        EXPECT_EQ(XmsLargestFreeKb(), 65535);
      })
      .Wait(30)
      .Check([] { EXPECT_EQ(testing::AttributeAt(24, 0), 0x0E); })  // it waits
      .Keys("Space")
      .Wait(5)
      .Check([] { EXPECT_EQ(ScreenText(24, 0, 80), FrameText(24, 0, 80)); })
      .Run();
}

TEST(ViewFile, NoFreeExtendedMemoryIsReportedAndNothingIsShown) {
  TempFolder folder;
  folder.Write("A.ANS", Text("x"));
  ViewerBrowser session(folder);
  uint16_t all = 0;
  session.UntilScanned()
      .Check([&] { XmsAllocate(XmsLargestFreeKb(), all); })
      .Keys("Enter")
      .Wait(10)
      .Check([] {
        EXPECT_EQ(ScreenText(24, 0, 50), " Cannot view A.ANS: no extended memory is free - p");
      })
      .Keys("Space")
      .Wait(5)
      .Check([&] {
        EXPECT_EQ(ScreenText(24, 0, 80), FrameText(24, 0, 80));
        XmsFree(all);
      })
      .Run();
}

TEST(ViewFile, AFileGoneBeforeARestartEndsTheViewWithAMessage) {
  TempFolder folder;
  folder.Write("A.ANS", Text("Hello\x1a"));
  ViewerBrowser session(folder);
  session.UntilScanned()
      .Keys("Enter")
      .Until(testing::Viewing)
      .Check([&] { std::filesystem::remove(folder.path() / "A.ANS"); })
      .Type("+")
      .Wait(15)
      .Check([] {
        EXPECT_EQ(ScreenText(24, 0, 41), " Cannot open A.ANS: file not found - pres");
        EXPECT_EQ(XmsLargestFreeKb(), 65535);  // the view ended and gave its block back
        EXPECT_EQ(Settings.videoMode, 1);
      })
      .Keys("Space")
      .Wait(5)
      .Check([] { EXPECT_EQ(ScreenText(0, 0, 80), FrameText(0, 0, 80)); })
      .Run();
}

TEST(FailureLines, SayWhatFailedAndWhy) {
  EXPECT_EQ(OpenFailureLine("A.ANS", 2), "Cannot open A.ANS: file not found");
  EXPECT_EQ(OpenFailureLine("A.ANS", 3), "Cannot open A.ANS: path not found");
  EXPECT_EQ(OpenFailureLine("A.ANS", 4), "Cannot open A.ANS: too many open files");
  EXPECT_EQ(OpenFailureLine("A.ANS", 5), "Cannot open A.ANS: access denied");
  EXPECT_EQ(OpenFailureLine("A.ANS", 8), "Cannot open A.ANS: not enough memory");
  EXPECT_EQ(OpenFailureLine("A.ANS", 11), "Cannot open A.ANS: invalid format");
  EXPECT_EQ(OpenFailureLine("A.ANS", 13), "Cannot open A.ANS: invalid data");
  EXPECT_EQ(OpenFailureLine("A.ANS", 30), "Cannot open A.ANS: read fault");
  EXPECT_EQ(OpenFailureLine("A.ANS", 83), "Cannot open A.ANS: DOS error 83");
  EXPECT_EQ(MemoryFailureLine("A.ANS", 0, 0xA0), "Cannot view A.ANS: no extended memory is free");
  EXPECT_EQ(MemoryFailureLine("A.ANS", 64, 0xA1),
            "Cannot view A.ANS: extended memory cannot be allocated (XMS error A1h)");
}

}  // namespace
}  // namespace zentil
