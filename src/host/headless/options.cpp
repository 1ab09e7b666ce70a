#include "host/headless/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/options/command_line.h"
#include "host/options/settings_options.h"
#include "machine/cp437.h"
#include "machine/dos/directory.h"
#include "machine/dos/drives.h"

namespace zentil::host {

namespace {

// The XMS driver's size queries report kilobytes in 16 bits.
constexpr uint64_t kMaxXmsKb = 65535;
constexpr uint64_t kMaxFrames = 1'000'000'000;

// The longest text the search field holds.
constexpr size_t kSearchTextLimit = 30;

// Decodes one UTF-8 character from the front of `text`; nothing for a malformed sequence.
std::optional<char32_t> TakeUtf8(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  size_t length = 1;
  char32_t c = lead;
  if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    c = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0x80) {
    return std::nullopt;
  }
  if (text.size() < length)
    return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80)
      return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  text.remove_prefix(length);
  return c;
}

// The code page 437 character the search field would hold for `c`: the printable ones, 20h to
// FFh without DEL.
std::optional<char> SearchCharacterOf(char32_t c) {
  for (unsigned code = 0x20; code <= 0xFF; ++code) {
    if (code != 0x7F && machine::Cp437ToUnicode(static_cast<uint8_t>(code)) == c)
      return static_cast<char>(code);
  }
  return std::nullopt;
}

// Whether DOS can make `folder` (a host path from the root, which is drive C:) its current
// directory: its DOS form, the alias of every part joined by backslashes, fits the longest
// current directory DOS keeps, drive and backslash included, as the drives check it.
bool FitsDosCurrentDirectory(machine::DirectoryCache& cache, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(folder, ec);
  if (ec)
    return false;
  fs::path parent = "/";
  size_t length = 0;
  size_t parts = 0;
  for (const fs::path& part : canonical.relative_path()) {
    const std::shared_ptr<const machine::DirectoryNames> names = cache.Names(parent.string());
    const std::string* alias = names ? names->FindDos(part.string()) : nullptr;
    if (alias == nullptr || alias->empty())
      return false;
    length += alias->size();
    ++parts;
    parent /= part;
  }
  const size_t text = parts == 0 ? 0 : length + parts - 1;
  return 3 + text <= machine::kMaxCurrentDirectory;
}

}  // namespace

void AddRunOptions(CLI::App& app, RunOptions& run) {
  app.add_option("PATH", run.startDirectory,
                 "a folder to start the browser in, or a file to open there at once "
                 "(default: the current folder)")
      ->type_name("");
  app.add_option("--dir", run.startDirectory, "the same as PATH")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return text.empty() ? std::string("needs a folder or a file") : std::string();
          },
          ""));
  app.add_option("--xms", run.xmsKb,
                 "extended memory for the XMS driver, 0 to 65535 KB (0: no driver; default 65535)")
      ->type_name("KB")
      ->check(NumberFrom(0, kMaxXmsKb, "needs a number of KB from 0 to 65535"));
  app.add_option("--find", run.startSearch,
                 "start with the results of a search for TEXT (up to 30 characters) in the "
                 "names and SAUCE titles, authors and groups below the start folder")
      ->type_name("TEXT")
      ->transform(CLI::Validator(
          [](std::string& text) -> std::string {
            std::string cp437;
            std::string error = SearchTextFromArgument(text, cp437);
            if (error.empty())
              text = cp437;
            return error;
          },
          ""));
  AddArtReadingOptions(app, run.reading);
}

std::string SearchTextFromArgument(std::string_view text, std::string& cp437) {
  std::string converted;
  while (!text.empty()) {
    const std::optional<char32_t> c = TakeUtf8(text);
    if (!c)
      return "needs a text in UTF-8";
    const std::optional<char> code = SearchCharacterOf(*c);
    if (!code) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(*c));
      std::string error = "cannot search for the character U+";
      return error.append(hex).append(
          ", which code page 437 lacks or the search field does "
          "not take");
    }
    converted += *code;
  }
  if (converted.find_first_not_of(' ') == std::string::npos ||
      converted.size() > kSearchTextLimit) {
    return "needs a text of 1 to 30 characters, not all blanks";
  }
  cp437 = std::move(converted);
  return {};
}

