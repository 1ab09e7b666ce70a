// The options that choose the program's settings, shared by the front ends' command lines, so
// that `zentil`, `zentil-headless` and `zentil-export` spell every name and value alike: each
// option, the names its values take (in any case) and the number each stands for in the settings
// record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/art_reading.h"
#include "state/settings.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace zentil::host {

// The names an option's values take, in the order the help lists them, and the number each
// stands for in the settings.
using OptionNames = std::vector<std::pair<std::string_view, int>>;

// One setting as an option: its flag, the word for its value in the help, what it does and the
// names of its values.
struct NamedSetting {
  std::string_view flag;
  std::string_view valueWord;
  std::string_view what;
  const OptionNames& names;
};

extern const NamedSetting kTextModeSetting;     // --mode EGA25|VGA25|EGA43|VGA50
extern const NamedSetting kDisplayKindSetting;  // --kind text|mcga|vga
extern const NamedSetting kPaletteSetting;      // --palette ansi|grey|text
extern const NamedSetting kIceSetting;          // --ice on|off
extern const NamedSetting kWidthSetting;        // --width 40|80|160|320
extern const NamedSetting kScrollerSetting;     // --scroller smooth-manual|...|modemulate
extern const NamedSetting kSpeedSetting;        // --speed 300|...|38400
extern const NamedSetting kSortSetting;         // --sort name|folder

// "a, b or c": the names of `names`, as the help and the refusals list them.
std::string ListOf(const OptionNames& names);

// Adds `setting`'s option, which stores the number of the name given in `target`. The help gives
// `what` (the setting's own words when empty), the names, and as the default the name of the
// value `target` holds now. A name that is not one of them is refused with the names it could
// have been.
CLI::Option* AddSettingOption(CLI::App& app, const NamedSetting& setting, uint8_t& target,
                              std::string_view what = {});
CLI::Option* AddSettingOption(CLI::App& app, const NamedSetting& setting, int8_t& target,
                              std::string_view what = {});

// The same for an option of a front end's own that takes names.
CLI::Option* AddNamedOption(CLI::App& app, std::string_view flag, std::string_view valueWord,
                            std::string_view what, const OptionNames& names, uint8_t& target);

// Whether `mask` is a file mask the directory scan can take: 1 to 13 characters of DOS file names
// and the wildcards * and ?. Returns what is wrong, or empty.
std::string CheckFileMask(std::string_view mask);

// For every front end: --fonts sauce|vga and --modern, how the art is read, into `reading`.
void AddArtReadingOptions(CLI::App& app, ArtReading& reading);

// For the program's front ends: --mode, --kind, --palette, --ice, --scroller, --speed, --width,
// --sort and --mask, which start the program with those settings in `settings` instead of the
// record's initial ones. Nothing is saved; the settings last until the program ends.
void AddStartSettingsOptions(CLI::App& app, SettingsRecord& settings);

}  // namespace zentil::host
