// The settings as options, as a table: each option and name of `zentil` and `zentil-headless`
// and the field of the settings record it sets; the names `zentil-export` shares spelled and
// numbered alike; what is refused, and how.
#include "host/options/settings_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/export_options.h"
#include "host/headless/options.h"

namespace zentil::host {
namespace {

// A field of the settings record as a number, to compare across the fields' types.
using Field = std::function<int(const SettingsRecord&)>;

const Field kTextMode = [](const SettingsRecord& s) { return int{s.textMode}; };
const Field kVideoMode = [](const SettingsRecord& s) { return int{s.videoMode}; };
const Field kPalette = [](const SettingsRecord& s) { return int{s.paletteMode}; };
const Field kIce = [](const SettingsRecord& s) { return int{s.iceColour}; };
const Field kScroller = [](const SettingsRecord& s) { return int{s.scroller}; };
const Field kSpeed = [](const SettingsRecord& s) { return int{s.dumpSpeed}; };
const Field kWidth = [](const SettingsRecord& s) { return int{s.defaultWidth}; };
const Field kSort = [](const SettingsRecord& s) { return int{s.sortMode}; };
const Field* const kFields[] = {&kTextMode, &kVideoMode, &kPalette, &kIce,
                                &kScroller, &kSpeed,     &kWidth,   &kSort};

SettingsRecord WindowSettings(std::vector<std::string_view> args) {
  const auto parsed = ParseWindowArgs(args);
  EXPECT_EQ(parsed.error, "");
  return parsed.options.run.settings;
}

TEST(StartSettingsOptions, EachNameSetsItsField) {
  struct Case {
    std::string_view option;
    std::string_view value;
    const Field& field;
    int expected;
  };
  const Case cases[] = {
      {"--mode", "EGA25", kTextMode, 0},
      {"--mode", "VGA25", kTextMode, 1},
      {"--mode", "EGA43", kTextMode, 2},
      {"--mode", "vga50", kTextMode, 3},
      {"--kind", "text", kVideoMode, 0},
      {"--kind", "mcga", kVideoMode, 1},
      {"--kind", "VGA", kVideoMode, 2},
      {"--palette", "ansi", kPalette, 0},
      {"--palette", "grey", kPalette, 1},
      {"--palette", "text", kPalette, 2},
      {"--ice", "on", kIce, 1},
      {"--ice", "off", kIce, 0},
      {"--scroller", "smooth-manual", kScroller, 0},
      {"--scroller", "bouncy-manual", kScroller, 1},
      {"--scroller", "text-manual", kScroller, 2},
      {"--scroller", "Smooth Auto", kScroller, 3},  // as the setup screen names it
      {"--scroller", "MODEMulate", kScroller, 4},
      {"--speed", "300", kSpeed, 0},
      {"--speed", "1200", kSpeed, 1},
      {"--speed", "2400", kSpeed, 2},
      {"--speed", "9600", kSpeed, 3},
      {"--speed", "14400", kSpeed, 4},
      {"--speed", "19200", kSpeed, 5},
      {"--speed", "28800", kSpeed, 6},
      {"--speed", "38400", kSpeed, 7},
      {"--width", "40", kWidth, 0},
      {"--width", "80", kWidth, 1},
      {"--width", "160", kWidth, 2},
      {"--width", "320", kWidth, 3},
      {"--sort", "name", kSort, 1},
      {"--sort", "folder", kSort, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + std::string(c.value));
    const std::string joined = std::string(c.option) + "=" + std::string(c.value);
    EXPECT_EQ(c.field(WindowSettings({c.option, c.value})), c.expected);
    EXPECT_EQ(c.field(WindowSettings({joined})), c.expected);
    const auto headless = ParseHeadlessArgs(std::vector<std::string_view>{c.option, c.value});
    EXPECT_EQ(headless.error, "");
    EXPECT_EQ(c.field(headless.options.run.settings), c.expected);
    // Nothing else changed.
    const SettingsRecord given = WindowSettings({c.option, c.value});
    const SettingsRecord defaults;
    for (const Field* field : kFields) {
      if (field != &c.field) {
        EXPECT_EQ((*field)(given), (*field)(defaults));
      }
    }
    EXPECT_EQ(given.fileMask.Str(), defaults.fileMask.Str());
  }
}

TEST(StartSettingsOptions, WithoutThemTheSettingsAreTheRecordsInitialOnes) {
  const SettingsRecord given = WindowSettings({"/art", "--xms", "8"});
  const SettingsRecord initial;
  for (const Field* field : kFields)
    EXPECT_EQ((*field)(given), (*field)(initial));
  EXPECT_EQ(given.fileMask.Str(), initial.fileMask.Str());
  EXPECT_EQ(ParseHeadlessArgs({}).options.run.settings.fileMask.Str(), "*.*");
}

TEST(StartSettingsOptions, TheMaskIsTakenAsTheSetupScreenWouldHoldIt) {
  EXPECT_EQ(WindowSettings({"--mask", "*.ANS"}).fileMask.Str(), "*.ANS");
  EXPECT_EQ(WindowSettings({"--mask=ACID?~01.*"}).fileMask.Str(), "ACID?~01.*");
  EXPECT_EQ(WindowSettings({"--mask", "1234567890123"}).fileMask.Str(), "1234567890123");
  struct Refused {
    std::string_view mask;
    std::string_view says;
  };
  const Refused refused[] = {
      {"", "--mask"},
      {"12345678901234", "needs 1 to 13 characters, not '12345678901234'"},
      {"A B.ANS", "needs the characters of DOS file names and * or ?, not 'A B.ANS'"},
      {"..\\*.*", "not '..\\*.*'"},
      {"C:*.*", "not 'C:*.*'"},
      {"/etc/*", "not '/etc/*'"},
      {"\xC3\xA9*.ANS", "not '"},  // not a DOS character on the command line's UTF-8
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.mask);
    const std::string joined = "--mask=" + std::string(r.mask);
    const auto parsed = ParseWindowArgs(std::vector<std::string_view>{joined});
    EXPECT_NE(parsed.error.find(r.says), std::string::npos) << parsed.error;
  }
}

TEST(StartSettingsOptions, AWrongNameIsRefusedWithTheNamesItCouldHaveBeen) {
  struct Refused {
    std::vector<std::string_view> args;
    std::string_view line;
  };
  const Refused refused[] = {
      {{"--mode", "CGA40"}, "--mode: needs EGA25, VGA25, EGA43 or VGA50, not 'CGA40'"},
      {{"--kind", "svga"}, "--kind: needs text, mcga or vga, not 'svga'"},
      {{"--palette", "sepia"}, "--palette: needs ansi, grey or text, not 'sepia'"},
      {{"--ice", "1"}, "--ice: needs on or off, not '1'"},
      {{"--scroller", "fast"},
       "--scroller: needs smooth-manual, bouncy-manual, text-manual, smooth-auto or modemulate, "
       "not 'fast'"},
      {{"--speed", "56000"},
       "--speed: needs 300, 1200, 2400, 9600, 14400, 19200, 28800 or 38400, not '56000'"},
      {{"--width", "100"}, "--width: needs 40, 80, 160 or 320, not '100'"},
      {{"--sort", "date"}, "--sort: needs name or folder, not 'date'"},
      {{"--sort"}, "--sort"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.line);
    for (const std::string& error :
         {ParseWindowArgs(r.args).error, ParseHeadlessArgs(r.args).error}) {
      EXPECT_EQ(error.substr(0, error.find('\n')).find(r.line), 0u) << error;
      EXPECT_NE(error.find("--help"), std::string::npos) << error;
    }
  }
}

// What zentil-export has too is spelled and numbered alike there, whatever its defaults.
TEST(StartSettingsOptions, TheNamesZentilExportSharesAreTheSameThere) {
  struct Shared {
    const NamedSetting& setting;
    Field program;
    std::function<int(const ExportSettings&)> exported;
  };
  const Shared shared[] = {
      {kTextModeSetting, kTextMode, [](const ExportSettings& s) { return int{s.textMode}; }},
      {kDisplayKindSetting, kVideoMode, [](const ExportSettings& s) { return int{s.displayKind}; }},
      {kPaletteSetting, kPalette, [](const ExportSettings& s) { return int{s.paletteMode}; }},
      {kIceSetting, kIce, [](const ExportSettings& s) { return int{s.iceColour}; }},
      {kWidthSetting, kWidth, [](const ExportSettings& s) { return int{s.defaultWidth}; }},
  };
  for (const Shared& s : shared) {
    ASSERT_FALSE(s.setting.names.empty());
    for (const auto& [name, number] : s.setting.names) {
      SCOPED_TRACE(std::string(s.setting.flag) + " " + std::string(name));
      const std::vector<std::string_view> args{s.setting.flag, name};
      EXPECT_EQ(s.program(WindowSettings(args)), number);
      std::vector<std::string_view> exportArgs{"-o", "pictures", "A.ANS"};
      exportArgs.insert(exportArgs.end(), args.begin(), args.end());
      std::ostringstream out;
      std::ostringstream err;
      const ParsedExportArgs parsed = ParseExportArgs(exportArgs, out, err);
      ASSERT_TRUE(parsed.run) << err.str();
      EXPECT_EQ(s.exported(parsed.options.settings), number);
    }
  }
}

}  // namespace
}  // namespace zentil::host
