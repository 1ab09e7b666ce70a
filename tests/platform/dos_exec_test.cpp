#include "platform/exec.h"

#include <sys/stat.h>

#include "dos_platform_fixture.h"
#include "platform/dos_files.h"

namespace zentil {
namespace {

struct ExecUnit : testing::PlatformDosFixture {};

TEST_F(ExecUnit, RunsAProgramAndGivesItsExitCode) {
  WriteFile("ART/TOOL.EXE", "#!/bin/sh\necho tool ran\nexit 1\n");
  chmod(HostPath("ART/TOOL.EXE").c_str(), 0755);
  Attach();
  Exec("C:\\ART\\TOOL.EXE", ShortString(""));
  EXPECT_EQ(dosError, 0);
  EXPECT_EQ(DosExitCode(), 1);
  EXPECT_EQ(host_.console, "tool ran\n");
}

TEST_F(ExecUnit, ProgramThatCannotStartGivesTheError) {
  WriteFile("PLAIN.COM", "#!/bin/sh\nexit 1\n");
  Attach();
  struct Case {
    const char* path;
    uint16_t error;
  };
  const Case cases[] = {{"C:\\MISSING.EXE", 2}, {"C:\\NODIR\\X.EXE", 3}, {"C:\\PLAIN.COM", 5}};
  for (const Case& c : cases) {
    Exec(c.path, ShortString(""));
    EXPECT_EQ(dosError, c.error) << c.path;
    EXPECT_EQ(DosExitCode(), 0) << c.path;
  }
}

}  // namespace
}  // namespace zentil
