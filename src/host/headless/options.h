// The command lines of the front ends, read with CLI11.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/runner.h"
#include "host/options/command_line.h"
#include "host/options/settings_options.h"

namespace CLI {
class App;
}

namespace zentil::host {

// Where a piece of key script comes from.
struct ScriptSource {
  enum class Kind { kText, kFile, kStandardInput };
  Kind kind = Kind::kText;
  std::string value;  // the script (kText) or the file name (kFile)
  friend bool operator==(const ScriptSource&, const ScriptSource&) = default;
};

struct HeadlessOptions {
  RunOptions run;
  bool demo = false;                  // run the text mode demonstration instead of the program
  std::vector<ScriptSource> scripts;  // run one after the other, in the order given
  uint64_t maxFrames = 100'000;
};

struct WindowOptions {
  RunOptions run;
  bool demo = false;
  std::optional<std::string> presenter;  // --presenter as given, for the window to judge
  uint8_t capture = 0;  // --capture: 0 the picture the window shows at 1x, 1 the raw frame
};

// The result of reading a command line. A front end prints `output` on standard output and ends
// with 0 when it is not empty (--help, --version); prints `error` on standard error and ends with
// kExitUsage when that is not empty; otherwise it runs with `options`.
template <typename Options>
struct ParsedArgs {
  Options options;
  std::string error;
  std::string output;
};

// `args` are the arguments after the program name. Options take their value as the next
// argument or after '=' (`--dir=/art`); PATH may come anywhere, or after `--`.
//   [PATH]           a folder to start in, or a file to open there (default: the current folder)
//   --dir DIR        the same as PATH
//   --xms KB         extended memory for the XMS driver, 0 to 65535 (0: no driver)
//   --find TEXT      start with the results of a search for TEXT in the start folder
//   --fonts WHICH    sauce (the fonts SAUCE records name; default) or vga (the viewer's font)
//   --modern         ANSI read as today's drawing programs write it
//   --keys SCRIPT    key script given inline (headless)
//   --script FILE    key script from a file, '-' for standard input (headless)
//   --max-frames N   end with exit code 124 when N frames have passed (headless)
//   --demo           run the text mode demonstration instead of the program
//   --presenter WAY  how the window draws frames: auto, gpu or cpu (window)
//   --capture SHAPE  what F12 saves: shown (640 x 480, as the window shows it) or raw (window)
//   --mode, --kind, --palette, --ice, --scroller, --speed, --width, --sort, --mask
//                    the settings the program starts with (host/options/settings_options.h)
//   --help, --version
ParsedArgs<HeadlessOptions> ParseHeadlessArgs(std::span<const std::string_view> args);
ParsedArgs<WindowOptions> ParseWindowArgs(std::span<const std::string_view> args);

// The options of RunOptions: PATH, --dir, --xms, --find, --fonts and --modern.
void AddRunOptions(CLI::App& app, RunOptions& run);
// AddArtReadingOptions (--fonts sauce|vga and --modern) is in host/options/settings_options.h.

// The text of --find (UTF-8, as the command line gives it) in code page 437, as the search field
// would hold it when typed: 1 to 30 characters the field takes, not all blanks. Returns an error
// text, or empty with `cp437` set.
std::string SearchTextFromArgument(std::string_view text, std::string& cp437);
// Reads `args` with `app`; fills `error` or `output` as described at ParsedArgs.
void ParseWith(CLI::App& app, std::span<const std::string_view> args, std::string& error,
               std::string& output);

// Checks what PATH or --dir named, before any machine starts. A folder is taken as it is; a file
// becomes its folder as `startDirectory` and its DOS name in that folder as `startEntry`, except
// with --find, which searches folders only. Returns an error text (the path and the reason), or
// empty.
std::string ResolveStartPath(RunOptions& options);

}  // namespace zentil::host
