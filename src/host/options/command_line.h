// What the three front ends' command lines share: one style of help text, the same checks of
// numbers, and the same hint after a line that cannot be taken.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace zentil::host {

// Exit code of every front end for a command line it cannot take.
inline constexpr int kExitUsage = 2;

// The program name, what it does, -h/--help and --version, the help text's style, and the footer
// (keys, environment, exit codes) that --help shows after the options. Called before any option
// is added, so that every front end lists --help and --version first.
void DescribeProgram(CLI::App& app, std::string_view description, std::string_view footer);

// A check of a whole number from `min` to `max` that says, in the program's words, what it needs:
// "`need`, not 'TEXT'".
CLI::Validator NumberFrom(uint64_t min, uint64_t max, std::string need);

// The line after a refused command line's message, which like every message of the program
// begins with its name: where the options are listed.
std::string HelpHint(std::string_view program);

}  // namespace zentil::host
