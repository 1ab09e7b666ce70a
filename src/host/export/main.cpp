// zentil-export: whole art files as PNG pictures, through the program's own loading path.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "host/export/export_file.h"
#include "host/export/export_options.h"
#include "host/export/run_export.h"

int main(int argc, char** argv) {
  // A closed standard output is a write error of the picture, not the end of the process.
  signal(SIGPIPE, SIG_IGN);
  zentil::host::RemovePicturesCutOffBySignals();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const zentil::host::ParsedExportArgs parsed =
      zentil::host::ParseExportArgs(args, std::cout, std::cerr);
  if (!parsed.run)
    return parsed.exitCode;
  if (parsed.options.output == "-" && isatty(STDOUT_FILENO) != 0) {
    std::cerr << "zentil-export: -o - writes the picture to standard output, which is a terminal; "
                 "send it to a file or a pipe\n";
    return zentil::host::kExitUsage;
  }

  return zentil::host::RunExport(parsed.options, std::cerr, isatty(STDERR_FILENO) != 0);
}
