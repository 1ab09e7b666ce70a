#include "host/export/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "host/export/scaled_rows.h"
#include "host/export/thumbnail.h"
#include "host/options/command_line.h"
#include "host/options/settings_options.h"

namespace zentil::host {

namespace {

constexpr unsigned kMaxJobs = 1024;
constexpr uint64_t kMaxXmsKb = 65535;

// What is wrong with options that each are right alone; empty when nothing is.
std::string WrongCombination(const ExportOptions& o) {
  if (o.paths.empty() && o.filesFrom.empty())
    return "PATH or --files-from is required";
  if (o.output == "-") {
    if (o.settings.thumbnailWidth != 0 || o.gallery || o.update)
      return "--thumbnails, --gallery and --update need an output folder, not -o -";
    if (o.manifest == "-")
      return "-o - and --manifest - cannot both write to standard output";
  }
  if (o.gallery && o.shard.count > 1) {
    return "--gallery shows the whole archive, which one part does not hold: export the parts "
           "without it, then run once with --gallery --update over the whole output folder";
  }
  return {};
}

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
                  "a wrong command line.");
  app.add_option("PATH", o.paths,
                 "art files (exported whatever they are), and folders whose art is exported")
      ->type_name("");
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
  app.add_option("--scale", o.settings.scale,
                 "each dot of the pictures repeated N times across and down, for screens with "
                 "many dots per inch, 1 to " +
                     std::to_string(kMaxScale) + " (default " + std::to_string(o.settings.scale) +
                     ")")
      ->type_name("N")
      ->check(NumberFrom(1, kMaxScale, "needs a number from 1 to " + std::to_string(kMaxScale)));
  app.add_option("--thumbnails", o.settings.thumbnailWidth,
                 "beside each picture a thumbnail W dots wide (" +
                     std::to_string(kMinThumbnailWidth) + " to " +
                     std::to_string(kMaxThumbnailWidth) +
                     ") of its first screen, in a thumbnails folder inside the output folder")
      ->type_name("W")
      ->check(NumberFrom(kMinThumbnailWidth, kMaxThumbnailWidth,
                         "needs a width from " + std::to_string(kMinThumbnailWidth) + " to " +
                             std::to_string(kMaxThumbnailWidth) + " dots"));
  app.add_flag("--gallery", o.gallery,
               "an index.html in every output folder: the thumbnails (160 wide unless "
               "--thumbnails says) linked to the pictures, with their SAUCE title, author, group "
               "and date");
  app.add_option("--manifest", o.manifest,
                 "a JSON line for each file in FILE (- for standard output): its picture, "
                 "thumbnail, sizes, format and SAUCE record, or why it failed")
      ->type_name("FILE");
  app.add_flag("--update", o.update,
               "leave a file whose picture (and thumbnail) is newer than it and made with the "
               "same settings as it is, and count it as up to date");
  CLI::Option* filesFrom =
      app.add_option("--files-from", o.filesFrom,
                     "the paths to export, one a line, from FILE (- for standard input), "
                     "instead of or beside PATH; each keeps its place below the output folder")
          ->type_name("FILE");
  app.add_flag("-0,--null", o.nulSeparated, "the --files-from list's paths end with NUL")
      ->needs(filesFrom);
  std::string shard;
  app.add_option("--shard", shard,
                 "export only part K of N: the files whose path, as walked below its PATH or the "
                 "current folder, hashes into it, so that N machines share an archive")
      ->type_name("K/N")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return ParseShard(text)
                       ? std::string()
                       : "needs K/N with 1 <= K <= N <= " + std::to_string(kMaxShards) + ", not '" +
                             text + "'";
          },
          ""));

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
  if (!shard.empty())
    o.shard = *ParseShard(shard);
  if (o.gallery && o.settings.thumbnailWidth == 0)
    o.settings.thumbnailWidth = kGalleryThumbnailWidth;
  const std::string wrong = WrongCombination(o);
  if (!wrong.empty()) {
    err << "zentil-export: " << wrong << "\n" << HelpHint("zentil-export") << "\n";
    parsed.exitCode = kExitUsage;
    return parsed;
  }
  parsed.run = true;
  return parsed;
}

}  // namespace zentil::host
