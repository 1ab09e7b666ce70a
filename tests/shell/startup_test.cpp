#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/prompt.h"
#include "host/headless/runner.h"
#include "host/headless/script.h"
#include "host/headless/text_screen.h"
#include "machine/bios/bda.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/drives.h"
#include "platform/fonts.h"
#include "platform/pc.h"
#include "shell/main_program.h"
#include "shell/temp_machine.h"
#include "state/globals.h"
#include "state/settings.h"

namespace zentil {
namespace {

using Lines = std::vector<std::string>;

constexpr uint8_t kKeyboardVector = 0x09;

const Lines kReportStart = {
    "ZENTiL '96 (v4.48)", "", "Checking independencies...", "", "Keyboard drivers installed.", "",
};

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Drops the blank rows at the end of a screen.
Lines TrimBottom(Lines lines) {
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

// The real program on a headless machine over a temporary drive C:, started as the runner starts
// it: the prompt line, then the program. The machine stays for inspection after the run.
class ProgramRun {
 public:
  ProgramRun() {
    config.useMountTable = false;
    config.rootPath = folder.path().string();
    config.startDirectory = folder.path().string();
  }
  ~ProgramRun() { AttachMachine(nullptr); }

  // Runs the program with the key script `script`; `before` runs on the machine before the
  // prompt, as whatever ran on the PC before would have.
  void Run(const std::string& script, uint64_t maxFrames = 3000,
           const std::function<void(machine::Machine&)>& before = {}) {
    const host::ParsedScript parsed = host::ParseScript(script);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    hostPtr = std::make_unique<host::HeadlessHost>(host::ScheduleScript(parsed.commands), maxFrames,
                                                   console, messages);
    pc = std::make_unique<machine::Machine>(config, *hostPtr);
    AttachMachine(pc.get());
    if (before)
      before(*pc);
    vectorBefore = pc->ReadVector(kKeyboardVector);
    try {
      host::ShowStartPrompt(*pc, config.commandLine);
      ProgramMain();
      ADD_FAILURE() << "the program returned";
    } catch (const machine::ProgramTerminated& end) {
      exitCode = end.exitCode;
    } catch (const host::HostStop& stop) {
      exitCode = stop.exitCode;
    }
  }

  Lines Screen() const { return TrimBottom(SplitLines(host::ReadTextScreen(*pc))); }
  // Characters and attributes of the whole 80 × 25 screen.
  std::vector<uint8_t> Cells() const {
    std::vector<uint8_t> cells(4000);
    pc->ReadBlock(host::kTextMemoryStart, cells.data(), cells.size());
    return cells;
  }
  std::string Capture(const std::string& name) const {
    std::ifstream in(folder.path() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string CapturePath(const std::string& name) const { return (folder.path() / name).string(); }

  testing::TempFolder folder;
  machine::MachineConfig config;
  std::ostringstream console;
  std::ostringstream messages;
  std::unique_ptr<host::HeadlessHost> hostPtr;
  std::unique_ptr<machine::Machine> pc;
  machine::FarPtr vectorBefore;
  int exitCode = -1;
};

// Writes `text` through the BIOS teletype, as a program that ran before would have left it.
void Teletype(machine::Machine& pc, const std::string& text) {
  for (char c : text) {
    machine::Regs r;
    r.ax = machine::Word(0x0E, static_cast<uint8_t>(c));
    pc.Int(0x10, r);
  }
}

void SetMode(machine::Machine& pc, uint8_t mode) {
  machine::Regs r;
  r.ax = mode;
  pc.Int(0x10, r);
}

// --- The report's lines ---------------------------------------------------------------------

TEST(StartUpReport, CdRomLines) {
  struct Case {
    CdRomFacts facts;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {{false, 2, 21, 2, 3}, {"MSCDEX not detected.", ""}},
      {{true, 2, 21, 2, 3},
       {"MSCDEX v2.21 detected.", "2 CD-ROM drive(s) detected assigned from drive D:", ""}},
      {{true, 2, 5, 1, 0},
       {"MSCDEX v2.5 detected.", "1 CD-ROM drive(s) detected assigned from drive A:", ""}},
      {{true, 10, 0, 12, 25},
       {"MSCDEX v10.0 detected.", "12 CD-ROM drive(s) detected assigned from drive Z:", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CdRomReport(c.facts), c.lines);
}

TEST(StartUpReport, NetworkLines) {
  EXPECT_EQ(NetworkReport(false, false), (Lines{"Network not detected.", ""}));
  EXPECT_EQ(NetworkReport(true, false), (Lines{"LANtastic/MicroSoft LAN network detected.", ""}));
  EXPECT_EQ(NetworkReport(false, true),
            (Lines{"Network not detected.", "Netware v2.15 NetBIOS emulation detected.", ""}));
  EXPECT_EQ(NetworkReport(true, true), (Lines{"LANtastic/MicroSoft LAN network detected.",
                                              "Netware v2.15 NetBIOS emulation detected.", ""}));
}

TEST(StartUpReport, ExitLine) {
  EXPECT_EQ(ExitLine(), "ZENTiL'98 v5.00           www.zentil.example.org (yeah right)");
}

// --- The program, end to end --------------------------------------------------------------

const Lines kPlainReport =
    Concat({kReportStart, {"MSCDEX not detected.", "", "Network not detected.", ""}});

TEST(StartUp, PrintsTheReportBelowThePromptAndWaitsForTheBrowser) {
  ProgramRun run;
  run.folder.MakeFolder("ART");
  run.config.startDirectory = (run.folder.path() / "ART").string();
  // Frame 20 is within the report's pause, before the browser paints its screen.
  run.Run("wait 20; screen " + run.CapturePath("during.txt") + "; wait 25; key Esc");
  EXPECT_EQ(run.exitCode, 0);

  const Lines during = TrimBottom(SplitLines(run.Capture("during.txt")));
  const Lines expected =
      Concat({{"C:\\ART>zentil"}, kPlainReport, {"XMS manager detected... initialising."}});
  EXPECT_EQ(during, expected);
}

TEST(StartUp, MirrorsTheReportAndTheExitLineToStandardOutput) {
  ProgramRun run;
  run.Run("wait 45; key Esc");
  EXPECT_EQ(run.exitCode, 0);
  // The prompt is the host's own; only what the program printed is mirrored.
  EXPECT_EQ(SplitLines(run.console.str()),
            Concat({kPlainReport, {"XMS manager detected... initialising.", ExitLine()}}));
}

TEST(StartUp, EndsWithTheExitLineAloneOnAPlainScreen) {
  ProgramRun run;
  run.Run("wait 45; key Esc");
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.Screen(), Lines{ExitLine()});
  const std::vector<uint8_t> cells = run.Cells();
  for (size_t i = 1; i < cells.size(); i += 2)
    ASSERT_EQ(cells[i], 0x07) << "cell " << i / 2;
  EXPECT_EQ(run.pc->Read8(machine::bda::kVideoMode), 3);
  EXPECT_EQ(run.pc->Read8(machine::bda::kRowsMinusOne), 24);
  EXPECT_TRUE(run.pc->vga().attribute().modeControl.blinkEnable());
  EXPECT_FALSE(run.pc->vga().crtc().cursorStart.cursorDisabled());
  // The cursor waits on the line below the exit line.
  EXPECT_EQ(run.pc->Read16(machine::bda::kCursorPositions), 0x0100);
  // The ROM font is back in place of the browser's pictograms.
  const uint8_t* font = run.pc->vga().Plane(2);
  EXPECT_NE(std::vector<uint8_t>(font + 192 * 32, font + 192 * 32 + 16),
            std::vector<uint8_t>(BrowserFont.begin() + 192 * 16, BrowserFont.begin() + 193 * 16));
}

TEST(StartUp, LoadsTheBrowserFontAndHidesTheCursor) {
  // Stopped by the host while the browser runs, to see what start-up left for it.
  ProgramRun run;
  run.Run("", 50);
  EXPECT_EQ(run.exitCode, host::kExitFrameLimit);
  const uint8_t* font = run.pc->vga().Plane(2);
  for (int glyph : {192, 196, 202, 224, int{'A'}}) {
    EXPECT_EQ(std::vector<uint8_t>(font + glyph * 32, font + glyph * 32 + 16),
              std::vector<uint8_t>(BrowserFont.begin() + glyph * 16,
                                   BrowserFont.begin() + (glyph + 1) * 16))
        << glyph;
  }
  EXPECT_TRUE(run.pc->vga().crtc().cursorStart.cursorDisabled());
}

TEST(StartUp, WaitsOnTheClockAndDropsKeysTypedDuringTheReport) {
  ProgramRun run;
  // Esc typed at once lands in the report's pause and is discarded with the other typed keys;
  // the program ends only at the second Esc.
  run.Run("key Esc; key x; wait 10; screen " + run.CapturePath("pause.txt") + "; wait 30; screen " +
          run.CapturePath("after.txt") + "; key Esc");
  EXPECT_EQ(run.exitCode, 0);
  // Frame 14 (200 ms) is within the 400 ms pause, frame 44 (630 ms) after it.
  const std::string pause = run.Capture("pause.txt");
  const std::string after = run.Capture("after.txt");
  EXPECT_NE(pause.find("XMS manager detected"), std::string::npos);
  EXPECT_EQ(pause.find("Current Directory:"), std::string::npos);
  EXPECT_NE(after.find("Current Directory:"), std::string::npos);
  EXPECT_GE(run.hostPtr->Frames(), 44u);
}

TEST(StartUp, WithoutXmsPrintsTheWholeReportAndEndsWithCode4) {
  ProgramRun run;
  run.config.xmsKb = 0;
  run.Run("wait 45; key Esc");
  EXPECT_EQ(run.exitCode, kExitNoXms);
  const Lines report = Concat({kPlainReport, {"Sorry, but XMS is required for ZENTiL 3+."}});
  EXPECT_EQ(run.Screen(), Concat({{"C:\\>zentil"}, report}));
  EXPECT_EQ(SplitLines(run.console.str()), report);
  EXPECT_EQ(run.pc->ReadVector(kKeyboardVector), run.vectorBefore);
  // Nothing of the browser: no screen, no font.
  EXPECT_FALSE(run.pc->vga().crtc().cursorStart.cursorDisabled());
}

TEST(StartUp, RestoresTheKeyboardVectorOnEveryWayOut) {
  struct Case {
    const char* what;
    uint32_t xmsKb;
    std::string script;
    uint64_t maxFrames;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"normal exit", 65535, "wait 45; key Esc", 3000, 0},
      {"no XMS driver", 0, "", 3000, kExitNoXms},
      {"the host ends the run during the pause", 65535, "", 10, host::kExitFrameLimit},
      {"the host ends the run in the browser", 65535, "", 100, host::kExitFrameLimit},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.config.xmsKb = c.xmsKb;
    run.Run(c.script, c.maxFrames);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(run.pc->ReadVector(kKeyboardVector), run.vectorBefore) << c.what;
  }
}

TEST(StartUp, InModeThreeTheReportContinuesBelowTheScreen) {
  ProgramRun run;
  run.Run("wait 20; screen " + run.CapturePath("s.txt") + "; wait 25; key Esc", 3000,
          [](machine::Machine& pc) { Teletype(pc, "C:\\>dir\r\nEARLIER OUTPUT\r\n\r\n"); });
  ASSERT_EQ(run.exitCode, 0);
  const Lines screen = SplitLines(run.Capture("s.txt"));
  const Lines expected = Concat({{"C:\\>dir", "EARLIER OUTPUT", "", "C:\\>zentil"}, kPlainReport});
  ASSERT_GE(screen.size(), expected.size());
  EXPECT_EQ(Lines(screen.begin(), screen.begin() + static_cast<long>(expected.size())), expected);
}

TEST(StartUp, InAnyOtherModeTheScreenIsClearedFirst) {
  for (uint8_t mode : {uint8_t{0x01}, uint8_t{0x02}, uint8_t{0x13}}) {
    ProgramRun run;
    run.Run("wait 20; screen " + run.CapturePath("s.txt") + "; wait 25; key Esc", 3000,
            [mode](machine::Machine& pc) {
              SetMode(pc, mode);
              Teletype(pc, "EARLIER OUTPUT\r\n");
            });
    ASSERT_EQ(run.exitCode, 0) << int{mode};
    const Lines screen = SplitLines(run.Capture("s.txt"));
    const Lines expected = Concat({kPlainReport, {"XMS manager detected... initialising."}});
    ASSERT_GE(screen.size(), expected.size());
    EXPECT_EQ(Lines(screen.begin(), screen.begin() + static_cast<long>(expected.size())), expected)
        << int{mode};
    EXPECT_EQ(run.pc->Read8(machine::bda::kVideoMode), 3);
  }
}

TEST(StartUp, ReportsTheCdRomDrivesAndTheNetwork) {
  ProgramRun run;
  run.folder.MakeFolder("CD1");
  run.folder.MakeFolder("CD2");
  run.folder.MakeFolder("NET");
  run.config.extraDrives = {
      {'D', (run.folder.path() / "CD1").string(), machine::DriveKind::kCdRom},
      {'E', (run.folder.path() / "CD2").string(), machine::DriveKind::kCdRom},
      {'F', (run.folder.path() / "NET").string(), machine::DriveKind::kNetwork},
  };
  run.config.netBiosEmulation = true;
  run.Run("wait 45; key Esc");
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(SplitLines(run.console.str()),
            Concat({kReportStart,
                    {"MSCDEX v2.21 detected.", "2 CD-ROM drive(s) detected assigned from drive D:",
                     "", "LANtastic/MicroSoft LAN network detected.",
                     "Netware v2.15 NetBIOS emulation detected.", "",
                     "XMS manager detected... initialising.", ExitLine()}}));
}

TEST(StartUp, StartsEverySettingFromItsDefault) {
  Settings.iceColour = 1;
  Settings.videoMode = 3;
  Settings.quitRequested = 1;
  ProgramRun run;
  run.Run("wait 45; key Esc");
  ASSERT_EQ(run.exitCode, 0);
  // The browser ran (the quit request of an earlier run did not carry over) and left the rest.
  EXPECT_GE(run.hostPtr->Frames(), 45u);
  EXPECT_EQ(Settings.videoMode, 0);
  EXPECT_EQ(Settings.iceColour, 0);
}

// --- Start-up and shutdown called on their own, as the program's main calls them ------------

// A machine for calling StartUp and ShutDown directly, without the program's main around them.
class DirectRun {
 public:
  DirectRun() {
    config.useMountTable = false;
    config.rootPath = folder.path().string();
    config.startDirectory = folder.path().string();
  }
  ~DirectRun() { AttachMachine(nullptr); }

  void Boot() {
    pc = std::make_unique<machine::Machine>(config, host);
    AttachMachine(pc.get());
    vectorBefore = pc->ReadVector(kKeyboardVector);
  }
  // Runs `step`, which ends the process, and returns its exit code.
  int ExitCodeOf(void (*step)()) {
    try {
      step();
    } catch (const machine::ProgramTerminated& end) {
      return end.exitCode;
    }
    ADD_FAILURE() << "the process did not end";
    return -1;
  }

  testing::TempFolder folder;
  machine::MachineConfig config;
  std::ostringstream console;
  std::ostringstream messages;
  host::HeadlessHost host{{}, 3000, console, messages};
  std::unique_ptr<machine::Machine> pc;
  machine::FarPtr vectorBefore;
};

TEST(ShutDown, ReturnsToTheStartDriveAndDirectory) {
  DirectRun run;
  run.folder.MakeFolder("ART");
  run.folder.MakeFolder("FLOPPY/GAMES");
  run.config.startDirectory = (run.folder.path() / "ART").string();
  run.config.extraDrives = {
      {'A', (run.folder.path() / "FLOPPY").string(), machine::DriveKind::kRemovable}};
  run.Boot();

  StartUp();
  EXPECT_EQ(startDirectory.View(), "C:\\ART");
  EXPECT_EQ(currentDirectory.View(), "C:\\ART");
  // What the browser does when the user opens drive A: and a directory there.
  SetCurrentDrive(0);
  ChangeDirectory(ShortString("GAMES"));
  ASSERT_EQ(GetCurrentDirectory().View(), "A:\\GAMES");

  EXPECT_EQ(run.ExitCodeOf([] { ShutDown(); }), 0);
  EXPECT_EQ(GetCurrentDrive(), 2);
  EXPECT_EQ(GetCurrentDirectory().View(), "C:\\ART");
  EXPECT_EQ(run.pc->ReadVector(kKeyboardVector), run.vectorBefore);
}

TEST(ShutDown, IgnoresAStartDirectoryThatIsGone) {
  DirectRun run;
  run.folder.MakeFolder("GONE");
  run.config.startDirectory = (run.folder.path() / "GONE").string();
  run.Boot();

  StartUp();
  ChangeDirectory(ShortString("C:\\"));
  std::filesystem::remove(run.folder.path() / "GONE");
  EXPECT_EQ(run.ExitCodeOf([] { ShutDown(); }), 0);
  EXPECT_EQ(GetCurrentDirectory().View(), "C:\\");
  EXPECT_EQ(SplitLines(run.console.str()).back(), ExitLine());
}

TEST(StartUp, WithoutXmsRemovesTheHooksItselfBeforeItEnds) {
  DirectRun run;
  run.config.xmsKb = 0;
  run.Boot();
  EXPECT_EQ(run.ExitCodeOf([] { StartUp(); }), kExitNoXms);
  EXPECT_EQ(run.pc->ReadVector(kKeyboardVector), run.vectorBefore);
}

}  // namespace
}  // namespace zentil
