#include "host/headless/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "machine/machine.h"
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
