#include "host/export/walk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "machine/dos/directory.h"

namespace zentil::host {

namespace fs = std::filesystem;

namespace {

class Walker {
 public:
  Walker(bool recursive, const fs::path& outputDir) : recursive_(recursive), outputDir_(outputDir) {
    std::error_code ignored;
    if (!outputDir.empty())
      outputCanonical_ = fs::weakly_canonical(outputDir, ignored);
  }

  void AddPath(const std::string& argument) {
    const fs::path path(argument);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
      Fail("Cannot open " + argument + ": " +
           (error ? error.message() : std::string("No such file or directory")));
      return;
    }
    if (fs::is_directory(status)) {
      WalkFolder(path, fs::path());
      return;
    }
    if (!fs::is_regular_file(status)) {
      Fail("Cannot open " + argument + ": not a regular file");
      return;
    }
    AddFile(path, path.filename());
  }

  JobList Take() { return std::move(list_); }

 private:
  void Fail(std::string line) { list_.failures.push_back(std::move(line)); }

  void AddFile(const fs::path& path, const fs::path& relative) {
    ExportJob job;
    job.source = fs::absolute(path).lexically_normal();
    job.dosName = DosNameOf(job.source);
    if (!outputDir_.empty()) {
      job.output = outputDir_ / relative;
      job.output += ".png";
      if (!outputs_.insert(job.output.lexically_normal().string()).second) {
        Fail("Cannot export " + path.string() + ": another file named on the command line has " +
             "the same picture, " + job.output.string());
        return;
      }
    }
    list_.jobs.push_back(std::move(job));
  }

  std::string DosNameOf(const fs::path& source) {
    const std::shared_ptr<const machine::DirectoryNames> names =
        directories_.Names(source.parent_path().string());
    if (names == nullptr)
      return {};
    const std::string* dos = names->FindDos(source.filename().string());
    return dos != nullptr ? *dos : std::string();
  }

  void WalkFolder(const fs::path& folder, const fs::path& relative) {
    std::error_code error;
    if (!outputCanonical_.empty() && fs::weakly_canonical(folder, error) == outputCanonical_)
      return;
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(folder, error);
    if (error) {
      Fail("Cannot open " + folder.string() + ": " + error.message());
      return;
    }
    for (const fs::directory_entry& entry : it)
      entries.push_back(entry);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& entry : entries) {
      const fs::path name = entry.path().filename();
      if (name.string().starts_with("."))
        continue;
      std::error_code statusError;
      // Folders are walked only where they really are: a link to a folder could lead round in
      // a circle.
      if (entry.is_symlink(statusError) ? false : entry.is_directory(statusError)) {
        if (recursive_)
          WalkFolder(entry.path(), relative / name);
        continue;
      }
      if (entry.is_regular_file(statusError))
        AddFile(entry.path(), relative / name);
    }
  }

  bool recursive_;
  fs::path outputDir_;
  fs::path outputCanonical_;
  machine::DirectoryCache directories_;
  std::set<std::string> outputs_;
  JobList list_;
};

}  // namespace

JobList CollectJobs(const std::vector<std::string>& paths, bool recursive,
                    const fs::path& outputDir) {
  Walker walker(recursive, outputDir);
  for (const std::string& path : paths)
    walker.AddPath(path);
  return walker.Take();
}

}  // namespace zentil::host
