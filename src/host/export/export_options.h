// The command line of zentil-export.
#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/export_file.h"
#include "host/export/shard.h"
#include "host/options/command_line.h"

namespace zentil::host {

struct ExportOptions {
  std::vector<std::string> paths;
  // The output folder; a name ending in ".png" (unless it is a folder) for the one picture of a
  // single file; "-" for standard output.
  std::string output;
  bool recursive = false;
  bool all = false;  // every file of a walk, not only those that are art
  ExportSettings settings;
  unsigned jobs = 0;  // 0: one for each core
  bool quiet = false;
  // For whole archives (the thumbnails' width and the scale are in `settings`).
  bool gallery = false;
  std::string manifest;       // empty: none; "-": standard output
  bool update = false;        // files whose picture is up to date are left as they are
  std::string filesFrom;      // a list of paths to export besides `paths`; "-": standard input
  bool nulSeparated = false;  // the list's entries end with NUL, not a line break
  Shard shard;
  // The packs' listings and members for the walk and every file's machine (not from the command
  // line: a test gives its own); null makes one for the run.
  std::shared_ptr<machine::PackStore> packs;
};

// The thumbnails' width that --gallery takes when --thumbnails does not give one.
inline constexpr uint32_t kGalleryThumbnailWidth = 160;

// Exit codes of the command.
inline constexpr int kExitAllWritten = 0;
inline constexpr int kExitSomeFailed = 1;
// kExitUsage (2) for a wrong command line, as every front end.

struct ParsedExportArgs {
  ExportOptions options;
  bool run = false;  // false: the command ends with `exitCode` (after --help, or a bad line)
  int exitCode = kExitAllWritten;
};

// `args` are the arguments after the program name. Help goes to `out`, what is wrong with a bad
// command line to `err`.
ParsedExportArgs ParseExportArgs(std::span<const std::string_view> args, std::ostream& out,
                                 std::ostream& err);

}  // namespace zentil::host
