// The files a command line names: files as given, folders walked (their subfolders too when
// asked), each with its DOS name and the place of its picture under the output folder.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "machine/dos/packs/packs.h"

namespace zentil::host {

struct ExportJob {
  std::filesystem::path source;  // the file, or a pack's path followed by the member's
  // Where the file's machine starts, and the DOS path from there to the file's folder: empty for
  // a host file, the pack's DOS name and its folders for a member ("ART.ZIP\\SUB").
  std::filesystem::path hostDirectory;
  std::string dosDirectory;
  std::string dosName;           // empty when the directory leaves the name without a DOS alias
  std::filesystem::path output;  // empty when the picture goes to standard output
  // Met in a walk (not named on the command line, and without --all): exported only when it is
  // art, by its SAUCE record or its extension.
  bool onlyArt = false;
  std::filesystem::path thumbnail;  // empty without thumbnails
  std::string walked;               // the path as the walk reached it, from the PATH argument on
  std::string relative;  // below the PATH argument or the current folder: where the picture goes
  std::filesystem::path stamp;  // the host file whose time of change is the file's: it or its pack
};

// A path that could not be walked, or a file that cannot be exported where it would go.
struct WalkFailure {
  std::string line;  // what the user is told
  std::string walked;
  std::string relative;
};

struct JobList {
  std::vector<ExportJob> jobs;
  std::vector<WalkFailure> failures;  // one for each path that could not be read
  std::set<std::string> packFolders;  // the `relative` paths of the packs walked as folders
  // Why the command cannot run as given (a picture would be written among the files being
  // exported); the command then ends as for a wrong command line.
  std::string refusal;
};

struct WalkOptions {
  bool recursive = false;
  bool all = false;  // every file of a walk, not only art
  // Where the pictures go; empty when there is no folder for them (standard output, one picture
  // named by -o): the jobs then have no output path.
  std::filesystem::path outputDir;
  // Paths from a list (--files-from), beside the PATH arguments. A listed path below the current
  // folder keeps its place below the output folder (art/SUB/A.ANS goes to OUT/art/SUB/A.ANS.png),
  // as an archiver keeps the paths it is given; one outside it is placed by its name, as a PATH
  // argument is.
  std::vector<std::string> listed;
  // Each picture's thumbnail goes to the same place below OUT/thumbnails.
  bool thumbnails = false;
};

// A file's picture is named after the file with ".png" added (ART.ANS becomes ART.ANS.png, so
// that ART.ANS and ART.BIN keep apart), in the output folder for a file named on the command line
// and at the same place below it for a file found in a folder. Files and folders whose names
// begin with a dot are hidden from DOS and left out of walks; the output folder itself is never
// walked, and an output folder that is a folder being exported, or that would put a picture
// inside one or onto a file being exported, is refused. A pack (ZIP, LZH, RAR, 7Z, TAR, ...),
// named or met in a walk, is a folder as it is to the browser: its members are exported from
// inside it, packs inside it too, and its subfolders with `recursive`; their pictures go to a
// folder named after the pack. A pack whose listing stops short (past the bound on its entries,
// or at damage) gets a failure line that says so. A file in a folder whose DOS path is longer
// than DOS can make current is a failure of its own, named as such: DOS cannot reach it. The
// packs' listings are read through `packs`, which the files' machines share afterwards.
JobList CollectJobs(const std::vector<std::string>& paths, const WalkOptions& options,
                    machine::PackStore& packs);

// Where a listed path goes below the output folder: its own path when it lies below the current
// folder `here`, otherwise its name; never a path that leaves the output folder.
std::filesystem::path ListedPlace(const std::string& listed, const std::filesystem::path& here);

}  // namespace zentil::host
