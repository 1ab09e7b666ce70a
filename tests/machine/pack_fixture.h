// A fresh machine over a temporary drive C: with the helpers the pack tests share: a file's whole
// contents as DOS reads it, changing directory, writing packs, making them with the packers of
// their era, and the host tree to show that nothing was written.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "machine/dos/packs/packs.h"
#include "pack_writer.h"

namespace zentil::machine::testing {

struct PackFixture : DosFixture {
  Regs SeekEnd(uint16_t handle) {
    Regs r;
    r.ax = 0x4202;
    r.bx = handle;
    pc().Int(0x21, r);
    return r;
  }
  // The whole of a file as DOS reads it, or the error code of the open as "error N".
  std::string Contents(const char* path) {
    Regs r = Call(0x3D00, path);
    if (r.carry)
      return "error " + std::to_string(r.ax);
    const uint16_t handle = r.ax;
    std::string out;
    std::array<char, 4096> buffer{};
    while (true) {
      Regs read = Read(handle, static_cast<uint16_t>(buffer.size()), buffer.data());
      if (read.carry) {
        out += "<read error " + std::to_string(read.ax) + ">";
        break;
      }
      if (read.ax == 0)
        break;
      out.append(buffer.data(), read.ax);
    }
    Close(handle);
    return out;
  }
  std::string Contents(const std::string& path) { return Contents(path.c_str()); }
  uint16_t ChangeDirectory(const char* path) {
    Regs r = Call(0x3B00, path);
    return r.carry ? r.ax : 0;
  }
  void WritePack(const std::string& name, const std::vector<zentil::testing::PackEntry>& entries,
                 const zentil::testing::PackOptions& options = {}) {
    const std::string bytes = zentil::testing::MakePack(entries, options);
    ASSERT_FALSE(bytes.empty()) << name;
    WriteFile(name, bytes);
  }
  // Every host path under the drive's root, to show that nothing was added there.
  std::set<std::string> HostTree() const {
    std::set<std::string> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_))
      paths.insert(e.path().string());
    return paths;
  }
  PackStore& Store() { return pc().dos().packs(); }

  // The size a search gives for `path`, or -1 when it finds nothing.
  int64_t SearchedSize(const char* path) {
    std::array<uint8_t, 43> dta{};
    Regs set;
    set.ax = 0x1A00;
    set.dsPtr = dta.data();
    pc().Int(0x21, set);
    Regs r;
    r.ax = 0x4E00;
    r.cx = 0x10;
    r.dsPtr = const_cast<char*>(path);
    pc().Int(0x21, r);
    if (r.carry)
      return -1;
    return dta[26] | (dta[27] << 8) | (dta[28] << 16) | (int64_t{dta[29]} << 24);
  }

  // Runs a packer (`arguments[0]` found on the host's path) in the folder `folder` of the drive,
  // its output thrown away; its exit status, or -1 when it could not be run.
  int RunPacker(const std::string& folder, const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(HostPath(folder).c_str()) != 0)
        _exit(127);
      if (std::freopen("/dev/null", "w", stdout) == nullptr ||
          std::freopen("/dev/null", "r", stdin) == nullptr) {
        _exit(127);
      }
      std::vector<char*> argv;
      for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
      return -1;
    return WEXITSTATUS(status);
  }
};

// Bytes compared without printing them all: a failure gives the sizes and the first difference.
inline ::testing::AssertionResult SameBytes(const std::string& actual,
                                            const std::string& expected) {
  if (actual == expected)
    return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
    ++at;
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size() << " were expected, first apart at "
         << at << (actual.size() < 40 ? " (\"" + actual + "\")" : std::string());
}

// Whether a packer is installed (on the host's path).
inline bool HavePacker(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos)
      break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace zentil::machine::testing
