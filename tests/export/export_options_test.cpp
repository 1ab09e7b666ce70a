// The command line of zentil-export as a table: what each line sets, and which lines are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/export_options.h"

namespace zentil {
namespace {

using host::ExportOptions;
using host::ParsedExportArgs;

ParsedExportArgs Parse(std::vector<std::string_view> args, std::string* err = nullptr) {
  std::ostringstream out;
  std::ostringstream errors;
  ParsedExportArgs parsed = host::ParseExportArgs(args, out, errors);
  if (err != nullptr)
    *err = errors.str();
  return parsed;
}

// Whether `text` holds only printable ASCII and line ends, as a terminal shows it.
bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\n' || (c >= ' ' && c <= '~'); });
}

struct Accepted {
  std::vector<std::string_view> args;
  std::function<bool(const ExportOptions&)> holds;
  const char* what;
};

TEST(ExportOptions, WhatEachOptionSets) {
  const Accepted cases[] = {
      {{"-o", "pics", "A.ANS"},
       [](const ExportOptions& o) {
         return o.output == "pics" && o.paths == std::vector<std::string>{"A.ANS"} &&
                !o.recursive && o.jobs == 0 && o.settings.textMode == 1 &&
                o.settings.paletteMode == 0 && o.settings.iceColour == 0 &&
                o.settings.defaultWidth == 1 && o.settings.xmsKb == 65535;
       },
       "the defaults: VGA25, ANSi, iCE off, 80 columns, all cores"},
      {{"--output=-", "A.ANS"}, [](const ExportOptions& o) { return o.output == "-"; }, "stdout"},
      {{"-r", "-o", "p", "art", "more"},
       [](const ExportOptions& o) { return o.recursive && o.paths.size() == 2; },
       "recursive, two paths"},
      {{"-o", "p", "--mode", "EGA25", "x"},
       [](const ExportOptions& o) { return o.settings.textMode == 0; },
       "EGA25"},
      {{"-o", "p", "--mode", "ega43", "x"},
       [](const ExportOptions& o) { return o.settings.textMode == 2; },
       "any case"},
      {{"-o", "p", "--mode", "VGA50", "x"},
       [](const ExportOptions& o) { return o.settings.textMode == 3; },
       "VGA50"},
      {{"-o", "p", "--palette", "grey", "x"},
       [](const ExportOptions& o) { return o.settings.paletteMode == 1; },
       "grey"},
      {{"-o", "p", "--palette", "text", "x"},
       [](const ExportOptions& o) { return o.settings.paletteMode == 2; },
       "text"},
      {{"-o", "p", "--ice", "on", "x"},
       [](const ExportOptions& o) { return o.settings.iceColour == 1; },
       "ice on"},
      {{"-o", "p", "--width", "320", "x"},
       [](const ExportOptions& o) { return o.settings.defaultWidth == 3; },
       "width 320"},
      {{"-o", "p", "--width", "40", "x"},
       [](const ExportOptions& o) { return o.settings.defaultWidth == 0; },
       "width 40"},
      {{"-o", "p", "-j", "3", "x"}, [](const ExportOptions& o) { return o.jobs == 3; }, "jobs"},
      {{"-o", "p", "--kind", "text", "x"},
       [](const ExportOptions& o) { return o.settings.displayKind == 0; },
       "text kind"},
      {{"-o", "p", "--kind", "MCGA", "x"},
       [](const ExportOptions& o) { return o.settings.displayKind == 1; },
       "mcga kind"},
      {{"-o", "p", "--kind", "vga", "x"},
       [](const ExportOptions& o) { return o.settings.displayKind == 2; },
       "vga kind"},
      {{"-o", "p", "--xms", "640", "-q", "x"},
       [](const ExportOptions& o) { return o.settings.xmsKb == 640 && o.quiet; },
       "xms, quiet"},
      {{"-o", "p", "x"}, [](const ExportOptions& o) { return !o.all; }, "art only"},
      {{"--all", "-o", "p", "x"}, [](const ExportOptions& o) { return o.all; }, "every file"},
      {{"-o", "p", "x"},
       [](const ExportOptions& o) {
         return o.settings.thumbnailWidth == 0 && !o.gallery && o.manifest.empty() && !o.update &&
                o.filesFrom.empty() && o.shard.index == 1 && o.shard.count == 1 &&
                o.settings.scale == 1;
       },
       "no thumbnails, gallery, manifest, list or shard by default"},
      {{"-o", "p", "--thumbnails", "40", "x"},
       [](const ExportOptions& o) { return o.settings.thumbnailWidth == 40 && !o.gallery; },
       "the narrowest thumbnails"},
      {{"-o", "p", "--gallery", "x"},
       [](const ExportOptions& o) { return o.gallery && o.settings.thumbnailWidth == 160; },
       "a gallery takes thumbnails 160 wide"},
      {{"-o", "p", "--gallery", "--thumbnails", "640", "x"},
       [](const ExportOptions& o) { return o.gallery && o.settings.thumbnailWidth == 640; },
       "a gallery of the widest thumbnails"},
      {{"-o", "p", "--manifest", "-", "--update", "x"},
       [](const ExportOptions& o) { return o.manifest == "-" && o.update; },
       "the manifest on standard output"},
      {{"-o", "p", "--files-from", "list", "-0"},
       [](const ExportOptions& o) {
         return o.filesFrom == "list" && o.nulSeparated && o.paths.empty();
       },
       "a list instead of PATH"},
      {{"-o", "p", "--files-from", "-", "more"},
       [](const ExportOptions& o) { return o.filesFrom == "-" && o.paths.size() == 1; },
       "a list beside PATH"},
      {{"-o", "p", "--shard", "2/5", "x"},
       [](const ExportOptions& o) { return o.shard.index == 2 && o.shard.count == 5; },
       "a shard"},
      {{"-o", "p", "--shard", "1/1", "--gallery", "x"},
       [](const ExportOptions& o) { return o.shard.count == 1 && o.gallery; },
       "one shard of one is the whole"},
      {{"-o", "p", "--scale", "4", "x"},
       [](const ExportOptions& o) { return o.settings.scale == 4; },
       "scale"},
      {{"-o", "p", "x"},
       [](const ExportOptions& o) {
         return o.settings.reading.fonts == SauceFonts::kSauce &&
                o.settings.reading.ansi == AnsiReading::kClassic;
       },
       "SAUCE fonts and the classic reading by default"},
      {{"-o", "p", "--fonts", "vga", "--modern", "x"},
       [](const ExportOptions& o) {
         return o.settings.reading.fonts == SauceFonts::kVga &&
                o.settings.reading.ansi == AnsiReading::kModern;
       },
       "the viewer font, the modern reading"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    const ParsedExportArgs parsed = Parse(c.args, &err);
    EXPECT_TRUE(parsed.run) << err;
    EXPECT_TRUE(c.holds(parsed.options));
  }
}

TEST(ExportOptions, ABadCommandLineEndsWithExitCodeTwo) {
  const std::vector<std::vector<std::string_view>> refused = {
      {"A.ANS"},                               // no -o
      {"-o", "p"},                             // no path
      {"-o", "p", "--mode", "CGA40", "x"},     // not a text mode
      {"-o", "p", "--palette", "sepia", "x"},  //
      {"-o", "p", "--ice", "maybe", "x"},      //
      {"-o", "p", "--width", "100", "x"},      // not one of the four widths
      {"-o", "p", "-j", "0", "x"},             //
      {"-o", "p", "--xms", "70000", "x"},      // more than the driver can manage
      {"-o", "p", "--kind", "svga", "x"},      //
      {"-o", "p", "--fonts", "ibm", "x"},      // neither sauce nor vga
      {"-o", "p", "--frobnicate", "x"},        //
      {"-o", "p", "--thumbnails", "39", "x"},  // narrower than the narrowest
      {"-o", "p", "--thumbnails", "641", "x"},
      {"-o", "p", "--scale", "0", "x"},
      {"-o", "p", "--scale", "5", "x"},
      {"-o", "p", "--shard", "0/3", "x"},  // parts count from 1
      {"-o", "p", "--shard", "4/3", "x"},
      {"-o", "p", "--shard", "1/0", "x"},
      {"-o", "p", "--shard", "1/", "x"},
      {"-o", "p", "--shard", "2", "x"},
      {"-o", "p", "--shard", "a/3", "x"},
      {"-o", "p", "--shard", "1/2/3", "x"},
      {"-o", "p", "--shard", "1/4294967297", "x"},
      {"-o", "p", "-0", "x"},                           // a separator for no list
      {"-o", "-", "--gallery", "x"},                    // pages need a folder
      {"-o", "-", "--thumbnails", "80", "x"},           //
      {"-o", "-", "--update", "x"},                     //
      {"-o", "-", "--manifest", "-", "x"},              // two things on one standard output
      {"-o", "p", "--gallery", "--shard", "1/2", "x"},  // a gallery of half the archive
  };
  for (const auto& args : refused) {
    std::string line;
    for (const std::string_view arg : args)
      line += std::string(arg) + " ";
    SCOPED_TRACE(line);
    std::string err;
    const ParsedExportArgs parsed = Parse(args, &err);
    EXPECT_FALSE(parsed.run);
    EXPECT_EQ(parsed.exitCode, host::kExitUsage);
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(Printable(err)) << err;
  }
}

// An option that takes names says which, both when a value is refused and in the help.
TEST(ExportOptions, NamedValuesAreListedByName) {
  const struct {
    std::vector<std::string_view> args;
    const char* line;
  } cases[] = {
      {{"-o", "p", "--kind", "svga", "x"},
       "zentil-export: --kind: needs text, mcga or vga, not 'svga'\n"},
      {{"-o", "p", "--mode", "CGA40", "x"},
       "zentil-export: --mode: needs EGA25, VGA25, EGA43 or VGA50, not 'CGA40'\n"},
      {{"-o", "p", "--width", "100", "x"},
       "zentil-export: --width: needs 40, 80, 160 or 320, not '100'\n"},
  };
  for (const auto& c : cases) {
    std::string err;
    Parse(c.args, &err);
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.line);
  }

  std::ostringstream out;
  std::ostringstream errors;
  const std::string_view help[] = {"--help"};
  host::ParseExportArgs(help, out, errors);
  EXPECT_TRUE(Printable(out.str())) << out.str();
  // The help says the default in words, in the style of the other front ends.
  for (const char* listed : {"--kind KIND", "text, mcga or vga (default text)", "--palette PALETTE",
                             "ansi, grey or text (default ansi)", "--width COLUMNS", "--mode MODE",
                             "EGA25, VGA25,", "(default VGA25)"})
    EXPECT_NE(out.str().find(listed), std::string::npos) << listed << "\n" << out.str();
}

TEST(ExportOptions, TheManualPageNamesEveryOptionOfTheHelpAndNoOther) {
  std::ostringstream out;
  std::ostringstream errors;
  const std::string_view help[] = {"--help"};
  host::ParseExportArgs(help, out, errors);
  std::ifstream page(std::string(ZENTIL_SOURCE_DIR) + "/man/zentil-export.1");
  std::string roff((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(roff.empty());
  // The page writes each hyphen as "\-" and changes fonts with "\fB" and the like.
  // (By regex_replace, not std::string::replace with a literal: GCC 12 at -O3 reports a false
  // overlap, -Wrestrict, in the copy inlined from the latter.)
  roff = std::regex_replace(roff, std::regex(R"(\\-)"), "-");
  roff = std::regex_replace(roff, std::regex(R"(\\f[RBIP])"), " ");
  const std::regex option("(^|[\\s,\\[])(--[a-z][a-z0-9-]*|-[a-z0-9])\\b");
  std::set<std::string> inHelp;
  const std::string text = out.str();
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    inHelp.insert((*it)[2]);
  std::set<std::string> inPage;
  for (auto it = std::sregex_iterator(roff.begin(), roff.end(), option);
       it != std::sregex_iterator(); ++it)
    inPage.insert((*it)[2]);
  EXPECT_GE(inHelp.size(), 20u) << text;
  for (const std::string& name : inHelp)
    EXPECT_TRUE(inPage.count(name)) << name << " is not in the manual page";
  for (const std::string& name : inPage)
    EXPECT_TRUE(inHelp.count(name)) << name << " is in the manual page but not in --help";
}

// An option that is not known is what is wrong, even when something required is missing too;
// every line says whose it is.
TEST(ExportOptions, AnUnknownOptionIsNamedBeforeWhatIsMissing) {
  const std::vector<std::vector<std::string_view>> lines = {
      {"--bogus"}, {"-o", "p", "--bogus"}, {"--bogus", "x"}, {"-o", "p", "x", "--bogus"}};
  for (const auto& args : lines) {
    std::string err;
    const ParsedExportArgs parsed = Parse(args, &err);
    EXPECT_EQ(parsed.exitCode, host::kExitUsage);
    EXPECT_EQ(err,
              "zentil-export: The following argument was not expected: --bogus\n"
              "zentil-export: run 'zentil-export --help' to see the options\n");
  }
}

TEST(ExportOptions, HelpIsNotAnError) {
  const ParsedExportArgs parsed = Parse({"--help"});
  EXPECT_FALSE(parsed.run);
  EXPECT_EQ(parsed.exitCode, 0);
}

}  // namespace
}  // namespace zentil
