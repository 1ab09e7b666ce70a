// The headless front end end to end: the text mode demonstration and the program on a whole
// machine, driven by key scripts, and the zentil-headless command itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/runner.h"
#include "host/headless/script.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "shell/demo.h"
#include "shell/main_program.h"

namespace zentil::host {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zentil-run-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Runs `entry` on a fresh machine started in the test's directory, with `script`.
  int Run(ProgramEntry entry, const std::string& script, uint64_t maxFrames = 5000,
          uint32_t xmsKb = 65535) {
    const ParsedScript parsed = ParseScript(script);
    EXPECT_EQ(parsed.error, "") << script;
    console_.str("");
    messages_.str("");
    HeadlessHost host(ScheduleScript(parsed.commands), maxFrames, console_, messages_);
    RunOptions options;
    options.startDirectory = dir_.string();
    options.xmsKb = xmsKb;
    machine::MachineConfig config = MakeMachineConfig(options);
    config.useMountTable = false;
    const int code = RunProgram(config, host, entry);
    host.ReportUnfinished();
    return code;
  }

  fs::path dir_;
  std::ostringstream console_;
  std::ostringstream messages_;
};

TEST_F(HeadlessRunTest, TheDemonstrationShowsTheFourTextSetUps) {
  const std::string script = "wait 3; screen " + Path("1.txt") + "; key Space; wait 3; screen " +
                             Path("2.txt") + "; key Space; wait 3; screen " + Path("3.txt") +
                             "; key Space; wait 3; screen " + Path("4.txt") + "; key Esc";
  EXPECT_EQ(Run(&RunDemo, script), 0);
  struct Case {
    const char* file;
    size_t rows;
    const char* heading;
  };
  const Case cases[] = {
      {"1.txt", 25, "80 x 25 text, 8x16 font, 400 lines"},
      {"2.txt", 43, "80 x 43 text, 8x8 font, 350 lines"},
      {"3.txt", 50, "80 x 50 text, 8x8 font, 400 lines"},
      {"4.txt", 25, "40 x 25 text, 8x16 font, 400 lines"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Lines(Read(Path(c.file)));
    ASSERT_EQ(lines.size(), c.rows) << c.file;
    EXPECT_NE(lines[0].find("ZENTiL text modes"), std::string::npos) << c.file;
    EXPECT_NE(lines[1].find(c.heading), std::string::npos) << c.file << ": " << lines[1];
    // The glyph table: code 1 (☺) opens its first row, ▓ (B2h) shows in the twelfth.
    EXPECT_NE(lines[4].find("\u263A"), std::string::npos) << c.file;
    EXPECT_NE(lines[15].find("\u2593"), std::string::npos) << c.file;
  }
  EXPECT_NE(console_.str().find("ZENTiL text mode demonstration ended.\n"), std::string::npos);
}

TEST_F(HeadlessRunTest, ScriptedKeysReachTheBiosAsTheUsLayoutTypesThem) {
  EXPECT_EQ(Run(&RunDemo, "wait 2; type aZ!; key Up F1 NumLock KP5 Enter; wait 2; key Esc"), 0);
  const std::vector<std::string> expected = {
      "Key 1E61h 'a'", "Key 2C5Ah 'Z'", "Key 0221h '!'", "Key 4800h",
      "Key 3B00h",     "Key 4C35h '5'", "Key 1C0Dh",     "ZENTiL text mode demonstration ended.",
  };
  EXPECT_EQ(Lines(console_.str()), expected) << console_.str();
}

TEST_F(HeadlessRunTest, AHeldKeyRepeats) {
  // About 1.4 s of holding: the first press, then repeats after the typematic delay.
  EXPECT_EQ(Run(&RunDemo, "wait 2; hold x 100; wait 2; key Esc"), 0);
  const size_t presses = Count(console_.str(), "Key 2D78h 'x'");
  EXPECT_GE(presses, 3u) << console_.str();
  EXPECT_LE(presses, 40u) << console_.str();
}

// What a program with the two keyboard hooks sees, frame by frame, while a script holds Down
// and then types a letter.
struct HookView {
  uint8_t downHeld;
  uint8_t downInTable;  // extendedKeyDown[50h]
  uint8_t aInTable;     // charKeyDown['a']
};
std::vector<HookView> hookViews;

void WatchTheHooks() {
  InstallKeyboardHook();
  InstallArrowHook();
  for (int frame = 0; frame < 120; ++frame) {
    WaitVerticalRetrace();
    hookViews.push_back({downHeld, extendedKeyDown[0x50], charKeyDown['a']});
  }
  RemoveArrowHook();
  RemoveKeyboardHook();
}

TEST_F(HeadlessRunTest, AScriptedHoldShowsInTheHooksFlagsAndTables) {
  hookViews.clear();
  // Down goes down at frame 10 and stays for 60 frames, past the typematic delay; "a" follows.
  EXPECT_EQ(Run(&WatchTheHooks, "wait 10; hold Down 60; wait 10; key a; wait 30"), 0);
  ASSERT_EQ(hookViews.size(), 120u);
  const auto held = [&](size_t from, size_t to) {
    for (size_t f = from; f < to; ++f) {
      if (!hookViews[f].downHeld)
        return false;
    }
    return true;
  };
  EXPECT_EQ(hookViews[5].downHeld, 0);
  EXPECT_TRUE(held(15, 65)) << "the flag stays 1 through the repeats";
  EXPECT_EQ(hookViews[80].downHeld, 0) << "and 0 after the release";
  // Nothing reads the keys, so the oldest unread key, Down, stays marked in the scan-code table;
  // the character table never marks "a" behind it.
  EXPECT_EQ(hookViews[5].downInTable, 0);
  EXPECT_EQ(hookViews[30].downInTable, 1);
  EXPECT_EQ(hookViews[110].downInTable, 1);
  for (const HookView& v : hookViews)
    EXPECT_EQ(v.aInTable, 0);
}

TEST_F(HeadlessRunTest, CloseEndsTheProgramTheOrderlyWay) {
  EXPECT_EQ(Run(&RunDemo, "wait 10; close"), 0);
  EXPECT_NE(console_.str().find("demonstration ended"), std::string::npos);
  EXPECT_EQ(Run(&ProgramMain, "wait 30; close"), 0);
}

TEST_F(HeadlessRunTest, AProgramThatDoesNotEndStopsAtTheFrameLimit) {
  EXPECT_EQ(Run(&RunDemo, "wait 5; key a", 40), kExitFrameLimit);
  EXPECT_EQ(messages_.str(), "zentil-headless: the program did not end within 40 frames\n");
  EXPECT_NE(console_.str().find("Key 1E61h 'a'"), std::string::npos);
}

TEST_F(HeadlessRunTest, TheProgramGetsTheExtendedMemoryAsked) {
  // Without an XMS driver the program ends with code 4.
  EXPECT_EQ(Run(&ProgramMain, "", 5000, 0), 4);
}

TEST_F(HeadlessRunTest, RunsAreTheSameFrameForFrame) {
  auto capture = [&](const std::string& tag) {
    const std::string script = "wait 4; key Space; wait 3; type q; wait 2; shot " +
                               Path(tag + ".png") + "; vram " + Path(tag + ".bin") + "; key Esc";
    EXPECT_EQ(Run(&RunDemo, script), 0);
    return Read(Path(tag + ".png")) + Read(Path(tag + ".bin"));
  };
  const std::string first = capture("first");
  ASSERT_GT(first.size(), 0x8000u);
  EXPECT_EQ(capture("second"), first);
}

// --- The command ---------------------------------------------------------------------------

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs `program` (default: the headless front end) with `arguments` and `input` on its standard
// input.
Outcome Command(const std::string& arguments, const std::string& input = "",
                const std::string& program = std::string(ZENTIL_BINARY_DIR) + "/zentil-headless") {
  std::string command = program + " " + arguments;
  if (!input.empty())
    command = "printf '%s' '" + input + "' | " + command;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  Outcome outcome;
  if (pipe == nullptr)
    return outcome;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    outcome.output.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(HeadlessCommand, AnswersEachKindOfCommandLine) {
  const std::string dir = fs::temp_directory_path().string();
  struct Case {
    std::string arguments;
    std::string input;
    int exitCode;
    std::string output;  // a part of what it prints
  };
  const std::vector<Case> cases = {
      {"--help", "", 0, "Usage: zentil-headless"},
      {"--version", "", 0, "zentil-headless 0."},
      {"--frames 3", "", 2, "zentil-headless: The following argument was not expected: --frames"},
      {"--dir /no/such/dir", "", 2, "zentil-headless: cannot open /no/such/dir: No such file"},
      {"/no/such/dir", "", 2, "zentil-headless: cannot open /no/such/dir: No such file"},
      {"--keys 'wait 1; jump'", "", 2, "zentil-headless: --keys: line 1: unknown command 'jump'"},
      {"--script /no/such/script", "", 2, "zentil-headless: cannot read /no/such/script"},
      {"--demo --dir " + dir + " --keys 'wait 3; type ok; key Esc'", "", 0, "Key 186Fh 'o'"},
      {"--demo --dir " + dir + " --script -", "wait 2\ntype k\nkey Esc\n", 0, "Key 256Bh 'k'"},
      {"--demo --dir " + dir + " --max-frames 20", "", 124,
       "zentil-headless: the program did not end within 20 frames"},
      {"--demo --dir " + dir + " --keys 'wait 2; shot /no/such/dir/a.png'", "", 1,
       "zentil-headless: cannot"},
      // The program ends before the script reaches its capture: no capture, so not 0.
      {"--demo --dir " + dir + " --keys 'wait 3; key Esc; wait 100; screen " + dir + "/never.txt'",
       "", 1, "zentil-headless: the run ended before " + dir + "/never.txt was written (frame"},
      {"--xms 0 --dir " + dir, "", 4, ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Command(c.arguments, c.input);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.output), std::string::npos) << c.arguments << "\n"
                                                                << outcome.output;
  }
}

// `zentil-headless FILE`: the browser in the file's folder, the file open in the viewer at once
// (its long host name reached through its DOS alias), and Esc back to the folder's list with the
// file's entry there, before the orderly end.
TEST(HeadlessCommand, APathNamingAFileOpensItInTheViewer) {
  // The folder's own name fits 8.3: an alias such as ZENTI~3 would be counted among the other
  // tests' folders in the temporary directory, which come and go while this one runs, and could
  // name another folder by the time DOS reads it.
  std::string pattern = (fs::temp_directory_path() / "zoXXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "Opened at once.ans") << "\x1b[1;33mOPENED FROM THE COMMAND LINE\r\n";
  std::ofstream(dir / "OTHER.ANS") << "another piece\r\n";
  const std::string viewer = (dir / "viewer.txt").string();
  const std::string browser = (dir / "browser.txt").string();
  // Appended piece by piece, past GCC 12's false -Wrestrict for `"'" + std::string`.
  std::string arguments(1, '\'');
  arguments.append((dir / "Opened at once.ans").string())
      .append("' --keys 'wait 150; screen ")
      .append(viewer)
      .append("; key Esc; wait 20; screen ")
      .append(browser)
      .append("; close'");
  const Outcome outcome = Command(arguments);
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string shownInViewer = read(viewer);
  const std::string shownInBrowser = read(browser);
  fs::remove_all(dir);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_EQ(shownInViewer.rfind("OPENED FROM THE COMMAND LINE", 0), 0u) << shownInViewer;
  EXPECT_EQ(shownInBrowser.find("OPENED FROM"), std::string::npos) << shownInBrowser;
  EXPECT_NE(shownInBrowser.find("OPENED~1.ANS"), std::string::npos) << shownInBrowser;
  EXPECT_NE(shownInBrowser.find("OTHER.ANS"), std::string::npos) << shownInBrowser;
}

// `zentil-headless --find TEXT PATH`: the browser starts with the results of that search, and
// Esc leads from them to the folder itself.
TEST(HeadlessCommand, FindStartsWithTheResultsOfTheSearch) {
  std::string pattern = (fs::temp_directory_path() / "zfXXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  fs::create_directories(dir / "GROUP");
  std::ofstream(dir / "GROUP" / "The Acid Trip.ans") << "found by its long name\r\n";
  std::ofstream(dir / "OTHER.ANS") << "not found\r\n";
  const std::string results = (dir / "results.txt").string();
  const std::string folder = (dir / "folder.txt").string();
  std::string arguments = "--find 'ACID' '";
  arguments.append(dir.string())
      .append("' --keys 'wait 150; screen ")
      .append(results)
      .append("; key Esc; wait 20; screen ")
      .append(folder)
      .append("; close'");
  const Outcome outcome = Command(arguments);
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string shownResults = read(results);
  const std::string shownFolder = read(folder);
  fs::remove_all(dir);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(shownResults.find("Search: ACID (1 found)"), std::string::npos) << shownResults;
  EXPECT_NE(shownResults.find("THEACI~1.ANS"), std::string::npos) << shownResults;
  EXPECT_EQ(shownResults.find("OTHER.ANS"), std::string::npos) << shownResults;
  EXPECT_EQ(shownFolder.find("Search:"), std::string::npos) << shownFolder;
  EXPECT_NE(shownFolder.find("OTHER.ANS"), std::string::npos) << shownFolder;
  EXPECT_NE(shownFolder.find("GROUP"), std::string::npos) << shownFolder;
}

// The window front end answers its command line before it opens a window, so none of these needs
// a display (and none may open one: DISPLAY is taken away).
TEST(WindowCommand, AnswersTheCommandLineBeforeOpeningAWindow) {
  const std::string file = std::string(ZENTIL_SOURCE_DIR) + "/README.md";
  struct Case {
    std::string arguments;
    int exitCode;
    std::string output;  // a part of what it prints
  };
  const std::vector<Case> cases = {
      {"--help", 0, "Usage: zentil [OPTION] [PATH]"},
      {"--version", 0, "zentil 0."},
      {"--frames 3", 2, "zentil: The following argument was not expected: --frames"},
      {"--xms 70000", 2, "zentil: --xms: needs a number of KB from 0 to 65535, not '70000'"},
      {"/no/such/art", 2, "zentil: cannot open /no/such/art: No such file or directory"},
      {"--dir /no/such/art", 2, "zentil: cannot open /no/such/art: No such file or directory"},
      {"/a /b", 2, "zentil: The following argument was not expected: /b"},
      {"--dir /a /b", 2, "PATH or with --dir, not both"},
      {"/dev/null", 2, "zentil: cannot open /dev/null: neither a folder nor a regular file"},
      {"--find acid " + file, 2, "--find searches a folder, not a file"},
      {"--find ''", 2, "zentil: --find: needs a text of 1 to 30 characters"},
      // A good command line goes on to the window, which there is no display for.
      {file, 1, "zentil: cannot open a window: "},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Command(c.arguments, "",
                                    "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                        std::string(ZENTIL_BINARY_DIR) + "/zentil");
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.output), std::string::npos) << c.arguments << "\n"
                                                                << outcome.output;
  }
}

}  // namespace
}  // namespace zentil::host
