#include "host/headless/runner.h"

#include <filesystem>

#include "host/headless/prompt.h"
#include "machine/machine.h"
#include "platform/pc.h"
#include "state/start_entry.h"

namespace zentil::host {

machine::MachineConfig MakeMachineConfig(const RunOptions& options) {
  namespace fs = std::filesystem;
  machine::MachineConfig config;
  const fs::path start =
      options.startDirectory.empty() ? fs::current_path() : fs::absolute(options.startDirectory);
  std::string path = start.lexically_normal().string();
  // "/art/" and "/art" are the same directory; DOS paths have no trailing separator either.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  config.startDirectory = path;
  // Assigned as a string, not a literal: GCC 12 at -O3 reports a false overlap (-Wrestrict) in
  // the copy inlined from assigning a literal.
  config.rootPath = std::string(1, '/');
  config.xmsKb = options.xmsKb;
  config.commandLine = "zentil";
  if (!options.startEntry.empty())
    config.commandLine.append(1, ' ').append(options.startEntry);
  return config;
}

int RunProgram(const machine::MachineConfig& config, machine::Host& host, ProgramEntry entry,
               std::string_view startEntry, std::string_view startSearch, const ArtReading& reading,
               const SettingsRecord& settings) {
  machine::Machine pc(config, host);
  AttachMachine(&pc);
  // Detach on every way out, so no platform unit keeps a machine that is gone.
  struct Detach {
    ~Detach() { AttachMachine(nullptr); }
  } detach;
  try {
    // Every run starts with these set, so that no earlier run's file, search, reading or
    // settings come back.
    zentil::startEntry = PString<13>(startEntry);
    zentil::startSearch = PString<30>(startSearch);
    zentil::artReading = reading;
    StartSettings = settings;
    ShowStartPrompt(pc, config.commandLine);
    entry();
    return 0;
  } catch (const machine::ProgramTerminated& end) {
    return end.exitCode;
  } catch (const HostStop& stop) {
    return stop.exitCode;
  }
}

int RunProgram(const RunOptions& options, machine::Host& host, ProgramEntry entry) {
  return RunProgram(MakeMachineConfig(options), host, entry, options.startEntry,
                    options.startSearch, options.reading, options.settings);
}

}  // namespace zentil::host
