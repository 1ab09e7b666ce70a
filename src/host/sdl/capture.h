// F12 in the window: the frame now shown saved as a PNG picture in the user's pictures folder,
// named by the date and time. Never in the folders being browsed, and never over another file.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "machine/host.h"

namespace zentil::host {

// Looks up an environment variable: its value, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The folder captures go to: "zentil" in the user's pictures folder. That folder is
// $XDG_PICTURES_DIR when the environment sets it to an absolute path, else the XDG_PICTURES_DIR
// line of `userDirs` (the text of $XDG_CONFIG_HOME/user-dirs.dirs, where the desktop keeps it,
// "$HOME/..." allowed), else $HOME/Pictures. Nothing when neither it nor HOME is known.
std::optional<std::string> CaptureFolder(const EnvironmentLookup& environment,
                                         std::string_view userDirs);

// The file name of a capture taken at `local`: "zentil-2026-12-24-23-05-09.png"; `sequence`
// above 1 tells apart captures of the same second ("...-09-2.png").
std::string CaptureFileName(const std::tm& local, int sequence);

// What SaveCapture did: the path written, or why nothing was.
struct CaptureResult {
  std::string path;
  std::string error;
};

// Writes `frame` into `folder` (made when missing) under the name of `now`, taking the next
// sequence number when that name is taken.
CaptureResult SaveCapture(const machine::Frame& frame, const std::string& folder, std::time_t now);

// The whole key: the folder from this process's environment and the desktop's user-dirs.dirs,
// the picture written, its path printed on standard output, or one line on standard error.
void CaptureFrameKey(const machine::Frame& frame);

}  // namespace zentil::host
