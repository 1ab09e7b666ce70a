// F12 in the window: the frame now shown saved as a PNG picture in the user's pictures folder,
// named by the date and time. Never in the folders being browsed, and never over another file.
// The picture has the monitor's 4:3 shape, as the window shows the frame at its smallest whole
// size, or is the frame as the VGA scans it out.
#pragma once

#include <cstdint>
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

// What a capture holds.
enum class CaptureShape : uint8_t {
  kAsShown,  // the 640 x 480 picture the window shows at 1x, every row as the window maps it
  kRaw,      // the frame as the VGA scans it out (720 x 400 in the text modes)
};

// `frame` as the window shows it at its smallest whole size: the 640 x 480 monitor picture, each
// pixel the frame pixel its row and column map to, as the program's own presenter draws it.
machine::Frame FrameAsShown(const machine::Frame& frame);

// The whole key: the folder from this process's environment and the desktop's user-dirs.dirs,
// the picture written in `shape`, its path printed on standard output, or one line on standard
// error. Returns what was done, for the window to show.
CaptureResult CaptureFrameKey(const machine::Frame& frame, CaptureShape shape);

// The window title that tells of `result` for a while: the picture's path, with the home folder
// written as ~, or why nothing was saved.
std::string CaptureTitle(const CaptureResult& result, const char* home);

}  // namespace zentil::host
