#include <sys/stat.h>

#include "dos_fixture.h"

namespace zentil::machine {
namespace {

struct DosExec : testing::DosFixture {
  std::string screen;
  void SetUp() override {
    pc().WriteVector(0x10, pc().RegisterHandler(0x2000, [this](Regs& r) {
      screen.push_back(static_cast<char>(r.al()));
    }));
  }
  void WriteScript(const std::string& relative, const std::string& body, mode_t mode = 0755) {
    WriteFile(relative, "#!/bin/sh\n" + body);
    chmod(HostPath(relative).c_str(), mode);
  }
  Regs Exec(const char* path) {
    std::array<char, 2> emptyTail = {0, '\r'};
    Regs r;
    r.ax = 0x4B00;
    r.dsPtr = const_cast<char*>(path);
    r.esPtr = emptyTail.data();
    pc().Int(0x21, r);
    return r;
  }
  uint16_t ExitCode() { return Call(0x4D00).ax; }
};

TEST_F(DosExec, RunsProgramShowsItsOutputAndKeepsItsCode) {
  WriteScript("TOOL.COM", "echo hello\necho oops >&2\nexit 3\n");
  Regs r = Exec("TOOL.COM");
  EXPECT_FALSE(r.carry) << r.ax;
  EXPECT_EQ(screen, "hello\r\noops\r\n");
  EXPECT_EQ(host_.console, "hello\noops\n");
  EXPECT_EQ(ExitCode(), 3);
  EXPECT_EQ(ExitCode(), 0) << "DOS hands the code out once";
}

TEST_F(DosExec, ChildRunsInTheCurrentDirectoryWithEmptyInputAndNoArguments) {
  MakeDirectory("Work Dir/inner");
  WriteScript("Work Dir/inner/SHOW.EXE",
              "pwd\necho \"args:$#\"\nif read line; then echo input; else echo none; fi\n");
  ASSERT_FALSE(Call(0x3B00, "WORKDI~1").carry);
  Regs r = Exec("INNER\\SHOW.EXE");
  ASSERT_FALSE(r.carry) << r.ax;
  EXPECT_EQ(host_.console, HostPath("Work Dir") + "\nargs:0\nnone\n");
}

TEST_F(DosExec, ExitCodesAndEndings) {
  struct Case {
    const char* body;
    uint16_t code;
  };
  const Case cases[] = {
      {"exit 0\n", 0x0000},
      {"exit 255\n", 0x00FF},
      {"kill -9 $$\n", 0x0100},  // ended by a signal: reported as ended by Ctrl-Break
  };
  for (const Case& c : cases) {
    WriteScript("RUN.COM", c.body);
    ASSERT_FALSE(Exec("RUN.COM").carry) << c.body;
    EXPECT_EQ(ExitCode(), c.code) << c.body;
  }
}

TEST_F(DosExec, ProgramsThatCannotRunGiveDosCodes) {
  WriteScript("PLAIN.EXE", "exit 1\n", 0644);
  WriteFile("NOFORMAT.EXE", "just text, no interpreter line\n");
  chmod(HostPath("NOFORMAT.EXE").c_str(), 0755);
  WriteFile("NOSHELL.EXE", "#!/nonexistent/interpreter\n");
  chmod(HostPath("NOSHELL.EXE").c_str(), 0755);
  MakeDirectory("DIR.EXE");
  MakeFifo("PIPE.EXE");
  chmod(HostPath("PIPE.EXE").c_str(), 0755);
  struct Case {
    const char* path;
    uint16_t error;
  };
  const Case cases[] = {
      {"MISSING.EXE", 2}, {"NODIR\\X.EXE", 3},  {"PLAIN.EXE", 5},   {"DIR.EXE", 5},
      {"PIPE.EXE", 5},    {"NOFORMAT.EXE", 11}, {"NOSHELL.EXE", 2},
  };
  for (const Case& c : cases) {
    Regs r = Exec(c.path);
    EXPECT_TRUE(r.carry) << c.path;
    EXPECT_EQ(r.ax, c.error) << c.path;
  }
  EXPECT_TRUE(screen.empty());
}

}  // namespace
}  // namespace zentil::machine
