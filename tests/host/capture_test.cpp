#include "host/sdl/capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/headless/png.h"

namespace zentil::host {
namespace {

namespace fs = std::filesystem;

EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
  return [variables](const char* name) -> const char* {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

TEST(CaptureFolder, ThePicturesFolderOfTheDesktopOrOfHome) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string userDirs;
    std::optional<std::string> folder;
  };
  const std::string dirs =
      "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const Case cases[] = {
      {{{"XDG_PICTURES_DIR", "/data/pics"}, {"HOME", "/home/u"}}, dirs, "/data/pics/zentil"},
      {{{"XDG_PICTURES_DIR", "/data/pics/"}}, "", "/data/pics/zentil"},
      {{{"HOME", "/home/u"}}, dirs, "/home/u/Bilder/zentil"},
      {{{"HOME", "/home/u"}}, "XDG_PICTURES_DIR=\"/srv/shots\"\n", "/srv/shots/zentil"},
      {{{"HOME", "/home/u"}}, "", "/home/u/Pictures/zentil"},
      // A relative or empty setting is not a folder to write into.
      {{{"XDG_PICTURES_DIR", "pics"}, {"HOME", "/home/u"}}, "", "/home/u/Pictures/zentil"},
      {{{"XDG_PICTURES_DIR", ""}, {"HOME", "/home/u"}}, "", "/home/u/Pictures/zentil"},
      {{{"HOME", "/home/u"}}, "XDG_PICTURES_DIR=\"Bilder\"\n", "/home/u/Pictures/zentil"},
      {{}, dirs, std::nullopt},
      {{{"XDG_PICTURES_DIR", "/data/pics"}}, "", "/data/pics/zentil"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaptureFolder(Environment(c.environment), c.userDirs), c.folder) << c.userDirs;
  }
}

TEST(CaptureFileName, TheDateAndTimeWithASequenceWithinASecond) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 23;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(CaptureFileName(t, 1), "zentil-2026-12-24-23-05-09.png");
  EXPECT_EQ(CaptureFileName(t, 2), "zentil-2026-12-24-23-05-09-2.png");
}

class SaveCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zentil-capture-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    frame_.width = 4;
    frame_.height = 2;
    frame_.rgba = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu,
                   0xFF000000u, 0xFF123456u, 0xFF654321u, 0xFF0A0B0Cu};
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
  machine::Frame frame_;
};

TEST_F(SaveCaptureTest, WritesTheFrameInAFolderItMakesAndNeverOverAnotherFile) {
  const std::string folder = (dir_ / "Pictures" / "zentil").string();
  const std::time_t now = 1'798'153'509;
  const CaptureResult first = SaveCapture(frame_, folder, now);
  ASSERT_EQ(first.error, "");
  const CaptureResult second = SaveCapture(frame_, folder, now);
  ASSERT_EQ(second.error, "");
  EXPECT_NE(first.path, second.path);
  EXPECT_EQ(fs::path(first.path).parent_path(), fs::path(folder));
  EXPECT_TRUE(second.path.ends_with("-2.png")) << second.path;
  for (const std::string& path : {first.path, second.path}) {
    machine::Frame read;
    ASSERT_TRUE(ReadPng(path, &read));
    EXPECT_EQ(read.width, 4);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.rgba, frame_.rgba);
  }
}

TEST_F(SaveCaptureTest, AFolderThatCannotBeWrittenSaysWhy) {
  // The process file system takes no new folders, whoever asks.
  const CaptureResult inProc = SaveCapture(frame_, "/proc/zentil-captures", 0);
  EXPECT_EQ(inProc.path, "");
  EXPECT_NE(inProc.error.find("cannot make the folder /proc/zentil-captures: "), std::string::npos)
      << inProc.error;
  if (geteuid() == 0)
    GTEST_SKIP() << "permissions mean nothing to the superuser";
  fs::create_directory(dir_ / "locked");
  chmod((dir_ / "locked").c_str(), 0500);
  const CaptureResult inLocked = SaveCapture(frame_, (dir_ / "locked").string(), 0);
  EXPECT_EQ(inLocked.path, "");
  EXPECT_EQ(inLocked.error,
            "cannot write in " + (dir_ / "locked").string() + ": Permission denied");
  const CaptureResult below = SaveCapture(frame_, (dir_ / "locked" / "zentil").string(), 0);
  EXPECT_NE(below.error.find("cannot make the folder"), std::string::npos) << below.error;
}

TEST_F(SaveCaptureTest, AFileInThePlaceOfTheFolderSaysWhy) {
  const std::string file = (dir_ / "Pictures").string();
  { std::ofstream(file) << "not a folder"; }
  const CaptureResult result = SaveCapture(frame_, file + "/zentil", 0);
  EXPECT_EQ(result.path, "");
  EXPECT_NE(result.error.find("cannot make the folder " + file + "/zentil"), std::string::npos)
      << result.error;
}

TEST_F(SaveCaptureTest, NothingIsWrittenBeforeAFrameWasShown) {
  const CaptureResult result = SaveCapture(machine::Frame{}, dir_.string(), 0);
  EXPECT_EQ(result.error, "no frame has been shown yet");
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace zentil::host
