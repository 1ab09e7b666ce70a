// What a run writes about all its files together: the manifest, one JSON line a file in the order
// of the walk, and the gallery's pages, made from every file's outcome once the files are done.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/export/export_options.h"
#include "host/export/walk.h"

namespace zentil::host {

class ArchiveOutputs {
 public:
  // `list` (the files after --shard) outlives this.
  ArchiveOutputs(const ExportOptions& options, const JobList& list);

  // Before any file is exported: whether `folder` (where the pictures go; empty for standard
  // output) and the manifest's folder can be written. False, with the one line to show, when one
  // cannot; nothing is left in either.
  bool Check(const std::filesystem::path& folder, std::string* line) const;

  // The outcome of job `index`. The manifest on standard output gets its lines as soon as those
  // before them are known.
  void Done(size_t index, const ExportOutcome& outcome);

  // Writes the manifest's file and the gallery. Returns a line for each that could not be
  // written.
  std::vector<std::string> Finish();

 private:
  void Flush();
  std::string LineOf(size_t index) const;

  const ExportOptions& options_;
  const JobList& list_;
  std::vector<std::optional<ExportOutcome>> outcomes_;
  bool failuresStreamed_ = false;
  size_t streamed_ = 0;  // jobs whose lines went to standard output
};

}  // namespace zentil::host
