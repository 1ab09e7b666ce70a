// The dispatcher: decisions by extension and name, and each action end to end from the browser,
// with host programs that print a line and end with a known code.
#include "viewer/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using testing::FrameText;
using testing::ScreenText;
using testing::TempFolder;
using testing::ViewerBrowser;

PString<13> Stored(std::string_view name, char pad = '\0') {
  PString<13> s(name);
  s.PadTo(13, pad);
  return s;
}

// --- Decisions
// ------------------------------------------------------------------------------------

TEST(ExtensionOf, TakesUpToThreeCharactersAfterTheFirstDotPaddingIncluded) {
  struct Case {
    PString<13> name;
    std::string extension;
  };
  const Case cases[] = {
      {Stored("ART.ANS"), "ANS"},
      {Stored("README"), ""},
      {Stored("A.B"), std::string("B\0\0", 3)},  // a short extension carries its padding
      {Stored("ARCHIVE.TAR.GZ"), "TAR"},
      {PString<13>("NOPAD.BI"), "BI"},
      {Stored("X."), std::string("\0\0\0", 3)},
      {Stored("."), std::string("\0\0\0", 3)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtensionOf(c.name), c.extension) << c.name.Str();
}

TEST(DispatchActionFor, ComparesTheExtensionExactly) {
  using A = DispatchAction;
  const std::pair<std::string, A> cases[] = {
      {"GIF", A::kWaitAndRestoreText},
      {"PCX", A::kWaitAndRestoreText},
      {"EXE", A::kRunProgram},
      {"COM", A::kRunProgram},
      {"BIN", A::kViewBinary},
      {"ASC", A::kViewExchanged},
      {"ANS", A::kViewText},
      {"", A::kViewText},
      {"exe", A::kViewText},  // DOS lists names in upper case; this one is a document
      {"BI", A::kViewText},
      {std::string("BI\0", 3), A::kViewText},
      {"ICE", A::kViewText},
  };
  for (const auto& [extension, action] : cases)
    EXPECT_EQ(DispatchActionFor(extension), action) << extension;
}

TEST(IsRefusedProgram, OnlyNamesThatBeginWithTheTwoProgramNames) {
  EXPECT_TRUE(IsRefusedProgram(Stored("ZT96.EXE")));
  EXPECT_TRUE(IsRefusedProgram(Stored("PICSHOW.EXE")));
  EXPECT_TRUE(IsRefusedProgram(PString<13>("ZT96.EXE")));
  EXPECT_FALSE(IsRefusedProgram(Stored("ZT96X.EXE")));
  EXPECT_FALSE(IsRefusedProgram(Stored("ZT96.COM")));
  EXPECT_FALSE(IsRefusedProgram(Stored("PICSHOW")));
}

TEST(ProgramPath, JoinsTheDirectoryAndTheNameWithOneBackslash) {
  struct Case {
    const char* directory;
    const char* shortened;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\", "C:", "C:\\GAME.EXE"},
      {"C:\\ART", "C:\\ART", "C:\\ART\\GAME.EXE"},
      {"D:\\A\\B\\", "D:\\A\\B", "D:\\A\\B\\GAME.EXE"},
  };
  for (const Case& c : cases) {
    ShortString directory(c.directory);
    const ShortString path = ProgramPath(directory, Stored("GAME.EXE"));
    EXPECT_EQ(directory.Str(), c.shortened);
    EXPECT_EQ(path.Str(), std::string(c.path) + std::string(5, '\0'));  // the name's padding
  }
}

TEST(ProgramReport, GivesTheNumbersInDecimalWithoutPadding) {
  EXPECT_EQ(ProgramReport(1, 0, ShortString("C:\\ART\\TOOL.EXE")),
            "[ExitCode:1] [Error:0] [Filename:C:\\ART\\TOOL.EXE]");
  EXPECT_EQ(ProgramReport(0x0100, 0, ShortString("C:\\X.EXE")),
            "[ExitCode:256] [Error:0] [Filename:C:\\X.EXE]");
  EXPECT_EQ(ProgramReport(0, 2, ShortString("C:\\X.EXE")),
            "[ExitCode:0] [Error:2] [Filename:C:\\X.EXE]");
}

// --- Pictures
// -------------------------------------------------------------------------------------

TEST(DispatchFile, APictureChangesNothingOnTheScreenUntilAKeyThenTheBrowserComesBack) {
  for (const char* name : {"ART.GIF", "ART.PCX"}) {
    TempFolder folder;
    folder.Write(name, {'G', 'I', 'F'});
    ViewerBrowser session(folder);
    std::vector<uint8_t> before(4000);
    session.UntilScanned()
        .Wait(2)
        .Check([&] { CopyFromText(0, before.data(), before.size()); })
        .Keys("Enter")
        .Wait(30)
        .Check([&] {
          std::vector<uint8_t> now(4000);
          CopyFromText(0, now.data(), now.size());
          for (size_t i = 0; i < now.size(); ++i)
            ASSERT_EQ(now[i], before[i]) << name << " at " << i;
        })
        .Keys("Space")
        .Wait(5)
        .Check([&] {
          EXPECT_EQ(ScreenText(0, 0, 80), FrameText(0, 0, 80));
          EXPECT_EQ(FileList.count, 2);
        })
        .Run();
  }
}

// --- Programs
// -------------------------------------------------------------------------------------

// A host program: a shell script that prints `line` and ends with `exitCode`.
void WriteProgram(const TempFolder& folder, const std::string& name, const std::string& line,
                  int exitCode) {
  const std::string script =
      "#!/bin/sh\necho '" + line + "'\nexit " + std::to_string(exitCode) + "\n";
  folder.Write(name, std::vector<uint8_t>(script.begin(), script.end()));
  std::filesystem::permissions(folder.path() / name, std::filesystem::perms::owner_all);
}

TEST(DispatchFile, RunsAProgramInTheCurrentDirectoryAndReportsItsExitCodeInYellow) {
  TempFolder folder;
  folder.MakeFolder("ART");
  WriteProgram(folder, "ART/TOOL.EXE", "hello from the tool", 3);
  ViewerBrowser session(folder, "ART");
  session.UntilScanned()
      .Keys("Down", 2)  // past "/" and ".."
      .Check([] { EXPECT_EQ(testing::NameOf(EntryUnderCursor()), "TOOL.EXE"); })
      .Keys("Enter")
      .Wait(10)
      .Check([&] {
        // The child's output stays above the report line, which starts at column 5 of row 24.
        EXPECT_EQ(ScreenText(0, 0, 19), "hello from the tool");
        EXPECT_EQ(ScreenText(24, 0, 5), "     ");
        const std::string report = "[ExitCode:3] [Error:0] [Filename:C:\\ART\\TOOL.EXE.....]";
        EXPECT_EQ(ScreenText(24, 5, static_cast<int>(report.size())), report);
        EXPECT_EQ(testing::AttributeAt(24, 5), 0x0E);
        EXPECT_EQ(testing::AttributeAt(24, 55), 0x0E);
        EXPECT_EQ(session.console, "hello from the tool\n");
      })
      .Wait(30)
      .Check([] { EXPECT_EQ(ScreenText(0, 0, 5), "hello"); })  // until a key
      .Keys("Space")
      .Wait(5)
      .Check([] {
        EXPECT_EQ(ScreenText(0, 0, 80), FrameText(0, 0, 80));
        EXPECT_EQ(currentDirectory.Str(), "C:\\ART");
      })
      .Run();
}

TEST(DispatchFile, AProgramInTheRootRunsWithOneBackslash) {
  TempFolder folder;
  WriteProgram(folder, "GAME.COM", "game", 0);
  ViewerBrowser session(folder);
  session.UntilScanned()
      .Keys("Enter")
      .Wait(10)
      .Check([] {
        EXPECT_EQ(ScreenText(24, 5, 44), "[ExitCode:0] [Error:0] [Filename:C:\\GAME.COM");
        EXPECT_EQ(currentDirectory.Str(), "C:");  // until the browser reads it again
      })
      .Keys("Space")
      .Wait(5)
      .Check([] { EXPECT_EQ(currentDirectory.Str(), "C:\\"); })
      .Run();
}

TEST(DispatchFile, AProgramThatCannotBeStartedStillGetsItsReportLine) {
  TempFolder folder;
  folder.Write("BAD.EXE", {'M', 'Z'});  // not executable on the host
  ViewerBrowser session(folder);
  session.UntilScanned()
      .Keys("Enter")
      .Wait(10)
      .Check([] {
        const std::string report = "[ExitCode:0] [Error:5] [Filename:C:\\BAD.EXE......]";
        EXPECT_EQ(ScreenText(24, 5, static_cast<int>(report.size())), report);
      })
      .Keys("Space")
      .Run();
}

TEST(DispatchFile, ALongReportGoesOnOnTheNextRowAndMovesTheScreenUp) {
  TempFolder folder;
  const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";
  folder.MakeFolder(deep);
  WriteProgram(folder, deep + "/T.EXE", "top", 7);
  ViewerBrowser session(folder, deep);
  const std::string report =
      "[ExitCode:7] [Error:0] "
      "[Filename:C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\T.EXE"
      "........]";
  ASSERT_GT(report.size(), 75u);
  session.UntilScanned()
      .Keys("Down", 2)
      .Keys("Enter")
      .Wait(10)
      .Check([&] {
        EXPECT_EQ(ScreenText(23, 5, 75), report.substr(0, 75));
        EXPECT_EQ(ScreenText(24, 0, static_cast<int>(report.size() - 75)), report.substr(75));
        EXPECT_EQ(testing::AttributeAt(24, 0), 0x0E);
      })
      .Keys("Space")
      .Run();
}

TEST(DispatchFile, TheTwoRefusedNamesOnlyBeepAndASimilarNameIsRun) {
  struct Case {
    const char* name;
    bool runs;
  };
  for (const Case& c :
       {Case{"ZT96.EXE", false}, Case{"PICSHOW.EXE", false}, Case{"ZT96X.EXE", true}}) {
    TempFolder folder;
    WriteProgram(folder, c.name, "ran", 0);
    ViewerBrowser session(folder);
    session.UntilScanned().Keys("Enter").Wait(10).Check([&] {
      EXPECT_EQ(session.console == "ran\n", c.runs) << c.name;
      EXPECT_EQ(session.beeps, c.runs ? 0 : 1) << c.name;
      if (!c.runs) {
        EXPECT_EQ(ScreenText(0, 0, 80), FrameText(0, 0, 80));
      }
    });
    if (c.runs)
      session.Keys("Space");
    session.Run();
  }
}

// --- Documents
// ------------------------------------------------------------------------------------

TEST(DispatchFile, DocumentsAreViewedAsTextAndBinFilesAsPairs) {
  struct Case {
    const char* name;
    uint8_t isBinary;
  };
  for (const Case& c :
       {Case{"README", 0}, Case{"ART.ANS", 0}, Case{"ART.BIN", 1}, Case{"ART.ICE", 0}}) {
    TempFolder folder;
    folder.Write(c.name, {'A', 0x1F, 0x1A});
    ViewerBrowser session(folder);
    session.UntilScanned()
        .Keys("Enter")
        .Until(testing::Viewing)
        .Check([&] {
          EXPECT_EQ(View.isBinary, c.isBinary) << c.name;
          // As pairs, A in white on blue and the end at the character 26; as text, A and the
          // glyph of code 31.
          EXPECT_EQ(ScreenText(0, 0, 2), c.isBinary ? "A." : "A\x1f") << c.name;
          EXPECT_EQ(testing::AttributeAt(0, 0), c.isBinary ? 0x1F : 0x07) << c.name;
        })
        .Keys("Esc")
        .Wait(10)
        .Run();
  }
}

TEST(DispatchFile, AnAscFileExchangesTheGraphicsRenderingsForItsViewRestartsIncluded) {
  struct Case {
    int8_t videoMode;
    CanvasLayout layout;
  };
  for (const Case& c : {Case{1, CanvasLayout::blockLayout}, Case{2, CanvasLayout::pixelLayout},
                        Case{3, CanvasLayout::pixelLayout}, Case{0, CanvasLayout::textLayout}}) {
    TempFolder folder;
    folder.Write("ART.ASC", {'A', 0x1A});
    ViewerBrowser session(folder);
    Settings.videoMode = c.videoMode;
    session.UntilScanned()
        .Keys("Enter")
        .Until(testing::Viewing)
        .Check([&] {
          EXPECT_EQ(Settings.mcgaCode, 2);
          EXPECT_EQ(Settings.vgaCode, 1);
          EXPECT_EQ(View.canvas.layout, c.layout) << int{c.videoMode};
        })
        .Type("-")  // a restart with the previous kind
        .Wait(10)
        .Until(testing::Viewing)
        .Check([&] {
          EXPECT_EQ(Settings.mcgaCode, 2);
          EXPECT_EQ(Settings.vgaCode, 1);
        })
        .Keys("Esc")
        .Wait(10)
        .Check([] {
          EXPECT_EQ(Settings.mcgaCode, 1);
          EXPECT_EQ(Settings.vgaCode, 2);
        })
        .Run();
  }
}

TEST(DispatchFile, AnSvgaSettingIsViewedAsVgaAndComesBackAsVga) {
  TempFolder folder;
  folder.Write("ART.ANS", {'A', 0x1A});
  ViewerBrowser session(folder);
  Settings.videoMode = 3;
  session.UntilScanned()
      .Keys("Enter")
      .Until(testing::Viewing)
      .Check([] { EXPECT_EQ(View.canvas.layout, CanvasLayout::blockLayout); })
      .Keys("Esc")
      .Wait(10)
      .Check([] { EXPECT_EQ(Settings.videoMode, 2); })
      .Run();
}

}  // namespace
}  // namespace zentil
