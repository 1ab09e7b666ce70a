#include "host/export/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/export/scaled_rows.h"
#include "host/export/thumbnail.h"
#include "zentil_version.h"

namespace zentil::host {

namespace {

// The names an option takes, in the order the help lists them, and the number each stands for in
// the settings.
using Names = std::vector<std::pair<std::string_view, uint8_t>>;

const Names kTextModes{{"EGA25", 0}, {"VGA25", 1}, {"EGA43", 2}, {"VGA50", 3}};
const Names kPalettes{{"ansi", 0}, {"grey", 1}, {"text", 2}};
const Names kIce{{"off", 0}, {"on", 1}};
const Names kKinds{{"text", 0}, {"mcga", 1}, {"vga", 2}};
const Names kWidths{{"40", 0}, {"80", 1}, {"160", 2}, {"320", 3}};
const Names kFonts{{"sauce", static_cast<uint8_t>(SauceFonts::kSauce)},
                   {"vga", static_cast<uint8_t>(SauceFonts::kVga)}};

// "a, b or c".
std::string ListOf(const Names& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      list.append(i + 1 == names.size() ? " or " : ", ");
    list.append(names[i].first);
  }
  return list;
}

// One of `names`, in any case, turned into its number for the option to store; anything else is
// refused with the names it could have been.
CLI::Validator OneOf(const Names& names) {
  return CLI::Validator(
      [&names](std::string& text) -> std::string {
        for (const auto& [name, value] : names) {
          if (CLI::detail::to_lower(std::string(name)) == CLI::detail::to_lower(text)) {
            text = std::to_string(value);
            return {};
          }
        }
        return "needs " + ListOf(names) + ", not '" + text + "'";
      },
      "");
}

// The help line of an option with names: what it does, then the names.
std::string WithNames(std::string_view what, const Names& names) {
  return std::string(what).append(": ").append(ListOf(names));
}

// An option that takes one of `names`, listed in the help under `typeName` with the name of the
// value `target` holds before parsing as its default.
template <typename T>
void AddNamedOption(CLI::App& app, const std::string& flag, T& target, std::string_view what,
                    const Names& names, const std::string& typeName) {
  const auto initial = std::find_if(names.begin(), names.end(), [&](const auto& entry) {
    return static_cast<int>(entry.second) == static_cast<int>(target);
  });
  CLI::Option* option = app.add_option(flag, target, WithNames(what, names))
                            ->type_name(typeName)
                            ->transform(OneOf(names));
  if (initial != names.end())
    option->default_str(std::string(initial->first));
}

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
  CLI::App app{
      "Writes one PNG picture for each art file, the whole piece as the viewer's text display "
      "shows it.",
      "zentil-export"};
  app.add_option("PATH", o.paths,
                 "art files (exported whatever they are), and folders whose art is exported");
  app.add_option("-o,--output", o.output,
                 "the folder the pictures go to (made if missing); NAME.png for the picture of "
                 "a single file; - for standard output (one file only)")
      ->required();
  app.add_flag("-r,--recursive", o.recursive, "walk the subfolders of folders as well");
  app.add_flag("--all", o.all,
               "export every file of a walk, not only those with a SAUCE record or an art "
               "extension");
  AddNamedOption(app, "--kind", o.settings.displayKind,
                 "the display kind whose canvas is drawn: text cells, the MCGA kind's pixel a "
                 "cell or the VGA kind's 2 x 4 blocks",
                 kKinds, "KIND");
  AddNamedOption(app, "--mode", o.settings.textMode, "the text mode: its cell height and font",
                 kTextModes, "MODE");
  AddNamedOption(app, "--palette", o.settings.paletteMode, "the palette", kPalettes, "PALETTE");
  AddNamedOption(app, "--ice", o.settings.iceColour,
                 "bright backgrounds for every file; off still honours a SAUCE record that asks "
                 "for them",
                 kIce, "ICE");
  AddNamedOption(app, "--width", o.settings.defaultWidth,
                 "the width of files without a SAUCE width", kWidths, "COLUMNS");
  AddNamedOption(app, "--fonts", o.settings.reading.fonts,
                 "the letters of the pieces: the font a SAUCE record names, 9 pixels wide where "
                 "it asks for that, or every piece in the viewer's font, 8 pixels wide",
                 kFonts, "WHICH");
  app.add_flag_callback(
         "--modern", [&o] { o.settings.reading.ansi = AnsiReading::kModern; },
         "read ANSI as today's drawing programs write it: private ESC[? sequences, iCE colours by "
         "ESC[?33h, 24-bit colours, a SAUCE record after the text without an end-of-file mark")
      ->disable_flag_override();
  app.add_option("-j,--jobs", o.jobs, "files exported at once (default: one for each core)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  app.add_option("--xms", o.settings.xmsKb, "the extended memory of each file's machine, in KB")
      ->type_name("KB")
      ->check(CLI::Range(0u, 65535u))
      ->capture_default_str();
  app.add_flag("-q,--quiet", o.quiet,
               "no progress on standard error, only failures and the summary");
  app.add_option("--scale", o.settings.scale,
                 "each dot of the pictures repeated N times across and down, for screens with "
                 "many dots per inch")
      ->type_name("N")
      ->check(CLI::Range(1u, kMaxScale))
      ->default_str(std::to_string(o.settings.scale));
  app.add_option("--thumbnails", o.settings.thumbnailWidth,
                 "beside each picture a thumbnail W dots wide of its first screen, in a "
                 "thumbnails folder inside the output folder")
      ->type_name("W")
      ->check(CLI::Range(kMinThumbnailWidth, kMaxThumbnailWidth));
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

  app.set_version_flag("--version", std::string("zentil-export ") + kVersion);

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
    err << "zentil-export: run with --help for more information\n";
    parsed.exitCode = kExitUsage;
    return parsed;
  }
  if (!shard.empty())
    o.shard = *ParseShard(shard);
  if (o.gallery && o.settings.thumbnailWidth == 0)
    o.settings.thumbnailWidth = kGalleryThumbnailWidth;
  const std::string wrong = WrongCombination(o);
  if (!wrong.empty()) {
    err << "zentil-export: " << wrong << "\n"
        << "zentil-export: run with --help for more information\n";
    parsed.exitCode = kExitUsage;
    return parsed;
  }
  parsed.run = true;
  return parsed;
}

}  // namespace zentil::host
