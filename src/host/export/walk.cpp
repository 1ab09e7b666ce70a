#include "host/export/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "machine/cp437.h"
#include "machine/dos/directory.h"
#include "machine/dos/drives.h"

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

// Whether `name` ends in ".png" in any case: a picture's name, on a file system that keeps case
// or one that does not.
bool EndsWithPng(const std::string& name) {
  if (name.size() < 4)
    return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return end == ".png";
}

// Whether `path` lies below `folder`, both relative paths, part by part.
bool Below(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f)
      return false;
  }
  return p != path.end();
}

// How far DOS can reach a folder: the length of its DOS path as a current directory
// ("C:\ART\SUB" is 10), grown a part at a time as the walk goes down.
struct DosReach {
  bool named = true;  // false: a part of the path has no DOS name, or the path cannot be resolved
  size_t length = 3;  // "C:\"

  DosReach Into(const std::string& dosName) const {
    DosReach below = *this;
    if (dosName.empty())
      below.named = false;
    else
      below.length += (length > 3 ? 1 : 0) + dosName.size();
    return below;
  }
  // Why DOS cannot make the folder current, so that no file in it can be opened; empty when it
  // can. DOS would start in an ancestor instead, where a file of the same name may be another.
  std::string Problem() const {
    if (!named)
      return "DOS cannot reach its folder";
    if (length > machine::kMaxCurrentDirectory)
      return "its folder lies too deep for DOS";
    return {};
  }
};

// The names of the directory open as `fd` ("." and ".." left out); false when it cannot be read.
bool ReadNames(int fd, std::vector<std::string>& names) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0)
    return false;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return false;
  }
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..")
      names.emplace_back(name);
  }
  const bool read = errno == 0;
  closedir(dir);
  return read;
}

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