void ParseWith(CLI::App& app, std::span<const std::string_view> args, std::string& error,
               std::string& output) {
  // CLI11 takes the arguments from the back of the vector.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
    // Said here rather than with CLI11's `excludes`, whose note would crowd the help text.
    if (app.get_option_no_throw("--dir") != nullptr && app.count("--dir") > 0 &&
        app.count("PATH") > 0) {
      throw CLI::ValidationError("PATH", "give the start folder as PATH or with --dir, not both");
    }
  } catch (const CLI::CallForHelp&) {
    output = app.help();
  } catch (const CLI::CallForVersion& version) {
    output = std::string(version.what()) + "\n";
  } catch (const CLI::ParseError& wrong) {
    error = wrong.what();
    error += "\n" + HelpHint(app.get_name());
  }
}

ParsedArgs<HeadlessOptions> ParseHeadlessArgs(std::span<const std::string_view> args) {
  ParsedArgs<HeadlessOptions> result;
  HeadlessOptions& o = result.options;
  CLI::App app;
  app.name("zentil-headless");
  DescribeProgram(app, "Runs ZENTiL on a virtual clock, driven by a key script.",
                  "Script commands, one per line or separated by ';' (write '\\;' for a "
                  "semicolon):\n"
                  "  wait N           let N frames pass\n"
                  "  key NAME...      press and release each key in turn, a frame apart\n"
                  "  hold NAME N      hold a key for N frames, with the keyboard's repeats\n"
                  "  type TEXT        type the rest of the command, character by character\n"
                  "  shot FILE.png    save the frame now shown\n"
                  "  screen FILE.txt  save the text screen as UTF-8, one line per row\n"
                  "  vram FILE        save the 32 KB of text memory at B800h\n"
                  "  close            as closing the window (Esc until the program ends)\n"
                  "Key names: Esc Enter Tab Backspace Space Up Down Left Right PgUp PgDn Home "
                  "End Ins Del F1..F12 NumLock KP0..KP9 KP. KP+ KP- KP* KP/ KPEnter Shift RShift "
                  "Ctrl RCtrl Alt RAlt CapsLock ScrollLock, or one printable character (shifted "
                  "ones press Shift).\n"
                  "Chords: Ctrl+, Alt+ and Shift+ before a key hold those around it (key Ctrl+F, "
                  "key Alt+X, key Shift+Tab, hold Ctrl+Down 30).\n"
                  "Settings chosen here last until the program ends; nothing is saved.\n"
                  "Exit codes: the program's (0 after a normal exit, 4 without XMS); 124 when the "
                  "frame limit is reached; 1 when a capture cannot be written; 2 for a wrong "
                  "command line or script.");
  AddRunOptions(app, o.run);
  // The scripts run in the order given, --keys and --script mixed, so each one is taken as it
  // is read.
  app.add_option_function<std::string>(
         "--keys",
         [&o](const std::string& text) {
           o.scripts.push_back(ScriptSource{ScriptSource::Kind::kText, text});
         },
         "a key script given on the command line")
      ->type_name("SCRIPT")
      ->trigger_on_parse();
  app.add_option_function<std::string>(
         "--script",
         [&o](const std::string& file) {
           if (file == "-") {
             o.scripts.push_back(ScriptSource{ScriptSource::Kind::kStandardInput, {}});
           } else {
             o.scripts.push_back(ScriptSource{ScriptSource::Kind::kFile, file});
           }
         },
         "a key script from FILE ('-': standard input)")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return text.empty() ? std::string("needs a file name, or - for standard input")
                                : std::string();
          },
          ""))
      ->trigger_on_parse();
  app.add_option("--max-frames", o.maxFrames,
                 "stop with exit code 124 after N frames (default 100000)")
      ->type_name("N")
      ->check(NumberFrom(1, kMaxFrames, "needs a number of frames above 0"));
  app.add_flag("--demo", o.demo, "run the text mode demonstration instead of the program");
  AddStartSettingsOptions(app, o.run.settings);
  ParseWith(app, args, result.error, result.output);
  return result;
}

