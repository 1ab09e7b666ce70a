#include "host/options/settings_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

namespace zentil::host {

namespace {

const OptionNames kTextModes{{"EGA25", 0}, {"VGA25", 1}, {"EGA43", 2}, {"VGA50", 3}};
// The record's codes of the three kinds: text 0, MCGA 1, VGA 2 (SVGA, code 3, is shown as VGA).
const OptionNames kKinds{{"text", 0}, {"mcga", 1}, {"vga", 2}};
const OptionNames kPalettes{{"ansi", 0}, {"grey", 1}, {"text", 2}};
const OptionNames kIce{{"on", 1}, {"off", 0}};
const OptionNames kWidths{{"40", 0}, {"80", 1}, {"160", 2}, {"320", 3}};
const OptionNames kScrollers{{"smooth-manual", 0},
                             {"bouncy-manual", 1},
                             {"text-manual", 2},
                             {"smooth-auto", 3},
                             {"modemulate", 4}};
const OptionNames kSpeeds{{"300", 0},   {"1200", 1},  {"2400", 2},  {"9600", 3},
                          {"14400", 4}, {"19200", 5}, {"28800", 6}, {"38400", 7}};
// The record's sort field: 1 sorts by name, any other value keeps the order DOS lists.
const OptionNames kSorts{{"name", 1}, {"folder", 0}};
const OptionNames kFonts{{"sauce", static_cast<int>(SauceFonts::kSauce)},
                         {"vga", static_cast<int>(SauceFonts::kVga)}};

// How a name is compared: in lower case, with a space where a hyphen is written, so that the
// setup screen's "Smooth Manual" is the option's smooth-manual.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// One of `names`, turned into its number for the option to store; anything else is refused with
// the names it could have been.
CLI::Validator OneOf(const OptionNames& names) {
  return CLI::Validator(
      [&names](std::string& text) -> std::string {
        for (const auto& [name, value] : names) {
          if (Folded(name) == Folded(text)) {
            text = std::to_string(value);
            return {};
          }
        }
        return "needs " + ListOf(names) + ", not '" + text + "'";
      },
      "");
}

template <typename T>
CLI::Option* AddNamed(CLI::App& app, const NamedSetting& setting, T& target,
                      std::string_view what) {
  const OptionNames& names = setting.names;
  std::string help(what.empty() ? setting.what : what);
  help.append(": ").append(ListOf(names));
  const auto initial = std::find_if(names.begin(), names.end(), [&](const auto& entry) {
    return entry.second == static_cast<int>(target);
  });
  if (initial != names.end())
    help.append(" (default ").append(initial->first).append(")");
  return app.add_option(std::string(setting.flag), target, help)
      ->type_name(std::string(setting.valueWord))
      ->transform(OneOf(names));
}

bool IsMaskCharacter(char c) {
  if (std::isalnum(static_cast<unsigned char>(c)) != 0)
    return true;
  constexpr std::string_view kOthers = "!#$%&'()-@^_`{}~.*?";
  return kOthers.find(c) != std::string_view::npos;
}

}  // namespace

const NamedSetting kTextModeSetting{"--mode", "MODE", "the text mode", kTextModes};
const NamedSetting kDisplayKindSetting{"--kind", "KIND", "the display kind", kKinds};
const NamedSetting kPaletteSetting{"--palette", "PALETTE", "the palette", kPalettes};
const NamedSetting kIceSetting{"--ice", "on|off",
                               "iCE colours, bright backgrounds instead of blinking ones", kIce};
const NamedSetting kWidthSetting{"--width", "COLUMNS", "the width of files without a SAUCE width",
                                 kWidths};
const NamedSetting kScrollerSetting{"--scroller", "NAME", "the viewer's scroller", kScrollers};
const NamedSetting kSpeedSetting{"--speed", "BPS", "the line speed of the modem replay, in bit/s",
                                 kSpeeds};
const NamedSetting kSortSetting{
    "--sort", "ORDER", "the order of the file list, by name or as the folder keeps it", kSorts};

std::string ListOf(const OptionNames& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      list.append(i + 1 == names.size() ? " or " : ", ");
    list.append(names[i].first);
  }
  return list;
}

CLI::Option* AddNamedOption(CLI::App& app, std::string_view flag, std::string_view valueWord,
                            std::string_view what, const OptionNames& names, uint8_t& target) {
  return AddNamed(app, NamedSetting{flag, valueWord, what, names}, target, {});
}

CLI::Option* AddSettingOption(CLI::App& app, const NamedSetting& setting, uint8_t& target,
                              std::string_view what) {
  return AddNamed(app, setting, target, what);
}

CLI::Option* AddSettingOption(CLI::App& app, const NamedSetting& setting, int8_t& target,
                              std::string_view what) {
  return AddNamed(app, setting, target, what);
}

std::string CheckFileMask(std::string_view mask) {
  constexpr size_t kLongest = 13;  // as long as the setup screen lets one be typed
  if (mask.empty() || mask.size() > kLongest)
    return "needs 1 to 13 characters, not '" + std::string(mask) + "'";
  if (!std::all_of(mask.begin(), mask.end(), IsMaskCharacter))
    return "needs the characters of DOS file names and * or ?, not '" + std::string(mask) + "'";
  return {};
}

void AddArtReadingOptions(CLI::App& app, ArtReading& reading) {
  AddNamed(app,
           NamedSetting{"--fonts", "WHICH",
                        "the letters of the pieces, the font a SAUCE record names (9 pixels wide "
                        "where it asks for that) or every piece in the viewer's font (8 pixels "
                        "wide)",
                        kFonts},
           reading.fonts, {});
  app.add_flag_callback(
         "--modern", [&reading] { reading.ansi = AnsiReading::kModern; },
         "read ANSI as today's drawing programs write it: private ESC[? sequences, iCE colours "
         "by ESC[?33h, 24-bit colours, a SAUCE record after the text without an end-of-file mark")
      ->disable_flag_override();
}

void AddStartSettingsOptions(CLI::App& app, SettingsRecord& settings) {
  // Listed under a heading of their own, after the front end's other options.
  const std::string group = "Settings";
  AddSettingOption(app, kTextModeSetting, settings.textMode)->group(group);
  AddSettingOption(app, kDisplayKindSetting, settings.videoMode)->group(group);
  AddSettingOption(app, kPaletteSetting, settings.paletteMode)->group(group);
  AddSettingOption(app, kIceSetting, settings.iceColour)->group(group);
  AddSettingOption(app, kScrollerSetting, settings.scroller)->group(group);
  AddSettingOption(app, kSpeedSetting, settings.dumpSpeed)->group(group);
  AddSettingOption(app, kWidthSetting, settings.defaultWidth)->group(group);
  AddSettingOption(app, kSortSetting, settings.sortMode)->group(group);
  const std::string initialMask = settings.fileMask.Str();
  app.add_option_function<std::string>(
         "--mask", [&settings](const std::string& mask) { settings.fileMask.Assign(mask); },
         "the files the list shows, as DOS matches names (default " + initialMask + ")")
      ->type_name("MASK")
      ->check(CLI::Validator([](std::string& text) { return CheckFileMask(text); }, ""))
      ->group(group);
}

}  // namespace zentil::host
