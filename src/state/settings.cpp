#include "state/settings.h"

#include <algorithm>

namespace zentil {

SettingsRecord Settings;
SettingsRecord StartSettings;

namespace {

// Upper bounds shared by the browser's and the setup screen's checks. A field above its bound
// starts again at 0; only `videoMode` also wraps at the bottom (in the browser's rules).
void WrapUpperBounds(SettingsRecord& s) {
  if (s.defaultWidth > 3)
    s.defaultWidth = 0;
  if (s.textMode > 3)
    s.textMode = 0;
  if (s.videoMode > 3)
    s.videoMode = 0;
}

void WrapRemainingUpperBounds(SettingsRecord& s) {
  if (s.paletteMode > 2)
    s.paletteMode = 0;
  if (s.scroller > 4)
    s.scroller = 0;
  if (s.dumpSpeed > 7)
    s.dumpSpeed = 0;
}

template <size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, size_t value) {
  return value < names.size() ? names[value] : std::string_view{};
}

constexpr std::array<std::string_view, 4> kTextModeNames{"EGA25", "VGA25", "EGA43", "VGA50"};
constexpr std::array<std::string_view, 3> kPaletteNames{"ANSi", "Grey", "Text"};
constexpr std::array<std::string_view, 5> kScrollerNames{
    "Smooth Manual", "Bouncy Manual", "Text Manual", "Smooth Auto", "MODEMulate"};
constexpr std::array<std::string_view, 8> kDumpSpeedNames{
    "300bps", "1200bps", "2400bps", "9600bps", "14400bps", "19200bps", "28800bps", "38400bps"};
constexpr std::array<uint32_t, 8> kDumpSpeedBps{300, 1200, 2400, 9600, 14400, 19200, 28800, 38400};
constexpr std::array<std::string_view, 4> kWidthNames{"40", "80", "160", "320"};

uint8_t Up(uint8_t v) {
  return static_cast<uint8_t>(v + 1);
}
int8_t Up(int8_t v) {
  return static_cast<int8_t>(v + 1);
}
int8_t Down(int8_t v) {
  return static_cast<int8_t>(v - 1);
}

}  // namespace

void WrapSettings(SettingsRecord& s) {
  WrapUpperBounds(s);
  if (s.videoMode < 0)
    s.videoMode = 3;
  if (s.browserState > 2)
    s.browserState = 0;
  WrapRemainingUpperBounds(s);
}

void WrapSetupValues(SettingsRecord& s) {
  WrapUpperBounds(s);
  WrapRemainingUpperBounds(s);
}

void ResetSettingsForStart(SettingsRecord& s) {
  s.iceColour = StartSettings.iceColour;
}

SettingsKeyResult ApplySettingsKey(SettingsRecord& s, uint8_t code) {
  const auto* key = std::find_if(kSettingsKeys.begin(), kSettingsKeys.end(),
                                 [code](const SettingsKey& k) { return k.code == code; });
  if (key == kSettingsKeys.end())
    return SettingsKeyResult::kNotASettingsKey;

  switch (key->effect) {
    case SettingsKeyEffect::kTextModeUp:
      s.textMode = Up(s.textMode);
      break;
    case SettingsKeyEffect::kVideoModeUp:
      s.videoMode = Up(s.videoMode);
      break;
    case SettingsKeyEffect::kVideoModeDown:
      s.videoMode = Down(s.videoMode);
      break;
    case SettingsKeyEffect::kPaletteUp:
      s.paletteMode = Up(s.paletteMode);
      break;
    case SettingsKeyEffect::kPaletteGreyToggle:
      s.paletteMode = s.paletteMode == 1 ? 0 : 1;
      break;
    case SettingsKeyEffect::kPaletteTextToggle:
      s.paletteMode = s.paletteMode == 2 ? 0 : 2;
      break;
    case SettingsKeyEffect::kIceColourToggle:
      s.iceColour = s.iceColour == 0 ? 1 : 0;
      break;
    case SettingsKeyEffect::kDefaultWidthUp:
      s.defaultWidth = Up(s.defaultWidth);
      break;
    case SettingsKeyEffect::kScrollerUp:
      s.scroller = Up(s.scroller);
      break;
    case SettingsKeyEffect::kSortToggle:
      s.sortMode = static_cast<uint8_t>(1 - s.sortMode);
      s.browserState = 2;
      return SettingsKeyResult::kRebuildList;
    case SettingsKeyEffect::kQuit:
      s.quitRequested = 1;
      break;
  }
  return SettingsKeyResult::kApplied;
}

std::string_view VideoModeName(const SettingsRecord& s) {
  // Compared with the codes, not with 0 to 3: for an ASC file the MCGA and VGA codes are
  // exchanged, and the names follow them.
  const auto mode = static_cast<uint8_t>(s.videoMode);
  if (mode == s.textCode)
    return "Text";
  if (mode == s.mcgaCode)
    return "MCGA";
  if (mode == s.vgaCode)
    return "VGA";
  if (mode == s.svgaCode)
    return "SVGA";
  return {};
}

std::string_view TextModeName(uint8_t textMode) {
  return NameOf(kTextModeNames, textMode);
}
std::string_view PaletteModeName(uint8_t paletteMode) {
  return NameOf(kPaletteNames, paletteMode);
}
std::string_view IceColourName(uint8_t iceColour) {
  return iceColour != 0 ? "On" : "Off";
}
std::string_view ScrollerName(uint8_t scroller) {
  return NameOf(kScrollerNames, scroller);
}
std::string_view DumpSpeedName(uint8_t dumpSpeed) {
  return NameOf(kDumpSpeedNames, dumpSpeed);
}
std::string_view DefaultWidthName(int8_t defaultWidth) {
  return defaultWidth < 0 ? std::string_view{}
                          : NameOf(kWidthNames, static_cast<size_t>(defaultWidth));
}
std::string_view SortModeName(uint8_t sortMode) {
  return sortMode == 1 ? "Alphabetical" : "None";
}

uint16_t DefaultWidthCells(int8_t defaultWidth) {
  // The wrap rules keep the field in 0..3; anything else would shift out of range, so it gets
  // the default width instead.
  if (defaultWidth < 0 || defaultWidth > 3)
    return 80;
  return static_cast<uint16_t>(10u << (defaultWidth + 2));
}

uint32_t DumpSpeedBitsPerSecond(uint8_t dumpSpeed) {
  return dumpSpeed < kDumpSpeedBps.size() ? kDumpSpeedBps[dumpSpeed] : 0;
}

}  // namespace zentil
