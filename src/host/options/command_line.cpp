#include "host/options/command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <memory>
#include <optional>
#include <utility>

#include "zentil_version.h"

namespace zentil::host {

namespace {

// Where the descriptions start, and the width of a terminal they keep within.
constexpr size_t kNameColumns = 22;
constexpr size_t kLineColumns = 79;

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t max) {
  uint64_t value = 0;
  if (text.empty())
    return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max)
    return std::nullopt;
  return value;
}

// `text` broken at spaces into lines of at most `width` characters (a longer word keeps a line of
// its own); the line breaks it has already stay.
std::string Wrap(std::string_view text, size_t width) {
  std::string out;
  size_t column = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      out += '\n';
      column = 0;
      ++at;
      continue;
    }
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const size_t end = std::min(text.find_first_of(" \n", at), text.size());
    const std::string_view word = text.substr(at, end - at);
    if (column > 0 && column + 1 + word.size() > width) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out.append(word);
    column += word.size();
    at = end;
  }
  return out;
}

// Each line of `text` that is wider than a terminal broken at spaces, its further lines indented
// two columns more than it is, so that a paragraph of the footer hangs below its first words.
std::string WrapLines(std::string_view text) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    const size_t indent = std::min(line.find_first_not_of(' '), line.size());
    size_t hanging = 0;  // the indent already written on the line being filled
    while (hanging + line.size() > kLineColumns) {
      const size_t cut = line.rfind(' ', kLineColumns - hanging);
      if (cut == std::string_view::npos || cut == 0 || (hanging == 0 && cut <= indent))
        break;
      out.append(line.substr(0, cut)).append(1, '\n').append(indent + 2, ' ');
      hanging = indent + 2;
      line.remove_prefix(cut + 1);
    }
    out.append(line);
    if (end == text.size())
      break;
    out.append(1, '\n');
    at = end + 1;
  }
  return out;
}

// Every option on a line of its own: its names and the word for its value (`--mode MODE`), then
// what it does, wrapped to the terminal. Defaults, ranges and whether an option is needed are said
// in its description, in words, rather than in CLI11's marks (`=VGA25`, `:UINT in [0 - 65535]`,
// `REQUIRED`).
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    column_width(kNameColumns);
    label("OPTIONS", "OPTION");
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_type_size() == 0)
      return {};
    std::string type = option->get_type_name();
    type = type.substr(0, type.find(':'));
    return type.empty() ? std::string() : " " + type;
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrap(option->get_description(), kLineColumns - kNameColumns);
  }

  // One blank line between the groups of options, where CLI11 leaves two.
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
    for (size_t at = help.find("\n\n\n"); at != std::string::npos; at = help.find("\n\n\n", at))
      help.erase(at, 1);
    return help;
  }
};

}  // namespace

void DescribeProgram(CLI::App& app, std::string_view description, std::string_view footer) {
  app.description(Wrap(description, kLineColumns));
  app.footer(WrapLines(footer));
  app.set_help_flag("-h,--help", "list the options and exit");
  app.set_version_flag("--version", app.get_name() + " " + kVersion, "print the version and exit");
  app.formatter(std::make_shared<HelpFormatter>());
}

CLI::Validator NumberFrom(uint64_t min, uint64_t max, std::string need) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const std::optional<uint64_t> n = ParseNumber(text, max);
        if (!n || *n < min)
          return need + ", not '" + text + "'";
        return {};
      },
      "");
}

std::string HelpHint(std::string_view program) {
  return std::string(program).append(": run '").append(program).append(
      " --help' to see the options");
}

}  // namespace zentil::host
