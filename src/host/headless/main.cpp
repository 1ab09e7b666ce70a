// zentil-headless: the program on the virtual clock, driven by a key script.
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/options.h"
#include "host/headless/runner.h"
#include "host/headless/script.h"
#include "shell/demo.h"
#include "shell/main_program.h"

namespace {

using zentil::host::kExitUsage;

using zentil::host::ScriptSource;

// Reads every script source and parses it; says what is wrong with the first bad one.
bool LoadScripts(const std::vector<ScriptSource>& sources,
                 std::vector<zentil::host::ScriptCommand>& commands, std::string& error) {
  for (const ScriptSource& source : sources) {
    std::string text;
    std::string name = "--keys";
    if (source.kind == ScriptSource::Kind::kText) {
      text = source.value;
    } else if (source.kind == ScriptSource::Kind::kStandardInput) {
      name = "standard input";
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      name = source.value;
      std::ifstream in(source.value, std::ios::binary);
      if (!in) {
        error = "cannot read " + source.value;
        return false;
      }
      std::ostringstream all;
      all << in.rdbuf();
      text = all.str();
    }
    zentil::host::ParsedScript parsed = zentil::host::ParseScript(text);
    if (!parsed.error.empty()) {
      error = name + ": " + parsed.error;
      return false;
    }
    commands.insert(commands.end(), parsed.commands.begin(), parsed.commands.end());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto parsed = zentil::host::ParseHeadlessArgs(args);
  if (!parsed.output.empty()) {
    std::cout << parsed.output;
    return 0;
  }
  if (!parsed.error.empty()) {
    std::cerr << "zentil-headless: " << parsed.error << "\n";
    return kExitUsage;
  }
  if (std::string e = zentil::host::ResolveStartPath(parsed.options.run); !e.empty()) {
    std::cerr << "zentil-headless: " << e << "\n";
    return kExitUsage;
  }
  std::vector<zentil::host::ScriptCommand> commands;
  std::string error;
  if (!LoadScripts(parsed.options.scripts, commands, error)) {
    std::cerr << "zentil-headless: " << error << "\n";
    return kExitUsage;
  }

  try {
    zentil::host::HeadlessHost host(zentil::host::ScheduleScript(commands),
                                    parsed.options.maxFrames, std::cout, std::cerr);
    const int exitCode = zentil::host::RunProgram(
        parsed.options.run, host, parsed.options.demo ? &zentil::RunDemo : &zentil::ProgramMain);
    // A capture the script asks for and the run never reached is a capture not written; an end
    // of the run's own (the frame limit, no extended memory) says more and is kept.
    if (host.ReportUnfinished() && exitCode == 0)
      return zentil::host::kExitCaptureFailed;
    return exitCode;
  } catch (const std::exception& e) {
    std::cerr << "zentil-headless: " << e.what() << "\n";
    return 1;
  }
}
