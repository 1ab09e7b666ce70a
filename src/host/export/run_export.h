// A whole command: the files collected, each exported on a machine of its own (in worker
// processes when there are several jobs), progress and failures on standard error, a summary.
#pragma once

#include <cstddef>
#include <ostream>

#include "host/export/export_options.h"

namespace zentil::host {

struct ExportCounts {
  size_t written = 0;
  size_t skipped = 0;
  size_t failed = 0;
  size_t upToDate = 0;  // --update: left as they were
};

// Returns the command's exit code. `terminal` chooses the progress bar over plain lines.
int RunExport(const ExportOptions& options, std::ostream& err, bool terminal,
              ExportCounts* counts = nullptr);

}  // namespace zentil::host
