#include "browser/display.h"

#include <gtest/gtest.h>

#include "host/golden_frame.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "host/headless/png.h"
#include "machine/vga/vga.h"
#include "numbered_name.h"

namespace zentil {
namespace {

using testing::AttributeAt;
using testing::BrowserSession;
using testing::Bytes;
using testing::TempFolder;
using testing::TextAt;
using testing::WithSauce;

machine::DacColour Dac(machine::Machine& pc, int index) {
  return pc.vga().dac().entries[static_cast<size_t>(index)];
}

// --- The frame picture ------------------------------------------------------------------------

uint8_t FrameChar(int row, int column) {
  return BrowserFrame[static_cast<size_t>((row * 80 + column) * 2)];
}
uint8_t FrameAttribute(int row, int column) {
  return BrowserFrame[static_cast<size_t>((row * 80 + column) * 2 + 1)];
}
std::string FrameText(int row, int column, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += static_cast<char>(FrameChar(row, column + i));
  return s;
}

TEST(BrowserFrame, HoldsTheTextsAndFieldsWhereTheBrowserWritesOverThem) {
  EXPECT_EQ(FrameChar(23, 2), 0xFE);  // the small square
  EXPECT_EQ(FrameAttribute(23, 2), 0x2E);
  EXPECT_EQ(FrameText(23, 4, 18), "Current Directory:");
  for (int c = 4; c < 22; ++c)
    EXPECT_EQ(FrameAttribute(23, c), 0x2A) << c;
  for (int c = 22; c <= 68; ++c) {
    EXPECT_EQ(FrameChar(23, c), ' ') << c;
    EXPECT_EQ(FrameAttribute(23, c) >> 4, 2) << c;  // an empty green field
  }
  EXPECT_EQ(FrameText(24, 54, 7), "F1:HELP");
  EXPECT_EQ(FrameText(24, 62, 9), "F10:SETUP");
  EXPECT_EQ(FrameText(24, 72, 8), "ESC:EXiT");
  for (int c : {54, 60, 62, 70, 72, 79})
    EXPECT_EQ(FrameAttribute(24, c), 0x03) << c;
  for (int r = 8; r <= 21; ++r) {
    if (r >= 9) {
      EXPECT_EQ(FrameChar(r, 1), 0xDD) << r;
    }
    EXPECT_EQ(FrameChar(r, 78), 0xDE) << r;
    for (int c = 2; c <= 77; ++c)
      EXPECT_EQ(FrameChar(r, c), ' ') << r << "," << c;
  }
}

TEST(BrowserFrame, OnlyTheBusyLightUsesColoursFourFiveAndTwelve) {
  int lightCells[3] = {0, 0, 0};
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const uint8_t a = FrameAttribute(r, c);
      const int fg = a & 0x0F;
      const int bg = (a >> 4) & 0x07;
      const bool inLight = r >= 1 && r <= 5 && c >= 62 && c <= 74;
      const bool blank = FrameChar(r, c) == ' ' || FrameChar(r, c) == 0;
      if (!inLight) {
        // A blank cell shows its background only.
        if (!blank) {
          EXPECT_TRUE(fg != 4 && fg != 5 && fg != 12) << r << "," << c;
        }
        EXPECT_TRUE(bg != 4 && bg != 5) << r << "," << c;
      }
      if (inLight && !blank) {
        lightCells[0] += fg == 4;
        lightCells[1] += fg == 5;
        lightCells[2] += fg == 12;
      }
      EXPECT_EQ(a & 0x80, 0) << "no blinking cell at " << r << "," << c;
    }
  }
  EXPECT_GT(lightCells[0], 0);
  EXPECT_GT(lightCells[1], 0);
  EXPECT_GT(lightCells[2], 0);
}

// --- The text writer --------------------------------------------------------------------------

TEST(PutText, WritesRightOfTheColumnAndRunsOnIntoTheNextRow) {
  TempFolder folder;
  BrowserSession session(folder);
  SetTextForeground(14);
  SetTextBackground(1);
  SetTextPosition(76, 3);
  PutText("ABCDEF");
  EXPECT_EQ(TextAt(3, 77, 3), "ABC");
  EXPECT_EQ(TextAt(4, 0, 3), "DEF");
  EXPECT_EQ(AttributeAt(3, 77), 0x1E);
  EXPECT_EQ(AttributeAt(4, 2), 0x1E);
  EXPECT_EQ(Settings.textColumn, 82);
  EXPECT_EQ(Settings.textRow, 3);
  const uint8_t before = static_cast<uint8_t>(PeekText((3 * 80 + 83) * 2));
  PutText("");
  EXPECT_EQ(Settings.textColumn, 82);
  EXPECT_EQ(PeekText((3 * 80 + 83) * 2), before);
}

