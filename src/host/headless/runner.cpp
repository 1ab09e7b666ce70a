#include "host/headless/runner.h"

#include <filesystem>

#include "host/headless/prompt.h"
#include "machine/machine.h"
#include "platform/pc.h"
#include "shell/main_program.h"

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
  config.rootPath = "/";
  config.xmsKb = options.xmsKb;
  config.commandLine = "zentil";
  return config;
}

int RunProgram(const machine::MachineConfig& config, machine::Host& host, ProgramEntry entry) {
  machine::Machine pc(config, host);
  AttachMachine(&pc);
  // Detach on every way out, so no platform unit keeps a machine that is gone.
  struct Detach {
    ~Detach() { AttachMachine(nullptr); }
  } detach;
  try {
    ShowStartPrompt(pc, config.commandLine);
    entry();
    return 0;
  } catch (const machine::ProgramTerminated& end) {
    return end.exitCode;
  } catch (const HostStop& stop) {
    return stop.exitCode;
  }
}

int RunProgram(const RunOptions& options, machine::Host& host) {
  return RunProgram(MakeMachineConfig(options), host, &ProgramMain);
}

}  // namespace zentil::host
