#include "host/headless/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/headless/prompt.h"
#include "host/headless/text_screen.h"
#include "machine/machine.h"
#include "numbered_name.h"
#include "platform/pc.h"

namespace zentil::host {
namespace {

TEST(MachineConfig, StartsInTheGivenDirectoryMadeAbsolute) {
  namespace fs = std::filesystem;
  const std::string cwd = fs::current_path().string();
  struct Case {
    std::string dir;
    std::string start;
  };
  const Case cases[] = {
      {"", cwd},
      {".", cwd},
      {"/", "/"},
      {"/usr/share/", "/usr/share"},
      {"/usr//share/./doc/..", "/usr/share"},
      {"sub/dir", (fs::path(cwd) / "sub/dir").string()},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.startDirectory = c.dir;
    options.xmsKb = 1234;
    const machine::MachineConfig config = MakeMachineConfig(options);
    EXPECT_EQ(config.startDirectory, c.start) << c.dir;
    EXPECT_EQ(config.rootPath, "/");
    EXPECT_EQ(config.xmsKb, 1234u);
    EXPECT_EQ(config.commandLine, "zentil");
  }
  // A run started on a file shows it on the prompt's command line, as DOS would have been asked.
  RunOptions onFile;
  onFile.startDirectory = "/art";
  onFile.startEntry = "LONGNA~1.ANS";
  EXPECT_EQ(MakeMachineConfig(onFile).commandLine, "zentil LONGNA~1.ANS");
}

// The prompt shows the whole start directory, however deep: DOS keeps current directories longer
// than the 64 bytes of MS-DOS's, and the prompt's buffer holds the longest.
TEST(StartPrompt, ShowsAStartDirectoryDeeperThanSixtyFourCharacters) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "zentil-prompt-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path deep = pattern;
  for (int i = 0; i < 20; ++i)
    deep /= test::NumberedName("LEVEL", 100 + i);
  fs::create_directories(deep);
  machine::MachineConfig config;
  config.useMountTable = false;
  config.startDirectory = deep.string();
  machine::Host host;
  machine::Machine pc(config, host);
  ShowStartPrompt(pc, "zentil");
  const std::string screen = ReadTextScreen(pc);
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
  // 80 columns a row: the prompt runs on over the next rows.
  std::string joined;
  for (size_t start = 0; start < screen.size();) {
    const size_t end = screen.find('\n', start);
    std::string row = screen.substr(start, end - start);
    while (!row.empty() && row.back() == ' ')
      row.pop_back();
    joined += row;
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  EXPECT_NE(joined.find("\\LEVEL100\\LEVEL101\\"), std::string::npos) << joined;
  EXPECT_NE(joined.find("\\LEVEL119>zentil"), std::string::npos) << joined;
}

machine::MachineConfig TestConfig() {
  machine::MachineConfig config;
  config.useMountTable = false;
  config.startDirectory = "/tmp";
  config.xmsKb = 777;
  return config;
}

// What the program entries below saw of their machine.
uint32_t seenXmsKb = 0;
machine::Host* seenHost = nullptr;

TEST(RunProgram, GivesTheExitCodeOfTheTerminateService) {
  machine::Host host;
  const int code = RunProgram(TestConfig(), host, [] {
    seenXmsKb = Pc().config().xmsKb;
    seenHost = &Pc().host();
    Pc().Terminate(5);
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(seenXmsKb, 777u);
  EXPECT_EQ(seenHost, &host);
}

TEST(RunProgram, EndsWithZeroWhenTheProgramReturns) {
  machine::Host host;
  EXPECT_EQ(RunProgram(TestConfig(), host, [] {}), 0);
}

TEST(RunProgram, EndsWithTheCodeOfAHostStop) {
  machine::Host host;
  EXPECT_EQ(RunProgram(TestConfig(), host, [] { throw HostStop{124}; }), 124);
}

TEST(RunProgram, GivesEachRunAFreshMachine) {
  machine::Host host;
  static uint8_t leftOver = 0xFF;
  RunProgram(TestConfig(), host, [] { Pc().Write8(0x7000, 0xAB); });
  RunProgram(TestConfig(), host, [] { leftOver = Pc().Read8(0x7000); });
  EXPECT_EQ(leftOver, 0);
}

TEST(RunProgram, PassesOtherFailuresOnAfterDetaching) {
  machine::Host host;
  EXPECT_THROW(RunProgram(TestConfig(), host, [] { throw std::runtime_error("broken"); }),
               std::runtime_error);
  // The next run still gets a machine of its own.
  EXPECT_EQ(RunProgram(TestConfig(), host, [] { Pc().Terminate(3); }), 3);
}

}  // namespace
}  // namespace zentil::host
