#include "host/export/archive_outputs.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/export/gallery.h"
#include "host/export/report.h"

namespace zentil::host {

namespace fs = std::filesystem;

namespace {

// Whether a file can be made in `folder` (made first when it is missing): one is made and
// removed again.
bool CanWriteIn(const fs::path& folder, std::string* reason) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    *reason = error.message();
    return false;
  }
  std::string probe = (folder / ".zentil-export.XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

fs::path FolderOf(const fs::path& file) {
  const fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

ArchiveOutputs::ArchiveOutputs(const ExportOptions& options, const JobList& list)
    : options_(options), list_(list), outcomes_(list.jobs.size()) {}

bool ArchiveOutputs::Check(const fs::path& folder, std::string* line) const {
  std::string reason;
  if (!folder.empty() && !CanWriteIn(folder, &reason)) {
    *line = "zentil-export: cannot write to " + folder.string() + ": " + reason;
    return false;
  }
  if (!options_.manifest.empty() && options_.manifest != "-" &&
      !CanWriteIn(FolderOf(options_.manifest), &reason)) {
    *line = "zentil-export: cannot write the manifest " + options_.manifest + ": " + reason;
    return false;
  }
  return true;
}

std::string ArchiveOutputs::LineOf(size_t index) const {
  const ExportJob& job = list_.jobs[index];
  ManifestEntry entry;
  entry.source = job.walked;
  entry.picture = options_.output == "-" ? std::string("-") : job.output.string();
  if (outcomes_[index]->facts.thumbnailWidth != 0)
    entry.thumbnail = job.thumbnail.string();
  entry.outcome = &*outcomes_[index];
  return ManifestLine(entry);
}

void ArchiveOutputs::Done(size_t index, const ExportOutcome& outcome) {
  if (index >= outcomes_.size())
    return;
  outcomes_[index] = outcome;
  if (options_.manifest == "-")
    Flush();
}

void ArchiveOutputs::Flush() {
  bool wrote = false;
  if (!failuresStreamed_) {
    for (const WalkFailure& failure : list_.failures)
      std::fputs((ManifestFailureLine(failure.walked, failure.line) + "\n").c_str(), stdout);
    failuresStreamed_ = true;
    wrote = !list_.failures.empty();
  }
  for (; streamed_ < outcomes_.size() && outcomes_[streamed_]; ++streamed_) {
    std::fputs((LineOf(streamed_) + "\n").c_str(), stdout);
    wrote = true;
  }
  if (wrote)
    std::fflush(stdout);
}

std::vector<std::string> ArchiveOutputs::Finish() {
  std::vector<std::string> failures;
  if (options_.manifest == "-") {
    Flush();
    if (std::ferror(stdout) != 0)
      failures.push_back("zentil-export: cannot write the manifest to standard output");
  } else if (!options_.manifest.empty()) {
    std::string text;
    for (const WalkFailure& failure : list_.failures)
      text += ManifestFailureLine(failure.walked, failure.line) + "\n";
    for (size_t i = 0; i < outcomes_.size(); ++i) {
      if (outcomes_[i])
        text += LineOf(i) + "\n";
    }
    std::string reason;
    if (!WriteFileWhole(options_.manifest, text, &reason))
      failures.push_back("zentil-export: cannot write the manifest " + options_.manifest + ": " +
                         reason);
  }

  if (options_.gallery && options_.output != "-") {
    std::vector<GalleryPiece> pieces;
    for (size_t i = 0; i < outcomes_.size(); ++i) {
      const std::optional<ExportOutcome>& o = outcomes_[i];
      if (!o ||
          (o->kind != ExportOutcome::Kind::kWritten && o->kind != ExportOutcome::Kind::kUpToDate)) {
        continue;
      }
      GalleryPiece piece;
      piece.relative = list_.jobs[i].relative;
      piece.thumbnailWidth = o->facts.thumbnailWidth;
      piece.thumbnailHeight = o->facts.thumbnailHeight;
      if (o->facts.sauce) {
        piece.title = o->facts.sauce->title;
        piece.author = o->facts.sauce->author;
        piece.group = o->facts.sauce->group;
        piece.date = o->facts.sauce->date;
      }
      pieces.push_back(std::move(piece));
    }
    std::error_code error;
    std::string name = fs::weakly_canonical(fs::absolute(options_.output), error).filename();
    if (name.empty())
      name = options_.output;
    for (std::string& line :
         WriteGallery(options_.output, GalleryPages(pieces, list_.packFolders, name))) {
      failures.push_back("zentil-export: " + line);
    }
  }
  return failures;
}

}  // namespace zentil::host
