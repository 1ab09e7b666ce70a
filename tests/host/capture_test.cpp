#include "host/sdl/capture.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "host/headless/png.h"
#include "host/sdl/cpu_presenter.h"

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

// A frame whose every pixel differs from its neighbours, so that a pixel taken from the wrong row
// or column shows.
machine::Frame PatternFrame(int width, int height) {
  machine::Frame frame;
  frame.width = width;
  frame.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto r = static_cast<uint32_t>(x * 5 + y) & 0xFFu;
      const auto g = static_cast<uint32_t>(y * 3 + x * 7) & 0xFFu;
      const auto b = static_cast<uint32_t>(x ^ (y * 11)) & 0xFFu;
      frame.rgba.push_back(r | (g << 8) | (b << 16) | 0xFF000000u);
    }
  }
  return frame;
}

// The picture F12 saves is the one the program's own presenter draws into a window of 640 x 480,
// pixel for pixel, whatever the frame's size: a 720-dot text mode loses every ninth column as the
// window does, and 400 or 350 lines spread over 480.
TEST(FrameAsShown, IsWhatThePresenterDrawsIntoAWindowOfTheMonitorPicture) {
  const std::pair<int, int> sizes[] = {{720, 400}, {640, 400}, {640, 480}, {640, 350}, {360, 400}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const machine::Frame frame = PatternFrame(width, height);
    const machine::Frame shown = FrameAsShown(frame);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    // ABGR8888 holds a pixel as the frame does (R, G, B, A in memory), so the two compare as
    // they are.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ABGR8888),
        &SDL_FreeSurface);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    FrameScaler scaler;
    ASSERT_TRUE(scaler.Draw(frame, *surface));
    int wrong = 0;
    for (int y = 0; y < 480 && wrong < 5; ++y) {
      for (int x = 0; x < 640 && wrong < 5; ++x) {
        uint32_t drawn = 0;
        std::memcpy(&drawn,
                    static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        if (drawn != shown.At(x, y)) {
          ++wrong;
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << shown.At(x, y)
                        << ", the window " << drawn;
        }
      }
    }
  }
  // Rows as the window spreads them: 400 over 480, every fifth frame row twice.
  const machine::Frame frame = PatternFrame(720, 400);
  const machine::Frame shown = FrameAsShown(frame);
  EXPECT_EQ(shown.At(0, 0), frame.At(0, 0));
  EXPECT_EQ(shown.At(0, 1), frame.At(0, 0));
  EXPECT_EQ(shown.At(0, 2), frame.At(0, 1));
  EXPECT_EQ(shown.At(8, 0), frame.At(9, 0));  // 720 dots over 640: the ninth column is passed over
  EXPECT_EQ(shown.At(639, 479), frame.At(718, 399));
}

TEST(CaptureTitle, NamesThePictureWithTheHomeFolderShortOrSaysWhyNothingWasSaved) {
  EXPECT_EQ(CaptureTitle({"/home/u/Pictures/zentil/zentil-2026-12-24-23-05-09.png", ""}, "/home/u"),
            "ZENTiL - saved ~/Pictures/zentil/zentil-2026-12-24-23-05-09.png");
  EXPECT_EQ(CaptureTitle({"/home/u/Pictures/zentil/a.png", ""}, "/home/u/"),
            "ZENTiL - saved ~/Pictures/zentil/a.png");
  EXPECT_EQ(CaptureTitle({"/home/user2/zentil/a.png", ""}, "/home/u"),
            "ZENTiL - saved /home/user2/zentil/a.png");
  EXPECT_EQ(CaptureTitle({"/srv/shots/zentil/a.png", ""}, nullptr),
            "ZENTiL - saved /srv/shots/zentil/a.png");
  EXPECT_EQ(CaptureTitle({"", "cannot write in /srv: Permission denied"}, "/home/u"),
            "ZENTiL - cannot save the frame: cannot write in /srv: Permission denied");
}

// The key itself: into $XDG_PICTURES_DIR/zentil, at 640 x 480 or, asked for, as the frame is.
TEST_F(SaveCaptureTest, TheKeySavesThePictureAsShownOrTheRawFrame) {
  const char* before = std::getenv("XDG_PICTURES_DIR");
  const std::string saved = before == nullptr ? "" : before;
  setenv("XDG_PICTURES_DIR", dir_.c_str(), 1);
  const machine::Frame frame = PatternFrame(720, 400);
  const CaptureResult shown = CaptureFrameKey(frame, CaptureShape::kAsShown);
  const CaptureResult raw = CaptureFrameKey(frame, CaptureShape::kRaw);
  if (before == nullptr) {
    unsetenv("XDG_PICTURES_DIR");
  } else {
    setenv("XDG_PICTURES_DIR", saved.c_str(), 1);
  }
  ASSERT_EQ(shown.error, "");
  ASSERT_EQ(raw.error, "");
  EXPECT_EQ(fs::path(shown.path).parent_path(), dir_ / "zentil");
  machine::Frame read;
  ASSERT_TRUE(ReadPng(shown.path, &read));
  EXPECT_EQ(read.width, 640);
  EXPECT_EQ(read.height, 480);
  EXPECT_EQ(read.rgba, FrameAsShown(frame).rgba);
  ASSERT_TRUE(ReadPng(raw.path, &read));
  EXPECT_EQ(read.width, 720);
  EXPECT_EQ(read.height, 400);
  EXPECT_EQ(read.rgba, frame.rgba);
}

}  // namespace
}  // namespace zentil::host
