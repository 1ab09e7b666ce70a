// Art files made in the test, exported through ExportFile into a temporary folder and read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/export_file.h"
#include "host/export/run_export.h"
#include "host/headless/png.h"
#include "machine/host.h"
#include "machine/vga/vga_dac.h"
#include "shell/temp_machine.h"

namespace zentil::testing {

// Every file below `folder`, relative to it with "/" between names, in name order; none when the
// folder is not there.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  if (!std::filesystem::exists(folder))
    return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<uint8_t> Text(std::string_view s) {
  return {s.begin(), s.end()};
}

// A text file that ends with the end-of-file mark. The loader keeps the last byte of a file back
// and places it past the end of the last row, so without the mark the last character written
// would not be where the text puts it.
inline std::vector<uint8_t> Art(std::string_view s) {
  std::vector<uint8_t> bytes = Text(s);
  bytes.push_back(0x1A);
  return bytes;
}

// `body`, the end-of-file mark and a SAUCE record of `dataType`/`fileType` with TInfo1 `width`
// and TFlags `flags`.
inline std::vector<uint8_t> WithSauceRecord(std::vector<uint8_t> body, uint8_t dataType,
                                            uint8_t fileType, uint16_t width, uint8_t flags) {
  body.push_back(0x1A);
  std::vector<uint8_t> record(128, 0);
  const std::string_view id = "SAUCE00";
  std::copy(id.begin(), id.end(), record.begin());
  for (size_t i = 7; i < 82; ++i)
    record[i] = ' ';
  const std::string_view date = "19960101";
  std::copy(date.begin(), date.end(), record.begin() + 82);
  record[94] = dataType;
  record[95] = fileType;
  record[96] = static_cast<uint8_t>(width);
  record[97] = static_cast<uint8_t>(width >> 8);
  record[105] = flags;
  body.insert(body.end(), record.begin(), record.end());
  return body;
}

// An RGBA pixel of a frame from 6-bit DAC components, as the scan-out and the export show them.
inline uint32_t Rgba(uint8_t red, uint8_t green, uint8_t blue) {
  using machine::Dac;
  return Dac::Expand(red) | (uint32_t{Dac::Expand(green)} << 8) |
         (uint32_t{Dac::Expand(blue)} << 16) | 0xFF000000u;
}

// The default colours by attribute colour number.
inline constexpr uint8_t kEgaDac[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                           {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                           {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                           {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
inline uint32_t Colour(int number) {
  return Rgba(kEgaDac[number][0], kEgaDac[number][1], kEgaDac[number][2]);
}

struct Exported {
  host::ExportOutcome outcome;
  machine::Frame picture;  // empty unless written
  int bitDepth = 0;        // from the picture's header
};

// The bit depth byte of a PNG's header.
inline int PngBitDepth(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> head(25);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return in ? static_cast<unsigned char>(head[24]) : 0;
}

// Writes `bytes` as `name` into a fresh folder and exports it with `settings`.
inline Exported ExportBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                            const host::ExportSettings& settings = {}) {
  TempFolder folder;
  folder.Write(name, bytes);
  const std::filesystem::path out = folder.path() / "out" / (name + ".png");
  Exported e;
  e.outcome = host::ExportFile(folder.path() / name, name, {out, nullptr}, settings);
  if (e.outcome.kind == host::ExportOutcome::Kind::kWritten) {
    std::string error;
    EXPECT_TRUE(host::ReadPng(out.string(), &e.picture, &error)) << error;
    e.bitDepth = PngBitDepth(out);
  }
  return e;
}

// What a run of zentil-export came to: its exit code, its counts and what it said on standard
// error.
struct ExportRun {
  int exitCode = -1;
  host::ExportCounts counts;
  std::string messages;
};

inline ExportRun RunWith(const host::ExportOptions& options) {
  std::ostringstream err;
  ExportRun r;
  r.exitCode = host::RunExport(options, err, false, &r.counts);
  r.messages = err.str();
  return r;
}

// A shell command line run to its end: its exit code (-1 when it did not exit by itself) and what
// it wrote on standard output.
struct ShellRun {
  int exitCode = -1;
  std::string output;
};

inline ShellRun RunShellLine(const std::string& line) {
  ShellRun run;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr)
    return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace zentil::testing
