// The settings chosen on the command line, end to end: zentil-headless started with each option
// shows the chosen value on the setup screen (F10), the panel that lists every setting the program
// holds; the list obeys the chosen sort order and mask.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zentil::host {
namespace {

namespace fs = std::filesystem;

class StartSettingsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder name that fits 8.3, so that its DOS name is its own.
    std::string pattern = (fs::temp_directory_path() / "zsXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "art");
    std::ofstream(dir_ / "art" / "ZED.ANS") << "zed\r\n";
    std::ofstream(dir_ / "art" / "ALPHA.ANS") << "alpha\r\n";
    std::ofstream(dir_ / "art" / "NOTES.TXT") << "notes\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The text screen after F10 has opened the setup screen, with `options` on the command line.
  std::vector<std::string> SetupScreen(const std::string& options) {
    const std::string screen = (dir_ / "setup.txt").string();
    fs::remove(screen);
    const std::string command = std::string(ZENTIL_BINARY_DIR) + "/zentil-headless " + options +
                                " --keys 'wait 100; key F10; wait 300; screen " + screen +
                                "; key Esc; wait 30; close' '" + (dir_ / "art").string() +
                                "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(screen);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  // The value between the brackets after `label` on the setup screen.
  static std::string Value(const std::vector<std::string>& screen, const std::string& label) {
    for (const std::string& line : screen) {
      const size_t at = line.find(label);
      if (at == std::string::npos)
        continue;
      const size_t open = line.find('[', at);
      const size_t close = line.find(']', open);
      if (open != std::string::npos && close != std::string::npos)
        return line.substr(open + 1, close - open - 1);
    }
    return "(no " + label + ")";
  }

  fs::path dir_;
};

TEST_F(StartSettingsRun, EachOptionReachesTheSettingsTheProgramShows) {
  struct Case {
    std::string options;
    std::string label;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"", "Text Mode:", "EGA25"},  // the record's own, without options
      {"--mode VGA50", "Text Mode:", "VGA50"},
      {"--kind mcga", "Video Mode:", "MCGA"},
      {"--palette grey", "Palette:", "Grey"},
      // The start turns iCE colours off unless they were chosen.
      {"--ice on", "iCEColour:", "On"},
      {"--scroller modemulate", "Scroller:", "MODEMulate"},
      {"--speed 2400", "Dump Speed:", "2400bps"},
      {"--width 160", "Width:", "160"},
      {"--sort folder", "File Sort:", "None"},
      {"--mask '*.TXT'", "Mask:", "*.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(Value(SetupScreen(c.options), c.label), c.shown);
  }
}

TEST_F(StartSettingsRun, AllOfThemAtOnceAndTheListObeysTheMask) {
  const std::vector<std::string> screen = SetupScreen(
      "--mode EGA43 --kind vga --palette text --ice on --scroller bouncy-manual --speed 300 "
      "--width 40 --sort name --mask 'A*.ANS'");
  EXPECT_EQ(Value(screen, "Text Mode:"), "EGA43");
  EXPECT_EQ(Value(screen, "Video Mode:"), "VGA");
  EXPECT_EQ(Value(screen, "Palette:"), "Text");
  EXPECT_EQ(Value(screen, "iCEColour:"), "On");
  EXPECT_EQ(Value(screen, "Scroller:"), "Bouncy Manual");
  EXPECT_EQ(Value(screen, "Dump Speed:"), "300bps");
  EXPECT_EQ(Value(screen, "Width:"), "40");
  EXPECT_EQ(Value(screen, "File Sort:"), "Alphabetical");
  EXPECT_EQ(Value(screen, "Mask:"), "A*.ANS");
  std::string all;
  for (const std::string& line : screen)
    all += line + "\n";
  // The list beside the panel: the mask lets through ALPHA.ANS alone.
  EXPECT_NE(all.find("ALPHA.ANS"), std::string::npos) << all;
  EXPECT_EQ(all.find("ZED.ANS"), std::string::npos) << all;
  EXPECT_EQ(all.find("NOTES.TXT"), std::string::npos) << all;
}

}  // namespace
}  // namespace zentil::host
