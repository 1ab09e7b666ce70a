// The lines zentil-export passes on about each file: a worker's report to the command, and the
// command's manifest line, JSON on one line each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/export/export_file.h"

namespace zentil::host {

// The settings that decide what a picture shows, as JSON: a picture made with other settings is
// not up to date.
std::string SettingsKey(const ExportSettings& settings);

// A worker's report of file `index`, ending in a newline; any length.
std::string ReportLine(size_t index, const ExportOutcome& outcome);
// False for a line that is not a report.
bool ParseReportLine(std::string_view line, size_t* index, ExportOutcome* outcome);

// What the manifest says about one file.
struct ManifestEntry {
  std::string source;     // the path as walked
  std::string picture;    // where the picture is, as the output folder was named
  std::string thumbnail;  // empty without one
  const ExportOutcome* outcome = nullptr;
};

// The manifest's object for a file, without the newline: the picture's facts when it was written
// or is up to date, `skipped` with the reason for a file that is not art, `error` with the line
// for one that failed.
std::string ManifestLine(const ManifestEntry& entry);
// A path that could not be walked (a folder or pack that cannot be read).
std::string ManifestFailureLine(std::string_view source, std::string_view line);

}  // namespace zentil::host