FileId IdOf(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

// A walk opens each folder from the nearest folder above it whose descriptor it keeps (its
// anchor), by the few names between them: every open resolves a short path, so a folder costs
// the same at any depth, and a deep walk holds one descriptor for every kHopsPerAnchor levels.
constexpr size_t kHopsPerAnchor = 32;
constexpr size_t kAnchorPathBytes = 1024;

class Walker {
 public:
  Walker(const WalkOptions& options, machine::PackStore& packs) : options_(options), packs_(packs) {
    struct stat st {};
    if (!options.outputDir.empty() && stat(options.outputDir.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      output_ = IdOf(st);
      std::error_code ignored;
      outputCanonical_ = fs::canonical(options.outputDir, ignored);
    }
  }

  // Before anything is walked: a folder named for export that is the output folder would have
  // its pictures written among its own files; one inside the output folder gets them where the
  // walk puts them, which is refused for any picture that would land inside it.
  void CheckOutputAgainst(const std::vector<std::string>& paths) {
    if (!output_)
      return;
    for (const std::string& argument : paths) {
      struct stat st {};
      if (stat(argument.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        continue;
      if (IdOf(st) == *output_) {
        Refuse("-o " + options_.outputDir.string() + " is the folder " + argument +
               " being exported: its pictures would be written among its files; give -o a "
               "folder outside it");
        return;
      }
      std::error_code error;
      const fs::path canonical = fs::canonical(argument, error);
      if (error || outputCanonical_.empty())
        continue;
      const fs::path inside = canonical.lexically_relative(outputCanonical_);
      if (!inside.empty() && *inside.begin() != ".." && inside != ".")
        inputsInsideOutput_.push_back({inside, argument});
    }
  }

  // `place` is where the argument itself goes below the output folder: a folder's files below
  // it, a file or pack at it (a PATH argument's files go below the output folder itself, a file
  // or pack named to its name).
  void AddPath(const std::string& argument, const std::optional<fs::path>& place = std::nullopt) {
    if (!list_.refusal.empty())
      return;
    const fs::path path(argument);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const bool folder = !error && fs::is_directory(status);
    argument_ = argument;
    place_ = place.value_or(folder ? fs::path() : path.filename());
    if (error || !fs::exists(status)) {
      Fail("Cannot open " + argument + ": " +
               (error ? error.message() : std::string("No such file or directory")),
           place_);
      return;
    }
    if (folder) {
      WalkFolder(path, place_);
      return;
    }
    if (!fs::is_regular_file(status)) {
      Fail("Cannot open " + argument + ": not a regular file", place_);
      return;
    }
    const fs::path absolute = fs::absolute(path).lexically_normal();
    const DosReach reach = ReachOf(absolute.parent_path());
    if (machine::IsPackName(path.filename().string())) {
      WalkPack(absolute, place_, DosNameOf(absolute), reach);
      return;
    }
    struct stat st {};
    if (EndsWithPng(path.filename().string()) && stat(argument.c_str(), &st) == 0)
      pngInputs_.insert(IdOf(st));
    AddFile(absolute, place_, DosNameOf(absolute), reach, false);
  }

  JobList Take() {
    // A picture whose place is a file being exported (a PNG named, or met in a walk with --all)
    // would replace it.
    if (list_.refusal.empty() && !pngInputs_.empty()) {
      for (const ExportJob& job : list_.jobs) {
        struct stat st {};
        if (!job.output.empty() && stat(job.output.c_str(), &st) == 0 &&
            pngInputs_.count(IdOf(st)) != 0) {
          Refuse("the picture of " + job.source.string() + " would replace " + job.output.string() +
                 ", a file being exported; give -o another folder");
          break;
        }
      }
    }
    if (!list_.refusal.empty()) {
      list_.jobs.clear();
      list_.failures.clear();
    }
    return std::move(list_);
  }

 private:
  // A failure at `relative`, the place it would have below the output folder (which --shard
  // divides by); the manifest names it by the path as walked.
  void Fail(std::string line, const fs::path& relative) {
    list_.failures.push_back({std::move(line), Walked(relative), relative.generic_string()});
  }

  // The path as walked of what lies at `relative`: the argument being walked, with the part of
  // `relative` below the argument's own place.
  std::string Walked(const fs::path& relative) const {
    const std::string at = relative.generic_string();
    const std::string base = place_.generic_string();
    std::string below = at.starts_with(base) ? at.substr(base.size()) : at;
    while (below.starts_with('/'))
      below.erase(0, 1);
    return below.empty() ? argument_ : (fs::path(argument_) / below).string();
  }
  void Refuse(std::string why) {
    if (list_.refusal.empty())
      list_.refusal = std::move(why);
  }

  // How far DOS reaches `folder` (an absolute path), named the way its machine will name it: from
  // the root, a part at a time, each by its alias in its parent; once it is too deep for DOS, the
  // folders further down are not read.
  DosReach ReachOf(const fs::path& folder) {
    const auto [known, added] = reaches_.try_emplace(folder.string());
    if (added)
      known->second = FindReach(folder);
    return known->second;
  }
  DosReach FindReach(const fs::path& folder) {
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    DosReach reach;
    if (error) {
      reach.named = false;
      return reach;
    }
    fs::path parent = canonical.root_path();
    for (const fs::path& part : canonical.relative_path()) {
      const std::shared_ptr<const machine::DirectoryNames> names = Listing(parent.string());
      const std::string* dos = names != nullptr ? names->FindDos(part.string()) : nullptr;
      reach = reach.Into(dos != nullptr ? *dos : std::string());
      if (!reach.Problem().empty())
        break;
      parent /= part;
    }
    return reach;
  }

  // The names of a host folder that a file or folder named on the command line lies in, or one
  // above it, read once for the whole command: many files named in one folder are given their
  // aliases from one reading of it.
  std::shared_ptr<const machine::DirectoryNames> Listing(const std::string& folder) {
    const auto [known, added] = listings_.try_emplace(folder);
    if (added)
      known->second = directories_.Names(folder);
    return known->second;
  }

  void AddFile(const fs::path& source, const fs::path& relative, const std::string& dosName,
               const DosReach& reach, bool onlyArt) {
    if (const std::string problem = reach.Problem(); !problem.empty()) {
      Fail("Cannot open " + source.string() + ": " + problem, relative);
      return;
    }
    ExportJob job;
    job.source = source;
    job.hostDirectory = source.parent_path();
    job.dosName = dosName;
    job.onlyArt = onlyArt;
    job.stamp = source;
    AddJob(std::move(job), relative);
  }

  void AddJob(ExportJob job, const fs::path& relative) {
    if (!list_.refusal.empty())
      return;
    job.relative = relative.generic_string();
    job.walked = Walked(relative);
    if (!options_.outputDir.empty()) {
      const fs::path normal = relative.lexically_normal();
      if (normal.empty() || normal.is_absolute() || *normal.begin() == "..") {
        Fail("Cannot export " + job.source.string() + ": its picture would be outside " +
                 options_.outputDir.string(),
             relative);
        return;
      }
      job.output = options_.outputDir / relative;
      job.output += ".png";
      if (options_.thumbnails) {
        job.thumbnail = options_.outputDir / "thumbnails" / relative;
        job.thumbnail += ".png";
      }
      for (const auto& [inside, folder] : inputsInsideOutput_) {
        const bool picture = Below(relative, inside);
        if (picture || (options_.thumbnails && Below(fs::path("thumbnails") / relative, inside))) {
          Refuse("the " + std::string(picture ? "picture" : "thumbnail") + " of " +
                 job.source.string() + " would be written to " +
                 (picture ? job.output : job.thumbnail).string() + ", inside " + folder +
                 ", a folder being exported; give -o a folder outside it");
          return;
        }
      }
      if (!Claim(job.output, false, job, relative))
        return;
      if (options_.thumbnails && !Claim(job.thumbnail, true, job, relative)) {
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
           relative);
    } else {
      Fail("Cannot export " + job.source.string() + ": its " +
               (isThumbnail ? "thumbnail " : "picture ") + output.string() +
               " would be another file's " + (at->second ? "thumbnail" : "picture"),
           relative);
    }
    return false;
  }

  std::string DosNameOf(const fs::path& source) {
    const std::shared_ptr<const machine::DirectoryNames> names =
        Listing(source.parent_path().string());
    if (names == nullptr)
      return {};
    const std::string* dos = names->FindDos(source.filename().string());
    return dos != nullptr ? *dos : std::string();
  }

  // One folder of a walk, read whole before the walk goes on below it. Its path is the start of
  // the walk's path buffers, which grow and shrink as the walk goes down and up: a deep chain of
  // folders on the stack costs a few words a level, not a path a level.
  struct Folder {
    int fd = -1;              // kept open while the folders below it are walked, as their anchor
    int anchor = AT_FDCWD;    // the descriptor it was opened from
    size_t anchorLength = 0;  // the length of the anchor's path in shown_
    size_t hops = 0;          // names from the anchor
    size_t shownLength = 0;
    size_t relativeLength = 0;
    DosReach reach;
    std::shared_ptr<const machine::DirectoryNames> names;
    enum class Kind : uint8_t { kFile, kPack, kFolder };
    std::vector<std::pair<uint32_t, Kind>> entries;  // by index into the names, in their order
    size_t next = 0;
  };

  // Opens the folder at `fromAnchor` and reads it; false (with a line saying why) when it cannot
  // be read.
  bool ReadFolder(Folder& folder, const std::string& fromAnchor, bool top) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW);
    const int fd = openat(folder.anchor, fromAnchor.c_str(), flags);
    std::vector<std::string> hostNames;
    if (fd < 0 || !ReadNames(fd, hostNames)) {
      Fail("Cannot open " + shown_ + ": " + std::strerror(errno), relative_);
      if (fd >= 0)
        close(fd);
      return false;
    }
    // All names, hidden ones too: a folder's aliases are given over all of them, as DOS gives
    // them.
    folder.names = machine::MakeDirectoryNames(std::move(hostNames));
    const std::vector<std::string>& names = folder.names->hostNames;
    for (uint32_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      if (name.starts_with("."))
        continue;
      struct stat st {};
      if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      if (S_ISDIR(st.st_mode)) {
        if (options_.recursive && !(output_ && IdOf(st) == *output_))
          folder.entries.emplace_back(i, Folder::Kind::kFolder);
        continue;
      }
      // A link is exported as the file it leads to; folders are walked only where they really
      // are, since a link to one could lead round in a circle.
      if (S_ISLNK(st.st_mode) && (fstatat(fd, name.c_str(), &st, 0) != 0 || S_ISDIR(st.st_mode)))
        continue;
      if (!S_ISREG(st.st_mode))
        continue;
      if (EndsWithPng(name))
        pngInputs_.insert(IdOf(st));
      folder.entries.emplace_back(
          i, machine::IsPackName(name) ? Folder::Kind::kPack : Folder::Kind::kFile);
    }
    const bool anchor =
        top || folder.hops >= kHopsPerAnchor || fromAnchor.size() >= kAnchorPathBytes;
    if (anchor)
      folder.fd = fd;
    else
      close(fd);
    return true;
  }

  // `name` added to a path buffer.
  static void Append(std::string& path, const std::string& name) {
    if (!path.empty() && path.back() != '/')
      path += '/';
    path += name;
  }

  // Depth first, in the order of the names, with the folders on a stack of their own rather than
  // the process's: a chain of folders may be deeper than the stack.
  void WalkFolder(const fs::path& path, const fs::path& place) {
    shown_ = fs::absolute(path).lexically_normal().string();
    relative_ = place.generic_string();
    std::vector<Folder> stack(1);
    Folder& top = stack.back();
    top.shownLength = shown_.size();
    top.relativeLength = relative_.size();
    top.reach = ReachOf(shown_);
    if (!ReadFolder(top, path.string(), true))
      return;
    while (!stack.empty()) {
      Folder& folder = stack.back();
      if (folder.next == folder.entries.size()) {
        if (folder.fd >= 0)
          close(folder.fd);
        stack.pop_back();
        continue;
      }
      shown_.resize(folder.shownLength);
      relative_.resize(folder.relativeLength);
      const auto [index, kind] = folder.entries[folder.next++];
      const std::string& name = folder.names->hostNames[index];
      const std::string& dosName = folder.names->dosNames[index];
      Append(shown_, name);
      Append(relative_, name);
      if (kind != Folder::Kind::kFolder) {
        if (const std::string problem = folder.reach.Problem(); !problem.empty()) {
          Fail("Cannot open " + shown_ + ": " + problem, relative_);
          continue;
        }
        // As paths only for a file DOS can reach, a few dozen folders down at most.
        if (kind == Folder::Kind::kFile)
          AddFile(shown_, relative_, dosName, folder.reach, !options_.all);
        else
          WalkPack(shown_, relative_, dosName, folder.reach);
        continue;
      }
      Folder below;
      const bool fromHere = folder.fd >= 0;
      below.anchor = fromHere ? folder.fd : folder.anchor;
      below.anchorLength = fromHere ? folder.shownLength : folder.anchorLength;
      below.hops = fromHere ? 1 : folder.hops + 1;
      below.shownLength = shown_.size();
      below.relativeLength = relative_.size();
      below.reach = folder.reach.Into(dosName);
      std::string fromAnchor = shown_.substr(below.anchorLength);
      if (fromAnchor.starts_with('/'))
        fromAnchor.erase(0, 1);
      if (ReadFolder(below, fromAnchor, false))
        stack.push_back(std::move(below));  // `folder` is not used past this point
    }
  }

  // A pack as a folder, through the DOS layer's own reading of packs.
  void WalkPack(const fs::path& pack, const fs::path& relative, const std::string& dosName,
                const DosReach& reach) {
    if (const std::string problem = reach.Problem(); !problem.empty()) {
      Fail("Cannot open " + pack.string() + ": " + problem, relative);
      return;
    }
    std::shared_ptr<const machine::PackListing> listing;
    machine::PackStamp stamp;
    if (dosName.empty() ||
        packs_.HostListing(pack.string(), listing, stamp) != machine::DosError::kNone) {
      Fail("Cannot open " + pack.string() + ": it cannot be read as a pack", relative);
      return;
    }
    list_.packFolders.insert(relative.generic_string());
    pack_ = pack;
    machine::PackChain chain{pack.string(), {}};
    ReportShortListing(*listing, pack, relative);
    WalkPackFolder(chain, *listing, stamp, 0, pack, pack.parent_path(), dosName, relative,
                   reach.Into(dosName));
  }

  // A listing that stops short leaves members that no job exports: one line says so.
  void ReportShortListing(const machine::PackListing& listing, const fs::path& shown,
                          const fs::path& relative) {
    if (listing.unreached > 0) {
      Fail("Cannot export all of " + shown.string() + ": " + std::to_string(listing.unreached) +
               " of its members were not reached (a pack lists at most " +
               std::to_string(packs_.maxEntries()) + " entries)",
           relative);
    } else if (!listing.complete) {
      Fail("Cannot export all of " + shown.string() +
               ": it is damaged, and what lies past the damage cannot be read",
           relative);
    }
  }

  void WalkPackFolder(machine::PackChain& chain, const machine::PackListing& listing,
                      const machine::PackStamp& stamp, uint32_t folder, const fs::path& shown,
                      const fs::path& hostDirectory, const std::string& dosDirectory,
                      const fs::path& relative, const DosReach& reach) {
    for (const machine::PackMember& member : listing.Members(folder)) {
      if (member.DosName().empty() || member.hidden())
        continue;
      const fs::path name = OutputName(std::string(listing.Name(member)));
      const std::string dosName(member.DosName());
      const std::string inside = dosDirectory + "\\" + dosName;
      switch (member.kind) {
        case machine::MemberKind::kFolder:
          if (recursive()) {
            WalkPackFolder(chain, listing, stamp, member.folder, shown / name, hostDirectory,
                           inside, relative / name, reach.Into(dosName));
          }
          break;
        case machine::MemberKind::kPack: {
          std::shared_ptr<const machine::PackListing> nested;
          if (packs_.NestedListing(chain, listing, stamp, folder, member, nested) !=
              machine::DosError::kNone) {
            Fail("Cannot open " + (shown / name).string() + ": it cannot be read as a pack",
                 relative / name);
            break;
          }
          ReportShortListing(*nested, shown / name, relative / name);
          list_.packFolders.insert((relative / name).generic_string());
          chain.places.push_back(member.place);
          WalkPackFolder(chain, *nested, stamp, 0, shown / name, hostDirectory, inside,
                         relative / name, reach.Into(dosName));
          chain.places.pop_back();
          break;
        }
        case machine::MemberKind::kFile: {
          if (const std::string problem = reach.Problem(); !problem.empty()) {
            Fail("Cannot open " + (shown / name).string() + ": " + problem, relative / name);
            break;
          }
          ExportJob job;
          job.source = shown / name;
          job.hostDirectory = hostDirectory;
          job.dosDirectory = dosDirectory;
          job.dosName = dosName;
          job.onlyArt = !options_.all;
          job.stamp = pack_;
          AddJob(std::move(job), relative / name);
          break;
        }
        case machine::MemberKind::kSpecial:
          break;
      }
    }
  }

  bool recursive() const { return options_.recursive; }

  WalkOptions options_;
  machine::PackStore& packs_;
  std::optional<FileId> output_;
  fs::path outputCanonical_;
  // Folders named for export that lie inside the output folder, by their place below it.
  std::vector<std::pair<fs::path, std::string>> inputsInsideOutput_;
  std::set<FileId> pngInputs_;
  machine::DirectoryCache directories_;
  std::unordered_map<std::string, std::shared_ptr<const machine::DirectoryNames>> listings_;
  std::unordered_map<std::string, DosReach> reaches_;
  std::map<std::string, bool> outputs_;  // a picture's or thumbnail's path, and which it is
  std::string argument_;                 // the path being walked, as named
  fs::path place_;                       // its place below the output folder
  fs::path pack_;                        // the host pack being walked
  std::string shown_;     // the path of the folder being walked, or of its entry at hand
  std::string relative_;  // the same, below the folder named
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

JobList CollectJobs(const std::vector<std::string>& paths, const WalkOptions& options,
                    machine::PackStore& packs) {
  Walker walker(options, packs);
  walker.CheckOutputAgainst(paths);
  walker.CheckOutputAgainst(options.listed);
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
