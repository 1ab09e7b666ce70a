#include "host/sdl/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/headless/png.h"
#include "host/sdl/layout.h"

namespace zentil::host {

namespace {

namespace fs = std::filesystem;

// Captures of one second beyond this many are refused rather than searched for without end.
constexpr int kMaxSequence = 1000;

// The monitor picture the window shows at 1x.
constexpr int kShownWidth = 640;
constexpr int kShownHeight = 480;

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

// The value of the XDG_PICTURES_DIR line of user-dirs.dirs, as the shell assignment there gives
// it: `XDG_PICTURES_DIR="$HOME/Pictures"`, with "$HOME/" the only expansion the format allows.
std::optional<std::string> PicturesFromUserDirs(std::string_view text, const char* home) {
  std::istringstream lines{std::string(text)};
  std::optional<std::string> found;
  for (std::string line; std::getline(lines, line);) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    if (!line.starts_with(kKey))
      continue;
    const size_t end = line.find('"', kKey.size());
    if (end == std::string::npos)
      continue;
    std::string value = line.substr(kKey.size(), end - kKey.size());
    constexpr std::string_view kHome = "$HOME";
    if (value.starts_with(kHome)) {
      if (!IsSet(home))
        continue;
      value = std::string(home) + value.substr(kHome.size());
    }
    if (value.starts_with('/'))
      found = value;  // the last assignment wins, as in the shell
  }
  return found;
}

std::string ReadUserDirs(const EnvironmentLookup& environment) {
  const char* config = environment("XDG_CONFIG_HOME");
  const char* home = environment("HOME");
  fs::path file;
  if (IsSet(config) && config[0] == '/') {
    file = fs::path(config) / "user-dirs.dirs";
  } else if (IsSet(home)) {
    file = fs::path(home) / ".config" / "user-dirs.dirs";
  } else {
    return {};
  }
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::string> CaptureFolder(const EnvironmentLookup& environment,
                                         std::string_view userDirs) {
  const char* pictures = environment("XDG_PICTURES_DIR");
  const char* home = environment("HOME");
  fs::path folder;
  if (IsSet(pictures) && pictures[0] == '/') {
    folder = pictures;
  } else if (std::optional<std::string> fromFile = PicturesFromUserDirs(userDirs, home)) {
    folder = *fromFile;
  } else if (IsSet(home)) {
    folder = fs::path(home) / "Pictures";
  } else {
    return std::nullopt;
  }
  return (folder / "zentil").lexically_normal().string();
}

std::string CaptureFileName(const std::tm& local, int sequence) {
  std::array<char, 64> name{};
  std::snprintf(name.data(), name.size(), "zentil-%04d-%02d-%02d-%02d-%02d-%02d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
  std::string result(name.data());
  if (sequence > 1)
    result.append(1, '-').append(std::to_string(sequence));
  return result.append(".png");
}

CaptureResult SaveCapture(const machine::Frame& frame, const std::string& folder, std::time_t now) {
  CaptureResult result;
  if (frame.width <= 0 || frame.height <= 0) {
    result.error = "no frame has been shown yet";
    return result;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    result.error = "cannot make the folder " + folder + ": " + ec.message();
    return result;
  }
  std::tm local{};
  localtime_r(&now, &local);
  for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
    const std::string path = (fs::path(folder) / CaptureFileName(local, sequence)).string();
    // Made with O_EXCL, so that no capture ever replaces a file that is there already.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0) {
      result.error = "cannot write in " + folder + ": " + std::strerror(errno);
      return result;
    }
    ::close(fd);
    std::string error;
    if (!WritePng(path, frame, &error)) {
      std::remove(path.c_str());
      result.error = error;
      return result;
    }
    result.path = path;
    return result;
  }
  result.error = "too many captures in " + folder + " within one second";
  return result;
}

machine::Frame FrameAsShown(const machine::Frame& frame) {
  machine::Frame shown;
  shown.width = kShownWidth;
  shown.height = kShownHeight;
  shown.version = frame.version;
  shown.rgba.assign(static_cast<size_t>(kShownWidth) * kShownHeight, 0xFF000000u);
  if (frame.width <= 0 || frame.height <= 0)
    return shown;
  const Placement p = PlaceFrame(kShownWidth, kShownHeight, frame.width, frame.height);
  for (int y = 0; y < p.height; ++y) {
    const int row = FrameLineOf(y, p.height, frame.height);
    uint32_t* out = &shown.rgba[static_cast<size_t>(p.y + y) * kShownWidth + p.x];
    for (int x = 0; x < p.width; ++x)
      out[x] = frame.At(FrameLineOf(x, p.width, frame.width), row);
  }
  return shown;
}

CaptureResult CaptureFrameKey(const machine::Frame& frame, CaptureShape shape) {
  const EnvironmentLookup environment = [](const char* name) { return std::getenv(name); };
  const std::optional<std::string> folder = CaptureFolder(environment, ReadUserDirs(environment));
  CaptureResult result;
  if (!folder) {
    result.error = "no pictures folder (HOME is not set)";
  } else if (shape == CaptureShape::kRaw || frame.width <= 0 || frame.height <= 0) {
    result = SaveCapture(frame, *folder, std::time(nullptr));
  } else {
    result = SaveCapture(FrameAsShown(frame), *folder, std::time(nullptr));
  }
  if (!result.error.empty()) {
    std::fprintf(stderr, "zentil: cannot save the frame: %s\n", result.error.c_str());
    return result;
  }
  std::fprintf(stdout, "zentil: frame saved as %s\n", result.path.c_str());
  std::fflush(stdout);
  return result;
}

std::string CaptureTitle(const CaptureResult& result, const char* home) {
  if (!result.error.empty())
    return "ZENTiL - cannot save the frame: " + result.error;
  std::string path = result.path;
  if (IsSet(home)) {
    std::string prefix(home);
    while (prefix.size() > 1 && prefix.back() == '/')
      prefix.pop_back();
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path[prefix.size()] == '/') {
      path = std::string(1, '~').append(path, prefix.size());
    }
  }
  return "ZENTiL - saved " + path;
}

}  // namespace zentil::host
