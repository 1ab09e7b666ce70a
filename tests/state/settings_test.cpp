#include "state/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zentil {
namespace {

// Every field, so that a test can say "nothing else changed".
auto Fields(const SettingsRecord& s) {
  return std::make_tuple(s.textCode, s.mcgaCode, s.vgaCode, s.svgaCode, s.fileMask.Str(),
                         s.textMode, s.videoMode, s.paletteMode, s.scroller, s.browserState,
                         s.defaultWidth, s.sortMode, s.dumpSpeed, s.quitRequested, s.viewerFlag,
                         s.textForeground, s.textBackground, s.textColumn, s.textRow, s.boldOn,
                         s.blinkOn, s.nextPaletteIndex, s.iceColour);
}

// One pass of the browser loop as far as the settings go: act on the key, then wrap.
void Press(SettingsRecord& s, uint8_t code) {
  ApplySettingsKey(s, code);
  WrapSettings(s);
}

TEST(Settings, StartsFromItsDefaults) {
  const SettingsRecord s;
  EXPECT_EQ(
      Fields(s),
      std::make_tuple(uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}, std::string("*.*"),
                      uint8_t{0}, int8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{2}, int8_t{1},
                      uint8_t{1}, uint8_t{6}, uint8_t{0}, uint8_t{0}, uint8_t{7}, uint8_t{0},
                      uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{16}, uint8_t{0}));
  EXPECT_EQ(s.fileMask.length, 3);
}

TEST(Settings, ResetForStartTurnsIceColourOffAndNothingElse) {
  SettingsRecord s;
  s.iceColour = 1;
  s.paletteMode = 2;
  ResetSettingsForStart(s);
  SettingsRecord expected;
  expected.paletteMode = 2;
  EXPECT_EQ(Fields(s), Fields(expected));
}

// A start with iCE colours chosen on the command line keeps them on where the start turns them
// off otherwise.
TEST(Settings, ResetForStartTakesIceColourFromTheStartSettings) {
  const SettingsRecord saved = StartSettings;
  StartSettings.iceColour = 1;
  SettingsRecord s;
  ResetSettingsForStart(s);
  StartSettings = saved;
  EXPECT_EQ(s.iceColour, 1);
}

struct WrapCase {
  const char* field;
  int before;
  int after;       // by the browser's rules
  int afterSetup;  // by the setup screen's checks
};

class SettingsWrap : public ::testing::TestWithParam<WrapCase> {};

// Sets or reads the named field of a record, so that one table covers every rule.
int Get(const SettingsRecord& s, std::string_view f) {
  if (f == "defaultWidth")
    return s.defaultWidth;
  if (f == "textMode")
    return s.textMode;
  if (f == "videoMode")
    return s.videoMode;
  if (f == "browserState")
    return s.browserState;
  if (f == "paletteMode")
    return s.paletteMode;
  if (f == "scroller")
    return s.scroller;
  if (f == "dumpSpeed")
    return s.dumpSpeed;
  ADD_FAILURE() << f;
  return -1;
}
void Set(SettingsRecord& s, std::string_view f, int v) {
  if (f == "defaultWidth")
    s.defaultWidth = static_cast<int8_t>(v);
  if (f == "textMode")
    s.textMode = static_cast<uint8_t>(v);
  if (f == "videoMode")
    s.videoMode = static_cast<int8_t>(v);
  if (f == "browserState")
    s.browserState = static_cast<uint8_t>(v);
  if (f == "paletteMode")
    s.paletteMode = static_cast<uint8_t>(v);
  if (f == "scroller")
    s.scroller = static_cast<uint8_t>(v);
  if (f == "dumpSpeed")
    s.dumpSpeed = static_cast<uint8_t>(v);
}

