// zentil: the program in a window.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/options.h"
#include "host/headless/runner.h"
#include "host/sdl/presenter_choice.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/xms_environment.h"
#include "shell/demo.h"
#include "shell/main_program.h"

namespace {

constexpr int kExitNoWindow = 1;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto parsed = zentil::host::ParseWindowArgs(args);
  if (!parsed.output.empty()) {
    std::fputs(parsed.output.c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zentil: %s\n", parsed.error.c_str());
    return zentil::host::kExitUsage;
  }
  if (std::string e = zentil::host::ApplyXmsEnvironment(
          std::getenv(zentil::host::kXmsEnvironmentVariable), args, parsed.options.run);
      !e.empty()) {
    std::fprintf(stderr, "zentil: %s\n", e.c_str());
    return zentil::host::kExitUsage;
  }
  if (std::string e = zentil::host::ResolveStartPath(parsed.options.run); !e.empty()) {
    std::fprintf(stderr, "zentil: %s\n", e.c_str());
    return zentil::host::kExitUsage;
  }

  zentil::host::PresenterRequest presenter = zentil::host::PresenterRequest::kAuto;
  if (std::string e = zentil::host::ResolvePresenterRequest(
          parsed.options.presenter, std::getenv(zentil::host::kPresenterEnvironmentVariable),
          presenter);
      !e.empty()) {
    std::fprintf(stderr, "zentil: %s\n", e.c_str());
    return zentil::host::kExitUsage;
  }

  std::string error;
  std::unique_ptr<zentil::host::SdlHost> host = zentil::host::SdlHost::Open(presenter, error);
  if (!host) {
    std::fprintf(stderr, "zentil: cannot open a window: %s\n", error.c_str());
    return kExitNoWindow;
  }
  static_assert(static_cast<uint8_t>(zentil::host::CaptureShape::kRaw) == 1);
  host->SetCaptureShape(static_cast<zentil::host::CaptureShape>(parsed.options.capture));
  try {
    const int exitCode = zentil::host::RunProgram(
        parsed.options.run, *host, parsed.options.demo ? &zentil::RunDemo : &zentil::ProgramMain);
    host.reset();
    return exitCode;
  } catch (const std::exception& e) {
    host.reset();
    std::fprintf(stderr, "zentil: %s\n", e.what());
    return 1;
  }
}