// --- The list window --------------------------------------------------------------------------

TEST(DrawListWindow, SelectedRowIsABlueBarBetweenHalfBlocksAndTheRestGrey) {
  TempFolder folder;
  folder.Write("ONE.ANS", WithSauce(Bytes(10), "A title", "An author"));
  folder.Write("TWO.GIF", Bytes(10));
  BrowserSession session(folder);
  session.UntilScanned()
      .Redrawn()
      .Check([] {
        // Row 8: the cursor on entry 0.
        EXPECT_EQ(TextAt(8, 1, 19), std::string("\xDD  \xC9\xCA ONE.ANS") + std::string(6, '\0'));
        EXPECT_EQ(TextAt(8, 20, 7), "A title");
        EXPECT_EQ(TextAt(8, 55, 9), "An author");
        EXPECT_EQ(TextAt(8, 75, 4), "   \xDE");
        EXPECT_EQ(AttributeAt(8, 1), 0x10);
        EXPECT_EQ(AttributeAt(8, 3), 0x10);
        for (int c = 4; c <= 74; ++c)
          EXPECT_EQ(AttributeAt(8, c), 0x1F) << c;
        EXPECT_EQ(AttributeAt(8, 78), 0x10);
        // Row 9: not selected.
        EXPECT_EQ(TextAt(9, 4, 10), "\xC5\xC6 TWO.GIF");
        EXPECT_EQ(AttributeAt(9, 1), 0x00);
        EXPECT_EQ(AttributeAt(9, 10), 0x07);
        EXPECT_EQ(AttributeAt(9, 78), 0x00);
        // Row 10: the drive, then blank rows from cleared storage.
        EXPECT_EQ(TextAt(10, 4, 5), "\xC7\xC8 C:");
        EXPECT_EQ(TextAt(10, 20, 11), "Local drive");
        for (int r = 11; r <= 21; ++r) {
          EXPECT_EQ(TextAt(r, 1, 3), "\xDD  ") << r;
          EXPECT_EQ(TextAt(r, 4, 71), std::string(2, '\0') + " " + std::string(68, '\0')) << r;
          EXPECT_EQ(TextAt(r, 75, 4), "   \xDE") << r;
        }
        EXPECT_EQ(Settings.textColumn, 24);
        EXPECT_EQ(Settings.textRow, 24);
        EXPECT_EQ(Settings.textForeground, 15);
        EXPECT_EQ(Settings.textBackground, 0);
      })
      .Run();
}

TEST(DrawListWindow, TitlesShowControlGlyphsAndAuthorsLoseThemWithTheEdgeMovingLeft) {
  TempFolder folder;
  folder.Write("CTRL.ANS", WithSauce(Bytes(10), "\x01\x0D\x1B\x07 bell", "AB\rCD"));
  folder.Write("PLAIN.ANS", WithSauce(Bytes(10), "x", std::string_view("NUL\0done", 8)));
  BrowserSession session(folder);
  session.UntilScanned()
      .Redrawn()
      .Check([] {
        EXPECT_EQ(TextAt(8, 20, 9), "\x01\x0D\x1B\x07 bell");
        // One character of the author left out: 19 characters, the edge in column 77.
        EXPECT_EQ(TextAt(8, 55, 19), "ABCD" + std::string(15, ' '));
        EXPECT_EQ(TextAt(8, 74, 4), "   \xDE");
        EXPECT_EQ(AttributeAt(8, 77), 0x10);
        // Row 9's author had a NUL, which is written (and shows as a blank).
        EXPECT_EQ(TextAt(9, 55, 8), std::string("NUL\0done", 8));
        EXPECT_EQ(TextAt(9, 75, 4), "   \xDE");
      })
      .Run();
}

TEST(DrawListWindow, AWindowPastTheStorageDrawsClearedRows) {
  TempFolder folder;
  BrowserSession session(folder);
  FileList.entries[kFileListCapacity - 1].name = PString<13>("LAST");
  FileList.count = 0;
  FileList.top = kFileListCapacity - 1;
  FileList.cursor = kFileListCapacity + 2;
  DrawListWindow();
  EXPECT_EQ(TextAt(8, 7, 4), "LAST");
  EXPECT_EQ(AttributeAt(8, 7), 0x07);
  for (int r = 9; r <= 21; ++r)
    EXPECT_EQ(TextAt(r, 7, 13), std::string(13, '\0')) << r;
  EXPECT_EQ(AttributeAt(11, 7), 0x1F);  // entry 402 is "selected", drawn blank
}

