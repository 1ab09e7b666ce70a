// The three front ends' --help texts in one style: the same first lines, the same words for
// --help and --version, every option with a word for its value and no marks of the parser's own,
// and every line within a terminal's 80 columns.
#include "host/options/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/export_options.h"
#include "host/headless/options.h"

namespace zentil::host {
namespace {

struct Help {
  std::string program;
  std::string text;
};

std::vector<Help> AllHelpTexts() {
  const std::vector<std::string_view> help{"--help"};
  std::ostringstream exportHelp;
  std::ostringstream exportErrors;
  ParseExportArgs(help, exportHelp, exportErrors);
  return {{"zentil", ParseWindowArgs(help).output},
          {"zentil-headless", ParseHeadlessArgs(help).output},
          {"zentil-export", exportHelp.str()}};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(HelpText, EveryFrontEndsHelpHasTheSameShape) {
  for (const Help& h : AllHelpTexts()) {
    SCOPED_TRACE(h.program);
    const std::vector<std::string> lines = Lines(h.text);
    ASSERT_GE(lines.size(), 6u) << h.text;
    // What the program does, then how it is called.
    size_t usage = 0;
    while (usage < lines.size() && lines[usage].rfind("Usage: ", 0) != 0)
      ++usage;
    ASSERT_LT(usage, lines.size()) << h.text;
    EXPECT_GE(usage, 1u);
    EXPECT_EQ(lines[usage].rfind("Usage: " + h.program + " [OPTION] ", 0), 0u) << lines[usage];
    EXPECT_NE(h.text.find("\n  -h,--help           list the options and exit\n"), std::string::npos)
        << h.text;
    EXPECT_NE(h.text.find("\n  --version           print the version and exit\n"),
              std::string::npos)
        << h.text;
    EXPECT_NE(h.text.find("\nExit codes: "), std::string::npos) << h.text;
    bool inOptions = false;
    EXPECT_EQ(h.text.find("\n\n\n"), std::string::npos) << h.text;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 79u) << line;
      if (line == "Positionals:" || line == "Options:" || line == "Settings:")
        inOptions = true;
      else if (line.empty())
        inOptions = false;
      if (!inOptions)
        continue;
      // CLI11's own marks say in symbols what the descriptions say in words.
      for (const char* mark : {"REQUIRED", "PATH TEXT", "TEXT ...", "UINT", "=", "[0 - "})
        EXPECT_EQ(line.find(mark), std::string::npos) << mark << " in: " << line;
    }
  }
}

TEST(HelpText, SettingsOptionsAreListedAlikeWhereTheyAreShared) {
  const std::vector<Help> helps = AllHelpTexts();
  for (const char* listed :
       {"  --palette PALETTE   the palette: ansi, grey or text (default ansi)\n",
        "  --width COLUMNS     the width of files without a SAUCE width: 40, 80, 160 or\n"
        "                      320 (default 80)\n"}) {
    for (const Help& h : helps)
      EXPECT_NE(h.text.find(listed), std::string::npos) << h.program << ": " << listed;
  }
  for (const Help& h : helps) {
    if (h.program == "zentil-export")
      continue;
    for (const char* option : {"--mode MODE", "--kind KIND", "--ice on|off", "--scroller NAME",
                               "--speed BPS", "--sort ORDER", "--mask MASK"})
      EXPECT_NE(h.text.find(option), std::string::npos) << h.program << ": " << option;
    EXPECT_NE(h.text.find("Settings chosen here last until the program ends"), std::string::npos)
        << h.program;
  }
}

TEST(HelpText, ARefusedLineSaysWhereTheOptionsAre) {
  EXPECT_EQ(HelpHint("zentil-export"),
            "zentil-export: run 'zentil-export --help' to see the options");
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string_view> bad{"-o", "p", "--frobnicate", "x"};
  ParseExportArgs(bad, out, err);
  EXPECT_NE(err.str().find("\nzentil-export: run 'zentil-export --help' to see the options\n"),
            std::string::npos)
      << err.str();
  EXPECT_NE(ParseWindowArgs(std::vector<std::string_view>{"--frobnicate"})
                .error.find("\nzentil: run 'zentil --help' to see the options"),
            std::string::npos);
}

}  // namespace
}  // namespace zentil::host
