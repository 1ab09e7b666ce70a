// The command lines of the two front ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/runner.h"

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
  bool help = false;
};

struct WindowOptions {
  RunOptions run;
  bool demo = false;
  bool help = false;
  std::optional<std::string> presenter;  // --presenter as given: auto, gpu or cpu
};

// The result of reading a command line: the options, or what is wrong with it.
template <typename Options>
struct ParsedArgs {
  Options options;
  std::string error;
};

// `args` are the arguments after the program name. Options take their value as the next
// argument or after '=' (`--dir=/art`).
//   --dir DIR        start directory (default: the current one)
//   --xms KB         extended memory for the XMS driver, 0 to 65535 (0: no driver)
//   --keys SCRIPT    key script given inline (headless)
//   --script FILE    key script from a file, '-' for standard input (headless)
//   --max-frames N   end with exit code 124 when N frames have passed (headless)
//   --demo           run the text mode demonstration instead of the program
//   --presenter P    how the window draws frames: auto, gpu or cpu (window)
//   --help
ParsedArgs<HeadlessOptions> ParseHeadlessArgs(std::span<const std::string_view> args);
ParsedArgs<WindowOptions> ParseWindowArgs(std::span<const std::string_view> args);

std::string HeadlessUsage();
std::string WindowUsage();

// Checks that `options.startDirectory` names a directory; returns an error text or empty.
std::string CheckStartDirectory(const RunOptions& options);

}  // namespace zentil::host
