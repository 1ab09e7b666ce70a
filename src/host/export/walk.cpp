#include "host/export/walk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "machine/cp437.h"
#include "machine/dos/directory.h"

namespace zentil::host {

namespace fs = std::filesystem;

namespace {

// A member's name (code page 437) as a host file name: its characters in UTF-8, with the
// separators of host paths made "_".
std::string OutputName(const std::string& memberName) {
  std::string name;
  for (const char c : memberName) {
    const auto code = static_cast<uint8_t>(c);
    if (code == '/' || code == 0)
      name += '_';
    else if (code >= 0x20 && code < 0x7F)
      name += c;
    else
      name += machine::Cp437ToUtf8(code);
  }
  return name;
}

class Walker {
 public:
  Walker(bool recursive, const fs::path& outputDir, machine::PackStore& packs, bool thumbnails)
      : recursive_(recursive), thumbnails_(thumbnails), packs_(packs), outputDir_(outputDir) {
    std::error_code ignored;
    if (!outputDir.empty())
      outputCanonical_ = fs::weakly_canonical(outputDir, ignored);
  }

  // `place` is where the argument itself goes below the output folder: a folder's files below
  // it, a file or pack at it.
  void AddPath(const std::string& argument, const std::optional<fs::path>& place = std::nullopt) {
    const fs::path path(argument);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const fs::path named = place.value_or(path.filename());
    if (error || !fs::exists(status)) {
      Fail("Cannot open " + argument + ": " +
               (error ? error.message() : std::string("No such file or directory")),
           path, named);
      return;
    }
    if (fs::is_directory(status)) {
      WalkFolder(path, place.value_or(fs::path()));
      return;
    }
    if (!fs::is_regular_file(status)) {
      Fail("Cannot open " + argument + ": not a regular file", path, named);
      return;
    }
    if (machine::IsPackName(path.filename().string())) {
      WalkPack(path, named);
      return;
    }
    AddFile(path, named);
  }

  JobList Take() { return std::move(list_); }

 private:
  void Fail(std::string line, const fs::path& walked = {}, const fs::path& relative = {}) {
    list_.failures.push_back({std::move(line), walked.string(), relative.generic_string()});
  }

  void AddFile(const fs::path& path, const fs::path& relative) {
    ExportJob job;
    job.source = fs::absolute(path).lexically_normal();
    job.hostDirectory = job.source.parent_path();
    job.dosName = DosNameOf(job.source);
    job.walked = path.string();
    job.stamp = job.source;
    AddJob(std::move(job), relative);
  }

  void AddJob(ExportJob job, const fs::path& relative) {
    job.relative = relative.generic_string();
    if (!outputDir_.empty()) {
      const fs::path normal = relative.lexically_normal();
      if (normal.empty() || normal.is_absolute() || *normal.begin() == "..") {
        Fail("Cannot export " + job.source.string() + ": its picture would be outside " +
                 outputDir_.string(),
             job.walked, relative);
        return;
      }
      job.output = outputDir_ / relative;
      job.output += ".png";
      if (thumbnails_) {
        job.thumbnail = outputDir_ / "thumbnails" / relative;
        job.thumbnail += ".png";
      }
      if (!Claim(job.output, false, job, relative))
        return;
      if (thumbnails_ && !Claim(job.thumbnail, true, job, relative)) {
        outputs_.erase(job.output.lexically_normal().string());
        return;
      }
    }
    list_.jobs.push_back(std::move(job));
  }

  // Takes `output` for the job's picture or thumbnail; false, with the failure, when another
  // file's picture or thumbnail has it already.
  bool Claim(const fs::path& output, bool isThumbnail, const ExportJob& job,
             const fs::path& relative) {
    const auto [at, claimed] = outputs_.emplace(output.lexically_normal().string(), isThumbnail);
    if (claimed)
      return true;
    if (!isThumbnail && !at->second) {
      Fail("Cannot export " + job.source.string() +
               ": another file named on the command line has the same picture, " + output.string(),
           job.walked, relative);
    } else {
      Fail("Cannot export " + job.source.string() + ": its " +
               (isThumbnail ? "thumbnail " : "picture ") + output.string() +
               " would be another file's " + (at->second ? "thumbnail" : "picture"),
           job.walked, relative);
    }
    return false;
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
      Fail("Cannot open " + folder.string() + ": " + error.message(), folder, relative);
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
      if (!entry.is_regular_file(statusError))
        continue;
      if (machine::IsPackName(name.string()))
        WalkPack(entry.path(), relative / name);
      else
        AddFile(entry.path(), relative / name);
    }
  }

