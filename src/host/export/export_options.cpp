#include "host/export/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "host/options/command_line.h"
#include "host/options/settings_options.h"

namespace zentil::host {

namespace {

constexpr unsigned kMaxJobs = 1024;
constexpr uint64_t kMaxXmsKb = 65535;

}  // namespace

ParsedExportArgs ParseExportArgs(std::span<const std::string_view> args, std::ostream& out,
                                 std::ostream& err) {
  ParsedExportArgs parsed;
  ExportOptions& o = parsed.options;
  CLI::App app;
  app.name("zentil-export");
  DescribeProgram(app,
                  "Writes one PNG picture for each art file, the whole piece as the viewer's text "
                  "display shows it.",
                  "Exit codes: 0 when every file was written or skipped, 1 when any failed, 2 for "
                  "a wrong\ncommand line.");
  app.add_option("PATH", o.paths,
                 "art files (exported whatever they are), and folders whose art is exported")
      ->type_name("")
      ->required();
  app.add_option("-o,--output", o.output,
                 "required: the folder the pictures go to (made if missing); NAME.png for the "
                 "picture of a single file; - for standard output (one file only)")
      ->type_name("DIR")
      ->required();
  app.add_flag("-r,--recursive", o.recursive, "walk the subfolders of folders as well");
  app.add_flag("--all", o.all,
               "export every file of a walk, not only those with a SAUCE record or an art "
               "extension");
  AddSettingOption(app, kDisplayKindSetting, o.settings.displayKind,
                   "the display kind whose canvas is drawn (text cells, the MCGA kind's pixel a "
                   "cell or the VGA kind's 2 x 4 blocks)");
  AddSettingOption(app, kTextModeSetting, o.settings.textMode,
                   "the text mode, which gives the cells' height and font");
  AddSettingOption(app, kPaletteSetting, o.settings.paletteMode);
  AddSettingOption(app, kIceSetting, o.settings.iceColour,
                   "bright backgrounds for every file (off still honours a SAUCE record that asks "
                   "for them)");
  AddSettingOption(app, kWidthSetting, o.settings.defaultWidth);
  AddArtReadingOptions(app, o.settings.reading);
  app.add_option("-j,--jobs", o.jobs, "files exported at once (default: one for each core)")
      ->type_name("N")
      ->check(NumberFrom(1, kMaxJobs, "needs a number of files from 1 to 1024"));
  app.add_option("--xms", o.settings.xmsKb,
                 "the extended memory of each file's machine, 0 to 65535 KB (default 65535)")
      ->type_name("KB")
      ->check(NumberFrom(0, kMaxXmsKb, "needs a number of KB from 0 to 65535"));
  app.add_flag("-q,--quiet", o.quiet,
               "no progress on standard error, only failures and the summary");

  std::vector<std::string> arguments(args.begin(), args.end());
  std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
  try {
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return parsed;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return parsed;
  } catch (const CLI::ParseError& e) {
    // What is missing is checked before what is not known; an option that is not known is the
    // mistake to name (`--bogus` would otherwise be told that PATH is required).
    const std::vector<std::string> unknown = app.remaining();
    if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && !unknown.empty())
      err << "zentil-export: " << CLI::ExtrasError(unknown).what() << "\n";
    else
      err << "zentil-export: " << e.what() << "\n";
    err << HelpHint("zentil-export") << "\n";
    parsed.exitCode = kExitUsage;
    return parsed;
  }
  parsed.run = true;
  return parsed;
}

}  // namespace zentil::host
