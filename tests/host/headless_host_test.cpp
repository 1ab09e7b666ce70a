#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/png.h"
#include "host/headless/runner.h"
#include "host/headless/text_screen.h"
#include "machine/bios/bda.h"
#include "machine/machine.h"

namespace zentil::host {
namespace {

namespace fs = std::filesystem;

class HeadlessHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zentil-headless-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::vector<ScriptAction> Script(const std::string& text) {
    const ParsedScript parsed = ParseScript(text);
    EXPECT_EQ(parsed.error, "");
    return ScheduleScript(parsed.commands);
  }

  // Runs retraces 0, 1, ... on `pc` as the VGA would (retrace, then the frame if wanted), with
  // `each` called before each; returns the HostStop's exit code, if one ended it.
  template <typename Each>
  std::optional<int> Retraces(HeadlessHost& host, machine::Machine& pc, uint64_t count, Each each) {
    for (uint64_t n = 0; n < count; ++n) {
      each(n);
      try {
        host.OnRetrace(pc, n);
        if (host.WantsFrame(n)) {
          machine::Frame frame;
          frame.width = 4;
          frame.height = 2;
          frame.number = n;
          frame.rgba.assign(8, 0xFF000000u | static_cast<uint32_t>(n));
          host.PresentFrame(frame);
        }
      } catch (const HostStop& stop) {
        return stop.exitCode;
      }
    }
    return std::nullopt;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  fs::path dir_;
  machine::Host quiet_;
  machine::MachineConfig config_ = [] {
    machine::MachineConfig c;
    c.useMountTable = false;
    return c;
  }();
  std::ostringstream console_;
  std::ostringstream messages_;
};

// Writes `text` at the top left of a one-row, `text`-wide screen.
void ShowText(machine::Machine& pc, const std::string& text) {
  pc.Write16(machine::bda::kColumns, static_cast<uint16_t>(text.size()));
  pc.Write8(machine::bda::kRowsMinusOne, 0);
  pc.Write16(machine::bda::kPageStart, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    pc.Write8(static_cast<uint32_t>(kTextMemoryStart + i * 2), static_cast<uint8_t>(text[i]));
    pc.Write8(static_cast<uint32_t>(kTextMemoryStart + i * 2 + 1), 0x1F);
  }
}

TEST_F(HeadlessHostTest, CapturesTheScreenAtTheFrameTheScriptSays) {
  HeadlessHost host(Script("wait 3; screen " + Path("a.txt") + "; wait 2; screen " + Path("b.txt") +
                           "; vram " + Path("v.bin")),
                    1000, console_, messages_);
  machine::Machine pc(config_, quiet_);
  Retraces(host, pc, 10, [&](uint64_t n) { ShowText(pc, "frame" + std::to_string(n)); });
  EXPECT_EQ(Read(Path("a.txt")), "frame3\n");
  EXPECT_EQ(Read(Path("b.txt")), "frame5\n");
  const std::string vram = Read(Path("v.bin"));
  ASSERT_EQ(vram.size(), 0x8000u);
  EXPECT_EQ(vram.substr(0, 12),
            "f\x1Fr\x1F"
            "a\x1Fm\x1F"
            "e\x1F"
            "5\x1F");
  EXPECT_FALSE(host.ReportUnfinished());
  EXPECT_EQ(messages_.str(), "");
}

TEST_F(HeadlessHostTest, WantsOnlyTheFramesItWritesAndWritesThemAsPng) {
  HeadlessHost host(Script("wait 2; shot " + Path("two.png") + "; shot " + Path("again.png") +
                           "; wait 4; shot " + Path("six.png")),
                    1000, console_, messages_);
  machine::Machine pc(config_, quiet_);
  std::vector<uint64_t> wanted;
  for (uint64_t n = 0; n < 10; ++n) {
    host.OnRetrace(pc, n);
    if (!host.WantsFrame(n))
      continue;
    wanted.push_back(n);
    machine::Frame frame;
    frame.width = 3;
    frame.height = 1;
    frame.rgba = {0xFF0000FFu, 0xFF00FF00u, 0xFF000000u | static_cast<uint32_t>(n << 16)};
    host.PresentFrame(frame);
  }
  EXPECT_EQ(wanted, (std::vector<uint64_t>{2, 6}));
  for (const auto& [name, n] : {std::pair{"two.png", 2u}, {"again.png", 2u}, {"six.png", 6u}}) {
    machine::Frame read;
    ASSERT_TRUE(ReadPng(Path(name), &read)) << name;
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 1);
    EXPECT_EQ(read.rgba, (std::vector<uint32_t>{0xFF0000FFu, 0xFF00FF00u, 0xFF000000u | (n << 16)}))
        << name;
  }
}

TEST_F(HeadlessHostTest, EndsWithCode124WhenTheFrameLimitIsReached) {
  HeadlessHost host({}, 25, console_, messages_);
  machine::Machine pc(config_, quiet_);
  EXPECT_EQ(Retraces(host, pc, 100, [](uint64_t) {}), 124);
  EXPECT_EQ(host.Frames(), 26u);  // retraces 0 to 24 ran; the 26th ended the run
  EXPECT_EQ(messages_.str(), "zentil-headless: the program did not end within 25 frames\n");
}

TEST_F(HeadlessHostTest, DoesNothingMoreOnceItHasStoppedTheRun) {
  // What the program restores while it unwinds still runs the machine; a second stop from there
  // would end the process.
  HeadlessHost host(Script("wait 3; screen " + Path("late.txt") + "; shot " + Path("late.png")), 2,
                    console_, messages_);
  machine::Machine pc(config_, quiet_);
  EXPECT_EQ(Retraces(host, pc, 10, [](uint64_t) {}), 124);
  for (uint64_t n = 10; n < 20; ++n) {
    EXPECT_NO_THROW(host.OnRetrace(pc, n));
    EXPECT_FALSE(host.WantsFrame(n));
  }
  EXPECT_FALSE(fs::exists(Path("late.txt")));
  EXPECT_FALSE(fs::exists(Path("late.png")));
}

TEST_F(HeadlessHostTest, ASecondCloseEndsTheRunAtOnceWithCodeZero) {
  HeadlessHost host(Script("wait 4; close; wait 10; close"), 1000, console_, messages_);
  machine::Machine pc(config_, quiet_);
  EXPECT_EQ(Retraces(host, pc, 100, [](uint64_t) {}), 0);
  EXPECT_EQ(host.Frames(), 15u);
}

TEST_F(HeadlessHostTest, ACaptureThatCannotBeWrittenEndsTheRunWithCode1) {
  for (const std::string command : {"screen", "vram", "shot"}) {
    std::ostringstream messages;
    const std::string path = Path("missing/dir/out");
    HeadlessHost host(Script("wait 1; " + command + " " + path), 1000, console_, messages);
    machine::Machine pc(config_, quiet_);
    EXPECT_EQ(Retraces(host, pc, 10, [](uint64_t) {}), 1) << command;
    EXPECT_NE(messages.str().find(path), std::string::npos) << messages.str();
  }
}

TEST_F(HeadlessHostTest, TellsWhichCapturesTheRunEndedBefore) {
  HeadlessHost host(Script("shot " + Path("now.png") + "; wait 50; screen " + Path("late.txt")),
                    1000, console_, messages_);
  machine::Machine pc(config_, quiet_);
  host.OnRetrace(pc, 0);  // the program ended before this frame was scanned out
  EXPECT_TRUE(host.ReportUnfinished());
  EXPECT_EQ(messages_.str(), "zentil-headless: the run ended before " + Path("now.png") +
                                 " was written\nzentil-headless: the run ended before " +
                                 Path("late.txt") + " was written (frame 50)\n");
}

TEST_F(HeadlessHostTest, WritesConsoleOutputAsUtf8) {
  HeadlessHost host({}, 1000, console_, messages_);
  host.ConsoleOutput("C:\\>zentil\r\n\xC4\xC4\r\n");
  EXPECT_EQ(console_.str(), "C:\\>zentil\n\u2500\u2500\n");
}

}  // namespace
}  // namespace zentil::host