  // A pack as a folder, through the DOS layer's own reading of packs.
  void WalkPack(const fs::path& path, const fs::path& relative) {
    const fs::path pack = fs::absolute(path).lexically_normal();
    const std::string dosName = DosNameOf(pack);
    std::shared_ptr<const machine::PackListing> listing;
    machine::PackStamp stamp;
    if (dosName.empty() ||
        packs_.HostListing(pack.string(), listing, stamp) != machine::DosError::kNone) {
      Fail("Cannot open " + pack.string() + ": it cannot be read as a pack", path, relative);
      return;
    }
    list_.packFolders.insert(relative.generic_string());
    packGiven_ = path;
    packAbsolute_ = pack;
    machine::PackChain chain{pack.string(), {}};
    ReportShortListing(*listing, pack, relative);
    WalkPackFolder(chain, *listing, stamp, 0, pack, pack.parent_path(), dosName, relative);
  }

  // A listing that stops short leaves members that no job exports: one line says so.
  void ReportShortListing(const machine::PackListing& listing, const fs::path& shown,
                          const fs::path& relative) {
    if (listing.unreached > 0) {
      Fail("Cannot export all of " + shown.string() + ": " + std::to_string(listing.unreached) +
               " of its members were not reached (a pack lists at most " +
               std::to_string(packs_.maxEntries()) + " entries)",
           Walked(shown), relative);
    } else if (!listing.complete) {
      Fail("Cannot export all of " + shown.string() +
               ": it is damaged, and what lies past the damage cannot be read",
           Walked(shown), relative);
    }
  }

  void WalkPackFolder(machine::PackChain& chain, const machine::PackListing& listing,
                      const machine::PackStamp& stamp, uint32_t folder, const fs::path& shown,
                      const fs::path& hostDirectory, const std::string& dosDirectory,
                      const fs::path& relative) {
    for (const machine::PackMember& member : listing.Members(folder)) {
      if (member.DosName().empty() || member.hidden())
        continue;
      const fs::path name = OutputName(std::string(listing.Name(member)));
      const std::string inside = dosDirectory + "\\" + std::string(member.DosName());
      switch (member.kind) {
        case machine::MemberKind::kFolder:
          if (recursive_) {
            WalkPackFolder(chain, listing, stamp, member.folder, shown / name, hostDirectory,
                           inside, relative / name);
          }
          break;
        case machine::MemberKind::kPack: {
          std::shared_ptr<const machine::PackListing> nested;
          if (packs_.NestedListing(chain, listing, stamp, folder, member, nested) !=
              machine::DosError::kNone) {
            Fail("Cannot open " + (shown / name).string() + ": it cannot be read as a pack",
                 Walked(shown / name), relative / name);
            break;
          }
          ReportShortListing(*nested, shown / name, relative / name);
          list_.packFolders.insert((relative / name).generic_string());
          chain.places.push_back(member.place);
          WalkPackFolder(chain, *nested, stamp, 0, shown / name, hostDirectory, inside,
                         relative / name);
          chain.places.pop_back();
          break;
        }
        case machine::MemberKind::kFile: {
          ExportJob job;
          job.source = shown / name;
          job.hostDirectory = hostDirectory;
          job.dosDirectory = dosDirectory;
          job.dosName = member.DosName();
          job.walked = Walked(job.source).string();
          job.stamp = packAbsolute_;
          AddJob(std::move(job), relative / name);
          break;
        }
        case machine::MemberKind::kSpecial:
          break;
      }
    }
  }

  // A path inside the pack being walked as the walk reached it: below the pack's path as named.
  fs::path Walked(const fs::path& inside) const {
    return packGiven_ / inside.lexically_relative(packAbsolute_);
  }

  bool recursive_;
  bool thumbnails_;
  fs::path packGiven_;
  fs::path packAbsolute_;
  machine::PackStore& packs_;
  fs::path outputDir_;
  fs::path outputCanonical_;
  machine::DirectoryCache directories_;
  std::map<std::string, bool> outputs_;  // a picture or thumbnail's path, and which it is
  JobList list_;
};

}  // namespace

fs::path ListedPlace(const std::string& listed, const fs::path& here) {
  const fs::path path(listed);
  const fs::path normal =
      (path.is_absolute() ? path.lexically_relative(here) : path).lexically_normal();
  if (normal.empty() || *normal.begin() == "..")
    return path.filename();
  return normal == "." ? fs::path() : normal;
}

JobList CollectJobs(const std::vector<std::string>& paths, bool recursive,
                    const fs::path& outputDir, machine::PackStore& packs,
                    const WalkOptions& options) {
  Walker walker(recursive, outputDir, packs, options.thumbnails);
  for (const std::string& path : paths)
    walker.AddPath(path);
  if (!options.listed.empty()) {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    for (const std::string& path : options.listed)
      walker.AddPath(path, ListedPlace(path, here));
  }
  return walker.Take();
}

}  // namespace zentil::host