TEST_P(SettingsWrap, BringsTheFieldIntoRangeAndTouchesNoOther) {
  const WrapCase c = GetParam();
  for (bool setup : {false, true}) {
    SettingsRecord s;
    Set(s, c.field, c.before);
    SettingsRecord expected = s;
    Set(expected, c.field, setup ? c.afterSetup : c.after);
    if (setup) {
      WrapSetupValues(s);
    } else {
      WrapSettings(s);
    }
    EXPECT_EQ(Get(s, c.field), setup ? c.afterSetup : c.after)
        << c.field << " " << c.before << (setup ? " (setup)" : "");
    EXPECT_EQ(Fields(s), Fields(expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsWrap,
    ::testing::Values(WrapCase{"defaultWidth", 3, 3, 3}, WrapCase{"defaultWidth", 4, 0, 0},
                      WrapCase{"defaultWidth", 127, 0, 0}, WrapCase{"textMode", 3, 3, 3},
                      WrapCase{"textMode", 4, 0, 0},
                      WrapCase{"textMode", 255, 0, 0},  // an unsigned field stepped below 0
                      WrapCase{"videoMode", 3, 3, 3}, WrapCase{"videoMode", 4, 0, 0},
                      WrapCase{"videoMode", -1, 3, -1},  // only the browser wraps it downwards
                      WrapCase{"videoMode", 0, 0, 0}, WrapCase{"browserState", 2, 2, 2},
                      WrapCase{"browserState", 3, 0, 3}, WrapCase{"paletteMode", 2, 2, 2},
                      WrapCase{"paletteMode", 3, 0, 0}, WrapCase{"scroller", 4, 4, 4},
                      WrapCase{"scroller", 5, 0, 0}, WrapCase{"dumpSpeed", 7, 7, 7},
                      WrapCase{"dumpSpeed", 8, 0, 0}));

struct KeyCase {
  const char* what;
  std::vector<uint8_t> codes;
  SettingsRecord start;
  SettingsRecord expected;
};

SettingsRecord With(void (*change)(SettingsRecord&)) {
  SettingsRecord s;
  change(s);
  return s;
}

TEST(SettingsKeys, SequencesOfKeysStepAndWrapTheFields) {
  const std::vector<KeyCase> cases = {
      {"- at Text gives SVGA", {0x2D}, {}, With([](SettingsRecord& s) { s.videoMode = 3; })},
      {"+ at SVGA gives Text", {0x2B}, With([](SettingsRecord& s) { s.videoMode = 3; }), {}},
      {"< (F2) steps the video mode", {0x3C}, {}, With([](SettingsRecord& s) { s.videoMode = 1; })},
      {"? four times returns to 80", {0x3F, 0x3F, 0x3F, 0x3F}, {}, {}},
      {"? once gives 160", {0x3F}, {}, With([](SettingsRecord& s) { s.defaultWidth = 2; })},
      {"* twice: Grey then ANSi", {0x2A, 0x2A}, {}, {}},
      {"* once gives Grey", {0x2A}, {}, With([](SettingsRecord& s) { s.paletteMode = 1; })},
      {"* from Text gives Grey",
       {0x2A},
       With([](SettingsRecord& s) { s.paletteMode = 2; }),
       With([](SettingsRecord& s) { s.paletteMode = 1; })},
      {"/ from Grey gives Text",
       {0x2F},
       With([](SettingsRecord& s) { s.paletteMode = 1; }),
       With([](SettingsRecord& s) { s.paletteMode = 2; })},
      {"/ twice from Grey gives ANSi",
       {0x2F, 0x2F},
       With([](SettingsRecord& s) { s.paletteMode = 1; }),
       {}},
      {"@ (F6) three times wraps the palette", {0x40, 0x40, 0x40}, {}, {}},
      {". steps the text mode", {0x2E}, {}, With([](SettingsRecord& s) { s.textMode = 1; })},
      {"= (F3) steps the text mode", {0x3D}, {}, With([](SettingsRecord& s) { s.textMode = 1; })},
      {"S (Del) steps the text mode", {0x53}, {}, With([](SettingsRecord& s) { s.textMode = 1; })},
      {"four text mode steps wrap", {0x53, 0x2E, 0x3D, 0x53}, {}, {}},
      {"> (F4) toggles iCE colours", {0x3E}, {}, With([](SettingsRecord& s) { s.iceColour = 1; })},
      {"> twice turns them off again", {0x3E, 0x3E}, {}, {}},
      {"B (F8) steps the scroller", {0x42}, With([](SettingsRecord& s) { s.scroller = 4; }), {}},
      {"C (F9) toggles the sort and rescans",
       {0x43},
       With([](SettingsRecord& s) { s.browserState = 0; }),
       With([](SettingsRecord& s) { s.sortMode = 0; })},
      {"C twice returns to the first order", {0x43, 0x43}, {}, {}},
      {"Esc asks to quit", {0x1B}, {}, With([](SettingsRecord& s) { s.quitRequested = 1; })},
      {"lower-case s is no settings key", {0x73}, {}, {}},
      {"Enter and arrows are no settings keys", {0x0D, 0x48, 0x50, 0x00}, {}, {}},
  };
  for (const KeyCase& c : cases) {
    SettingsRecord s = c.start;
    for (uint8_t code : c.codes)
      Press(s, code);
    EXPECT_EQ(Fields(s), Fields(c.expected)) << c.what;
  }
}

TEST(SettingsKeys, ReportWhetherTheKeyWasOneAndWhetherTheListMustBeRebuilt) {
  for (int code = 0; code < 256; ++code) {
    SettingsRecord s;
    const SettingsKeyResult r = ApplySettingsKey(s, static_cast<uint8_t>(code));
    const bool inTable = std::any_of(kSettingsKeys.begin(), kSettingsKeys.end(),
                                     [code](const SettingsKey& k) { return k.code == code; });
    if (!inTable) {
      EXPECT_EQ(r, SettingsKeyResult::kNotASettingsKey) << code;
      EXPECT_EQ(Fields(s), Fields(SettingsRecord{})) << code;
    } else if (code == 0x43) {
      EXPECT_EQ(r, SettingsKeyResult::kRebuildList);
    } else {
      EXPECT_EQ(r, SettingsKeyResult::kApplied) << code;
      EXPECT_NE(Fields(s), Fields(SettingsRecord{})) << code;
    }
  }
}

TEST(SettingsNames, NameEveryValueAsTheSetupScreenShowsIt) {
  EXPECT_EQ(TextModeName(0), "EGA25");
  EXPECT_EQ(TextModeName(3), "VGA50");
  EXPECT_EQ(TextModeName(4), "");
  EXPECT_EQ(PaletteModeName(1), "Grey");
  EXPECT_EQ(PaletteModeName(3), "");
  EXPECT_EQ(IceColourName(0), "Off");
  EXPECT_EQ(IceColourName(1), "On");
  EXPECT_EQ(IceColourName(7), "On");
  EXPECT_EQ(ScrollerName(0), "Smooth Manual");
  EXPECT_EQ(ScrollerName(4), "MODEMulate");
  EXPECT_EQ(ScrollerName(5), "");
  EXPECT_EQ(DumpSpeedName(0), "300bps");
  EXPECT_EQ(DumpSpeedName(7), "38400bps");
  EXPECT_EQ(DumpSpeedName(8), "");
  EXPECT_EQ(DefaultWidthName(0), "40");
  EXPECT_EQ(DefaultWidthName(3), "320");
  EXPECT_EQ(DefaultWidthName(-1), "");
  EXPECT_EQ(SortModeName(1), "Alphabetical");
  for (int other : {0, 2, 255})
    EXPECT_EQ(SortModeName(static_cast<uint8_t>(other)), "None") << other;
}

TEST(SettingsNames, VideoModeNamesFollowTheModeCodes) {
  SettingsRecord s;
  const std::vector<std::string_view> names{"Text", "MCGA", "VGA", "SVGA"};
  for (int8_t m = 0; m < 4; ++m) {
    s.videoMode = m;
    EXPECT_EQ(VideoModeName(s), names[static_cast<size_t>(m)]);
  }
  // As the dispatcher leaves them while it shows an ASC file: 1 and 2 trade meanings.
  std::swap(s.mcgaCode, s.vgaCode);
  s.videoMode = 1;
  EXPECT_EQ(VideoModeName(s), "VGA");
  s.videoMode = 2;
  EXPECT_EQ(VideoModeName(s), "MCGA");
  s.videoMode = 5;
  EXPECT_EQ(VideoModeName(s), "");
}

TEST(SettingsNames, WidthAndSpeedValues) {
  EXPECT_EQ(DefaultWidthCells(0), 40);
  EXPECT_EQ(DefaultWidthCells(1), 80);
  EXPECT_EQ(DefaultWidthCells(2), 160);
  EXPECT_EQ(DefaultWidthCells(3), 320);
  EXPECT_EQ(DumpSpeedBitsPerSecond(0), 300u);
  EXPECT_EQ(DumpSpeedBitsPerSecond(3), 9600u);
  EXPECT_EQ(DumpSpeedBitsPerSecond(7), 38400u);
}

}  // namespace
}  // namespace zentil
