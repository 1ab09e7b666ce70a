#include "host/headless/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "numbered_name.h"

namespace zentil::host {
namespace {

using Source = ScriptSource::Kind;

ParsedArgs<HeadlessOptions> Headless(std::vector<std::string_view> args) {
  return ParseHeadlessArgs(args);
}
ParsedArgs<WindowOptions> Window(std::vector<std::string_view> args) {
  return ParseWindowArgs(args);
}

TEST(HeadlessCommandLine, HasDefaultsForEverything) {
  const auto parsed = Headless({});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.output, "");
  EXPECT_EQ(parsed.options.run.startDirectory, "");
  EXPECT_EQ(parsed.options.run.xmsKb, 65535u);
  EXPECT_EQ(parsed.options.maxFrames, 100000u);
  EXPECT_TRUE(parsed.options.scripts.empty());
  EXPECT_FALSE(parsed.options.demo);
  EXPECT_EQ(parsed.options.run.reading.fonts, SauceFonts::kSauce);
  EXPECT_EQ(parsed.options.run.reading.ansi, AnsiReading::kClassic);
}

TEST(CommandLine, ReadsTheFontsAndTheReadingOfAnsiOnBothFrontEnds) {
  for (const auto& args : std::vector<std::vector<std::string_view>>{{"--fonts", "vga", "--modern"},
                                                                     {"--fonts=VGA", "--modern"}}) {
    const auto headless = Headless(args);
    ASSERT_EQ(headless.error, "");
    EXPECT_EQ(headless.options.run.reading.fonts, SauceFonts::kVga);
    EXPECT_EQ(headless.options.run.reading.ansi, AnsiReading::kModern);
    const auto window = Window(args);
    ASSERT_EQ(window.error, "");
    EXPECT_EQ(window.options.run.reading.fonts, SauceFonts::kVga);
    EXPECT_EQ(window.options.run.reading.ansi, AnsiReading::kModern);
  }
  EXPECT_EQ(Headless({"--fonts", "sauce"}).options.run.reading.fonts, SauceFonts::kSauce);
  EXPECT_EQ(Headless({"--fonts", "ibm"}).error.find("--fonts: needs sauce or vga, not 'ibm'"), 0u);
}

TEST(HeadlessCommandLine, ReadsEachOptionAndKeepsTheScriptsInOrder) {
  const auto parsed = Headless({"--dir", "/art", "--xms=0", "--keys", "key Esc", "--script",
                                "a.txt", "--script=-", "--keys=wait 1", "--max-frames", "500"});
  ASSERT_EQ(parsed.error, "");
  const HeadlessOptions& o = parsed.options;
  EXPECT_EQ(o.run.startDirectory, "/art");
  EXPECT_EQ(o.run.xmsKb, 0u);
  EXPECT_EQ(o.maxFrames, 500u);
  EXPECT_EQ(o.scripts, (std::vector<ScriptSource>{{Source::kText, "key Esc"},
                                                  {Source::kFile, "a.txt"},
                                                  {Source::kStandardInput, ""},
                                                  {Source::kText, "wait 1"}}));
  EXPECT_TRUE(Headless({"--demo"}).options.demo);
  EXPECT_EQ(Headless({"--xms", "65535"}).options.run.xmsKb, 65535u);
  EXPECT_EQ(Headless({"--xms", "1024"}).options.run.xmsKb, 1024u);
  EXPECT_EQ(Headless({"--max-frames=1"}).options.maxFrames, 1u);
}

TEST(CommandLine, TakesThePathAsPositionOrAsDir) {
  struct Case {
    std::vector<std::string_view> args;
    std::string path;
  };
  const std::vector<Case> cases = {
      {{"/art"}, "/art"},           {{"--dir", "/art"}, "/art"},
      {{"--dir=/art"}, "/art"},     {{"--xms", "8", "/art"}, "/art"},
      {{"/art", "--demo"}, "/art"}, {{"--", "--odd-name"}, "--odd-name"},
      {{"art.ans"}, "art.ans"},
  };
  for (const Case& c : cases) {
    const auto window = Window(c.args);
    EXPECT_EQ(window.error, "") << c.args[0];
    EXPECT_EQ(window.options.run.startDirectory, c.path) << c.args[0];
    const auto headless = Headless(c.args);
    EXPECT_EQ(headless.error, "") << c.args[0];
    EXPECT_EQ(headless.options.run.startDirectory, c.path) << c.args[0];
  }
}

// Every front end: what a command line gives, as the exit code main() returns for it (-1: the
// program runs) and a piece of what it prints.
TEST(CommandLine, GoodAndBadArgumentsAsExitCodes) {
  enum Front { kWindow, kHeadless, kBoth };
  struct Case {
    Front front;
    std::vector<std::string_view> args;
    int exitCode;
    std::string says;  // in the help or version text, or in the error
  };
  constexpr int kRuns = -1;
  const std::vector<Case> cases = {
      {kBoth, {}, kRuns, ""},
      {kBoth, {"--demo"}, kRuns, ""},
      {kBoth, {"--xms", "0"}, kRuns, ""},
      {kHeadless, {"--keys", "key Esc", "--max-frames", "9"}, kRuns, ""},
      {kWindow, {"--help"}, 0, "Usage: zentil [OPTION"},
      {kWindow, {"--help"}, 0, "F12 saves the frame"},
      {kWindow, {"-h"}, 0, "--xms KB"},
      {kBoth, {"--help"}, 0, "--fonts WHICH"},
      {kBoth, {"--help"}, 0, "--modern"},
      {kBoth, {"--fonts"}, kExitUsage, "--fonts"},
      {kBoth, {"--modern=yes"}, kExitUsage, "modern"},
      {kHeadless, {"--help"}, 0, "Usage: zentil-headless [OPTION"},
      {kHeadless, {"--help"}, 0, "shot FILE.png"},
      {kWindow, {"--version"}, 0, "zentil 0."},
      {kHeadless, {"--version"}, 0, "zentil-headless 0."},
      {kBoth, {"art", "more"}, kExitUsage, "more"},
      {kBoth, {"-d"}, kExitUsage, "-d"},
      {kBoth, {"--frames", "3"}, kExitUsage, "--frames"},
      {kBoth, {"--dir"}, kExitUsage, "--dir"},
      {kBoth, {"--dir="}, kExitUsage, "--dir"},
      {kBoth, {"--dir", "/a", "/b"}, kExitUsage, "PATH or with --dir, not both"},
      {kBoth,
       {"--xms", "65536"},
       kExitUsage,
       "--xms: needs a number of KB from 0 to 65535, not '65536'"},
      {kBoth, {"--xms", "-1"}, kExitUsage, "not '-1'"},
      {kBoth, {"--xms", "64k"}, kExitUsage, "not '64k'"},
      {kBoth, {"--demo=maybe"}, kExitUsage, "maybe"},
      {kHeadless, {"--max-frames", "0"}, kExitUsage, "needs a number of frames above 0, not '0'"},
      {kHeadless, {"--max-frames", "many"}, kExitUsage, "not 'many'"},
      {kHeadless, {"--script="}, kExitUsage, "--script"},
      {kWindow, {"--keys", "key Esc"}, kExitUsage, "--keys"},
      {kWindow, {"--max-frames", "3"}, kExitUsage, "--max-frames"},
      {kBoth, {"--find", "acid", "/art"}, kRuns, ""},
      {kWindow, {"--help"}, 0, "--find TEXT"},
      {kHeadless, {"--help"}, 0, "key Ctrl+F"},
      {kBoth, {"--find"}, kExitUsage, "--find"},
      {kBoth, {"--find", ""}, kExitUsage, "needs a text of 1 to 30 characters, not all blanks"},
      {kBoth, {"--find", "   "}, kExitUsage, "not all blanks"},
      {kBoth, {"--find", "0123456789012345678901234567890"}, kExitUsage, "1 to 30 characters"},
      {kBoth, {"--find", "\xE2\x82\xAC"}, kExitUsage, "the character U+20AC"},
      {kBoth, {"--find", "tab\there"}, kExitUsage, "the character U+0009"},
      {kBoth, {"--find", "\xC3"}, kExitUsage, "needs a text in UTF-8"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> results;  // {error, output}
    if (c.front != kHeadless) {
      const auto parsed = Window(c.args);
      results.emplace_back(parsed.error, parsed.output);
    }
    if (c.front != kWindow) {
      const auto parsed = Headless(c.args);
      results.emplace_back(parsed.error, parsed.output);
    }
    const std::string line = c.args.empty() ? "(none)" : std::string(c.args[0]);
    for (const auto& [error, output] : results) {
      const int exitCode = !output.empty() ? 0 : !error.empty() ? kExitUsage : kRuns;
      EXPECT_EQ(exitCode, c.exitCode) << line << ": " << error << output;
      const std::string& text = c.exitCode == kExitUsage ? error : output;
      EXPECT_NE(text.find(c.says), std::string::npos) << line << ": " << text;
      if (c.exitCode == kExitUsage) {
        EXPECT_NE(error.find("--help"), std::string::npos) << "no hint: " << error;
      }
    }
  }
}

TEST(WindowCommandLine, TakesThePresenterAsGivenForTheWindowToJudge) {
  EXPECT_EQ(Window({}).options.presenter, std::nullopt);
  EXPECT_EQ(Window({"--presenter", "cpu"}).options.presenter, "cpu");
  EXPECT_EQ(Window({"--presenter=GPU", "/art"}).options.presenter, "GPU");
  EXPECT_EQ(Window({"--presenter", "soft"}).options.presenter, "soft");
  EXPECT_NE(Window({"--presenter"}).error, "");
  EXPECT_NE(Headless({"--presenter", "cpu"}).error, "");
}

// --find takes its text as the search field would hold it: UTF-8 on the command line, code page
// 437 for the program.
TEST(CommandLine, TheSearchTextInCodePage437) {
  struct Case {
    std::string_view argument;
    std::string cp437;
  };
  const Case cases[] = {
      {"acid", "acid"},
      {"\xC3\xA9"
       "cole",
       "\x82"
       "cole"},  // é
      {"\xC3\x89T\xC3\x89",
       "\x90"
       "T\x90"},                                                             // ÉTÉ
      {"\xCE\xA3 \xE2\x96\x91", "\xE4 \xB0"},                                // Σ, a shade block
      {"012345678901234567890123456789", "012345678901234567890123456789"},  // 30
      {" x ", " x "},
  };
  for (const Case& c : cases) {
    std::string cp437;
    EXPECT_EQ(SearchTextFromArgument(c.argument, cp437), "") << c.argument;
    EXPECT_EQ(cp437, c.cp437) << c.argument;
    const auto parsed = Headless({"--find", c.argument});
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.run.startSearch, c.cp437);
  }
  std::string untouched = "before";
  EXPECT_NE(SearchTextFromArgument("\x7F", untouched), "");
  EXPECT_EQ(untouched, "before");
}

class StartPath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-path-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(dir_ / "locked", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Write(const std::string& name) {
    std::ofstream(dir_ / name) << "art";
    return (dir_ / name).string();
  }
  std::filesystem::path dir_;
};

TEST_F(StartPath, AFolderIsTakenAsItIs) {
  RunOptions none;
  EXPECT_EQ(ResolveStartPath(none), "");
  EXPECT_EQ(none.startDirectory, "");
  RunOptions folder;
  folder.startDirectory = dir_.string();
  EXPECT_EQ(ResolveStartPath(folder), "");
  EXPECT_EQ(folder.startDirectory, dir_.string());
  EXPECT_EQ(folder.startEntry, "");
}

TEST_F(StartPath, AFileBecomesItsFolderAndItsDosName) {
  Write("Long name of a piece.ans");
  const std::string shortName = Write("ART.ANS");
  struct Case {
    std::string path;
    std::string entry;
  };
  const Case cases[] = {
      {shortName, "ART.ANS"},
      {(dir_ / "Long name of a piece.ans").string(), "LONGNA~1.ANS"},
      {(dir_ / "." / "ART.ANS").string(), "ART.ANS"},
  };
  for (const Case& c : cases) {
    RunOptions run;
    run.startDirectory = c.path;
    EXPECT_EQ(ResolveStartPath(run), "") << c.path;
    EXPECT_EQ(run.startDirectory, dir_.string()) << c.path;
    EXPECT_EQ(run.startEntry, c.entry) << c.path;
  }
}

TEST_F(StartPath, AFileInAFolderTooDeepForDosIsRefused) {
  // 30 levels of 8 characters: more than the 242 characters of a DOS current directory.
  std::filesystem::path deep = dir_;
  for (int i = 0; i < 30; ++i)
    deep /= test::NumberedName("LEVEL", 100 + i);
  std::filesystem::create_directories(deep);
  std::ofstream(deep / "A.ANS") << "art";
  RunOptions run;
  run.startDirectory = (deep / "A.ANS").string();
  EXPECT_EQ(ResolveStartPath(run),
            "cannot open " + (deep / "A.ANS").string() + ": its folder lies too deep for DOS");
  EXPECT_EQ(run.startEntry, "");
  // Twenty levels still fit, and the file is taken.
  std::filesystem::path fits = dir_;
  for (int i = 0; i < 20; ++i)
    fits /= test::NumberedName("LEVEL", 100 + i);
  std::ofstream(fits / "B.ANS") << "art";
  RunOptions near;
  near.startDirectory = (fits / "B.ANS").string();
  EXPECT_EQ(ResolveStartPath(near), "");
  EXPECT_EQ(near.startEntry, "B.ANS");
}

TEST_F(StartPath, ASearchStartsInAFolderOnly) {
  RunOptions folder;
  folder.startDirectory = dir_.string();
  folder.startSearch = "acid";
  EXPECT_EQ(ResolveStartPath(folder), "");
  EXPECT_EQ(folder.startEntry, "");
  RunOptions file;
  file.startDirectory = Write("ART.ANS");
  file.startSearch = "acid";
  EXPECT_EQ(ResolveStartPath(file),
            "cannot search " + file.startDirectory + ": --find searches a folder, not a file");
  EXPECT_EQ(file.startEntry, "");
}

TEST_F(StartPath, WhatCannotBeReadIsRefusedWithItsReason) {
  const std::string locked = Write("locked");
  std::filesystem::create_directory(dir_ / "closed");
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  chmod(locked.c_str(), 0);
  chmod((dir_ / "closed").c_str(), 0);
  struct Case {
    std::string path;
    std::string error;
  };
  std::vector<Case> cases = {
      {(dir_ / "missing.ans").string(),
       "cannot open " + (dir_ / "missing.ans").string() + ": No such file or directory"},
      {(dir_ / "pipe").string(),
       "cannot open " + (dir_ / "pipe").string() + ": neither a folder nor a regular file"},
  };
  // Permissions mean nothing to the superuser.
  if (geteuid() != 0) {
    cases.push_back({locked, "cannot read " + locked + ": Permission denied"});
    cases.push_back(
        {(dir_ / "closed").string(),
         "cannot read the folder " + (dir_ / "closed").string() + ": Permission denied"});
  }
  for (const Case& c : cases) {
    RunOptions run;
    run.startDirectory = c.path;
    EXPECT_EQ(ResolveStartPath(run), c.error);
    EXPECT_EQ(run.startEntry, "");
  }
  chmod((dir_ / "closed").c_str(), 0700);
  chmod(locked.c_str(), 0600);
}

}  // namespace
}  // namespace zentil::host