ParsedArgs<WindowOptions> ParseWindowArgs(std::span<const std::string_view> args) {
  ParsedArgs<WindowOptions> result;
  WindowOptions& o = result.options;
  CLI::App app;
  app.name("zentil");
  DescribeProgram(
      app, "Browses and shows BBS text-mode art (ANSI, ASCII, BIN) in a window.",
      "Keys of the window: Alt+Enter toggles full screen; F12 saves the frame shown as a PNG "
      "in $XDG_PICTURES_DIR/zentil (else ~/Pictures/zentil) and names it in the window's "
      "title. Closing the window ends the program, closing it again ends it at once. The "
      "program's own keys: F1 in the browser, and the manual page zentil(1).\n"
      "Settings chosen here last until the program ends; nothing is saved.\n"
      "Environment: ZENTIL_XMS_KB sizes the XMS driver as --xms does, ZENTIL_PRESENTER chooses "
      "as --presenter does (the options win).\n"
      "Exit codes: the program's (0 after a normal exit, 4 without XMS); 1 when no window can "
      "be opened; 2 for a wrong command line or a PATH that cannot be read.");
  AddRunOptions(app, o.run);
  app.add_flag("--demo", o.demo, "run the text mode demonstration instead of the program");
  app.add_option("--presenter", o.presenter,
                 "how frames reach the window: gpu (SDL's renderer), cpu (drawn by the program), "
                 "auto (default: cpu where the renderer is a software one)")
      ->type_name("WAY");
  static const OptionNames kCaptures{{"shown", 0}, {"raw", 1}};
  AddNamedOption(app, "--capture", "SHAPE",
                 "what F12 saves: the 640 x 480 picture the window shows at one times, or the "
                 "frame as the VGA draws it",
                 kCaptures, o.capture);
  AddStartSettingsOptions(app, o.run.settings);
  ParseWith(app, args, result.error, result.output);
  return result;
}

std::string ResolveStartPath(RunOptions& options) {
  namespace fs = std::filesystem;
  if (options.startDirectory.empty())
    return {};
  const std::string given = options.startDirectory;
  struct stat st {};
  if (::stat(given.c_str(), &st) != 0)
    return "cannot open " + given + ": " + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) {
    // The browser lists the folder and moves into it: both need read and search permission.
    if (::access(given.c_str(), R_OK | X_OK) != 0)
      return "cannot read the folder " + given + ": " + std::strerror(errno);
    return {};
  }
  if (!S_ISREG(st.st_mode))
    return "cannot open " + given + ": neither a folder nor a regular file";
  if (!options.startSearch.empty())
    return "cannot search " + given + ": --find searches a folder, not a file";
  // Opened without blocking and closed again at once, only to learn that it can be read.
  const int fd = ::open(given.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return "cannot read " + given + ": " + std::strerror(errno);
  ::close(fd);

  const fs::path file = fs::absolute(given).lexically_normal();
  const std::string folder = file.parent_path().string();
  const std::string hostName = file.filename().string();
  if (::access(folder.c_str(), R_OK | X_OK) != 0)
    return "cannot read the folder of " + given + ": " + std::strerror(errno);
  // The DOS name is the alias DOS gives the file in its folder, from the same listing DOS reads.
  machine::DirectoryCache cache;
  // A folder too deep for DOS would start the browser in an ancestor, where a file of the same
  // name may be another file.
  if (!FitsDosCurrentDirectory(cache, folder))
    return "cannot open " + given + ": its folder lies too deep for DOS";
  const std::shared_ptr<const machine::DirectoryNames> names = cache.Names(folder);
  const std::string* dosName = names ? names->FindDos(hostName) : nullptr;
  if (dosName == nullptr || dosName->empty())
    return "cannot open " + given + ": the file has no DOS name in its folder";
  options.startDirectory = folder;
  options.startEntry = *dosName;
  return {};
}

}  // namespace zentil::host
