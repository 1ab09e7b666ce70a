// A fresh machine whose drive C: is a temporary host directory, for the DOS tests of the machine
// and of the platform units.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/dos.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace zentil::machine::testing {

// Keeps what DOS writes to the console.
struct ConsoleHost : Host {
  std::string console;
  void ConsoleOutput(std::string_view bytes) override { console += bytes; }
};

// While it lives, the thread runs without the capabilities that let root read and search any
// file, so that permission bits count as they do for an ordinary user. Without root it does
// nothing: the bits count already.
class WithoutFilePrivileges {
 public:
  WithoutFilePrivileges() {
    if (syscall(SYS_capget, &header_, saved_.data()) != 0)
      return;
    auto changed = saved_;
    constexpr uint32_t kDac = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    changed[0].effective &= ~kDac;
    active_ = syscall(SYS_capset, &header_, changed.data()) == 0;
  }
  ~WithoutFilePrivileges() {
    if (active_)
      syscall(SYS_capset, &header_, saved_.data());
  }
  WithoutFilePrivileges(const WithoutFilePrivileges&) = delete;
  WithoutFilePrivileges& operator=(const WithoutFilePrivileges&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, 2> saved_{};
  bool active_ = false;
};

class DosFixture : public ::testing::Test {
 protected:
  DosFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-dos-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      ADD_FAILURE() << "no temporary directory";
    root_ = std::filesystem::canonical(pattern);
    config_.useMountTable = false;
    config_.rootPath = root_.string();
    config_.startDirectory = root_.string();
  }
  ~DosFixture() override {
    pc_.reset();
    // Give back the permissions tests took away, so that everything can be removed.
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        chmod(it->path().c_str(), 0755);
      }
    }
    chmod(root_.c_str(), 0755);
    std::filesystem::remove_all(root_, ignored);
  }

  // The machine, built on first use so that a test can change the configuration first.
  Machine& pc() {
    if (!pc_)
      pc_ = std::make_unique<Machine>(config_, host_);
    return *pc_;
  }

  std::string HostPath(const std::string& relative) const { return (root_ / relative).string(); }

  void WriteFile(const std::string& relative, std::string_view contents) const {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }
  void MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
  }
  void MakeFifo(const std::string& relative) const {
    ASSERT_EQ(mkfifo(HostPath(relative).c_str(), 0644), 0);
  }
  // A bound Unix socket; the descriptor is closed, the socket file stays.
  void MakeSocket(const std::string& relative) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = HostPath(relative);
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
  }
  void MakeLink(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(target, root_ / relative);
  }

  // INT 21h with AX = `ax` and DS:DX = `path`.
  Regs Call(uint16_t ax, const char* path = nullptr) {
    Regs r;
    r.ax = ax;
    r.dsPtr = const_cast<char*>(path);
    pc().Int(0x21, r);
    return r;
  }

  // Function 3Fh: reads `count` bytes from `handle` into `buffer`.
  Regs Read(uint16_t handle, uint16_t count, void* buffer) {
    Regs r;
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    r.dsPtr = buffer;
    pc().Int(0x21, r);
    return r;
  }
  // Function 3Eh.
  Regs Close(uint16_t handle) {
    Regs r;
    r.ax = 0x3E00;
    r.bx = handle;
    pc().Int(0x21, r);
    return r;
  }

  // Opens `path` read-only; returns the handle, failing the test when the open fails.
  uint16_t OpenOrFail(const char* path) {
    Regs r = Call(0x3D00, path);
    EXPECT_FALSE(r.carry) << path << ": error " << r.ax;
    return r.ax;
  }

  // Every name a search for `pattern` with `attributes` finds, in order, through its own DTA.
  std::vector<std::string> List(const char* pattern, uint8_t attributes) {
    std::array<uint8_t, 43> dta{};
    Regs set;
    set.ax = 0x1A00;
    set.dsPtr = dta.data();
    pc().Int(0x21, set);
    std::vector<std::string> names;
    Regs r;
    r.ax = 0x4E00;
    r.cx = attributes;
    r.dsPtr = const_cast<char*>(pattern);
    pc().Int(0x21, r);
    while (!r.carry) {
      names.emplace_back(reinterpret_cast<const char*>(dta.data() + 30));
      r = Regs{};
      r.ax = 0x4F00;
      pc().Int(0x21, r);
    }
    EXPECT_EQ(r.ax, 0x12) << "a search ends with no more files";
    return names;
  }

  std::string CurrentDirectory(uint8_t drive = 0) {
    std::array<char, 256> buffer{};
    Regs r;
    r.ax = 0x4700;
    r.set_dl(drive);
    r.dsPtr = buffer.data();
    pc().Int(0x21, r);
    EXPECT_FALSE(r.carry);
    return buffer.data();
  }

  std::filesystem::path root_;
  MachineConfig config_;
  ConsoleHost host_;
  std::unique_ptr<Machine> pc_;
};

}  // namespace zentil::machine::testing