// --- The status line --------------------------------------------------------------------------

TEST(DrawStatusLine, ALongDirectoryRunsOverTheArtAndOnIntoTheLastRow) {
  TempFolder folder;
  const std::string path = "DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/DIRNAME6/DIRNAME7";
  folder.MakeFolder(path);
  BrowserSession session(folder, path);
  const std::string dos =
      "C:\\DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6\\DIRNAME7";
  ASSERT_EQ(dos.size(), 65u);
  session.UntilScanned()
      .Redrawn()
      .Check([&] {
        EXPECT_EQ(currentDirectory.Str(), dos);
        EXPECT_EQ(TextAt(23, 23, 46), dos.substr(0, 46));  // the field, columns 23 to 68
        EXPECT_EQ(TextAt(23, 69, 11), dos.substr(46, 11));
        EXPECT_EQ(TextAt(24, 0, 8), dos.substr(57));
        EXPECT_EQ(AttributeAt(23, 23), 0x2B);
        EXPECT_EQ(AttributeAt(23, 79), 0x2B);
        EXPECT_EQ(AttributeAt(24, 7), 0x2B);
        EXPECT_EQ(FrameChar(24, 8), PeekText((24 * 80 + 8) * 2));  // the rest of the row as drawn
      })
      .Run();
}

// --- The busy light ---------------------------------------------------------------------------

TEST(BusyLight, GlowsRedAndMagentaWhileScanningThenFadesToDarkAndGrey) {
  TempFolder folder;
  for (int i = 0; i < 60; ++i)
    folder.Write(test::NumberedName("F", 100 + i, ".ANS"), WithSauce(Bytes(20), "T", "A"));
  BrowserSession session(folder);
  machine::Machine& pc = session.pc();
  using machine::DacColour;
  session.Until([] { return FileList.count > 0; })
      .Wait(12)
      .Check([&] {
        ASSERT_EQ(Settings.browserState, 2);
        // From the standard palette (42,0,0), (63,21,21) and (42,0,42), two steps a frame.
        EXPECT_EQ(Dac(pc, 4), (DacColour{40, 0, 0}));
        EXPECT_EQ(Dac(pc, 60), (DacColour{63, 20, 20}));
        EXPECT_EQ(Dac(pc, 5), (DacColour{50, 0, 50}));
      })
      .UntilScanned()
      .Check([&] {
        EXPECT_EQ(Dac(pc, 60), (DacColour{63, 20, 20}));
      })
      .Wait(10)
      .Check([&] {
        // One step a frame once the list is complete.
        EXPECT_EQ(Dac(pc, 4), (DacColour{30, 0, 0}));
        EXPECT_EQ(Dac(pc, 60), (DacColour{53, 10, 10}));
        EXPECT_EQ(Dac(pc, 5), (DacColour{40, 10, 40}));
      })
      .Wait(60)  // about a second after the last record
      .Check([&] {
        EXPECT_EQ(Dac(pc, 4), (DacColour{0, 0, 0}));
        EXPECT_EQ(Dac(pc, 60), (DacColour{0, 0, 0}));
        EXPECT_EQ(Dac(pc, 5), (DacColour{25, 25, 25}));
        // The other colours are untouched.
        EXPECT_EQ(Dac(pc, 2), (DacColour{0, 42, 0}));
        EXPECT_EQ(Dac(pc, 59), (DacColour{21, 63, 63}));
      })
      .Run();
}

// --- The whole screen -------------------------------------------------------------------------

// The browser screen after a scan, as the monitor shows it. Set ZENTIL_UPDATE_GOLDEN=1 to write
// a new baseline; a failing run leaves its frame in the build folder.
TEST(BrowserScreen, MatchesTheGoldenFrame) {
  TempFolder folder;
  folder.MakeFolder("GROUPS");
  folder.MakeFolder("1996");
  folder.Write("BLOCKS.ANS", WithSauce(Bytes(800), "Blocks of Colour", "Artist"));
  folder.Write("LOGO.BIN", WithSauce(Bytes(400), "A Logo", "Someone Else"));
  folder.Write("PHOTO.GIF", Bytes(50));
  folder.Write("README.TXT", Bytes(50));
  folder.Write("FILE_ID.DIZ", Bytes(50));
  machine::Frame frame;
  BrowserSession session(folder);
  session.UntilScanned().Wait(70).Keys("Down", 2).Capture(&frame).Wait(1).Run();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 400);

  testing::ExpectGoldenFrame(frame, "tests/browser/golden", "browser");
}

}  // namespace
}  // namespace zentil
