// The files a command line names: files as given, folders walked (their subfolders too when
// asked), each with its DOS name and the place of its picture under the output folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zentil::host {

struct ExportJob {
  std::filesystem::path source;
  std::string dosName;           // empty when the directory leaves the name without a DOS alias
  std::filesystem::path output;  // empty when the picture goes to standard output
};

struct JobList {
  std::vector<ExportJob> jobs;
  std::vector<std::string> failures;  // one line for each path that could not be read
};

// A file's picture is named after the file with ".png" added (ART.ANS becomes ART.ANS.png, so
// that ART.ANS and ART.BIN keep apart), in `outputDir` for a file named on the command line and
// at the same place below `outputDir` for a file found in a folder. Files and folders whose names
// begin with a dot are hidden from DOS and left out of walks; the output folder itself is never
// walked. Without `outputDir` the jobs have no output path.
JobList CollectJobs(const std::vector<std::string>& paths, bool recursive,
                    const std::filesystem::path& outputDir);

}  // namespace zentil::host
