#include "host/export/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

#include "zentil_version.h"

namespace zentil::host {

namespace {

template <typename Value>
using Names = std::map<std::string, Value>;

const Names<uint8_t> kTextModes{{"EGA25", 0}, {"VGA25", 1}, {"EGA43", 2}, {"VGA50", 3}};
const Names<uint8_t> kPalettes{{"ansi", 0}, {"grey", 1}, {"text", 2}};
const Names<uint8_t> kIce{{"off", 0}, {"on", 1}};
const Names<uint8_t> kKinds{{"text", 0}, {"mcga", 1}, {"vga", 2}};
const Names<int8_t> kWidths{{"40", 0}, {"80", 1}, {"160", 2}, {"320", 3}};

}  // namespace

ParsedExportArgs ParseExportArgs(std::span<const std::string_view> args, std::ostream& out,
                                 std::ostream& err) {
  ParsedExportArgs parsed;
  ExportOptions& o = parsed.options;
  CLI::App app{
      "Writes one PNG picture for each art file, the whole piece as the viewer's text display "
      "shows it.",
      "zentil-export"};
  app.add_option("PATH", o.paths, "art files, and folders whose files are exported")->required();
  app.add_option("-o,--output", o.output,
                 "the folder the pictures go to (made if missing), or - for standard output "
                 "(one file only)")
      ->required();
  app.add_flag("-r,--recursive", o.recursive, "walk the subfolders of folders as well");
  app.add_option("--kind", o.settings.displayKind,
                 "the display kind whose canvas is drawn: text cells, the MCGA kind's pixel a "
                 "cell or the VGA kind's 2 x 4 blocks")
      ->transform(CLI::CheckedTransformer(kKinds, CLI::ignore_case))
      ->default_str("text");
  app.add_option("--mode", o.settings.textMode, "the text mode: its cell height and font")
      ->transform(CLI::CheckedTransformer(kTextModes, CLI::ignore_case))
      ->default_str("VGA25");
  app.add_option("--palette", o.settings.paletteMode, "the palette")
      ->transform(CLI::CheckedTransformer(kPalettes, CLI::ignore_case))
      ->default_str("ansi");
  app.add_option("--ice", o.settings.iceColour,
                 "bright backgrounds for every file; off still honours a SAUCE record that asks "
                 "for them")
      ->transform(CLI::CheckedTransformer(kIce, CLI::ignore_case))
      ->default_str("off");
  app.add_option("--width", o.settings.defaultWidth, "the width of files without a SAUCE width")
      ->transform(CLI::CheckedTransformer(kWidths))
      ->default_str("80");
  app.add_option("-j,--jobs", o.jobs, "files exported at once (default: one for each core)")
      ->check(CLI::Range(1u, 1024u));
  app.add_option("--xms", o.settings.xmsKb, "the extended memory of each file's machine, in KB")
      ->check(CLI::Range(0u, 65535u))
      ->capture_default_str();
  app.add_flag("-q,--quiet", o.quiet,
               "no progress on standard error, only failures and the summary");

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
    err << "zentil-export: " << e.what() << "\n"
        << "Run with --help for more information.\n";
    parsed.exitCode = kExitUsage;
    return parsed;
  }
  parsed.run = true;
  return parsed;
}

}  // namespace zentil::host
