// A fresh headless machine over a temporary folder, for tests of the program: drive C: is the
// folder, DOS starts in it, and the platform units are attached to the machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "machine/machine.h"
#include "platform/pc.h"

namespace zentil::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      ADD_FAILURE() << "no temporary folder";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to `name` (relative to the folder), making folders on the way.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void MakeFolder(const std::string& name) const {
    std::filesystem::create_directories(path_ / name);
  }

 private:
  std::filesystem::path path_;
};

// A machine whose drive C: is `folder` and whose DOS starts in `startIn` (relative to it).
class TempMachine {
 public:
  explicit TempMachine(const TempFolder& folder, machine::Host& host, uint32_t xmsKb = 65535,
                       const std::string& startIn = "") {
    config_.useMountTable = false;
    config_.rootPath = folder.path().string();
    config_.startDirectory = (folder.path() / startIn).string();
    config_.xmsKb = xmsKb;
    pc_ = std::make_unique<machine::Machine>(config_, host);
    AttachMachine(pc_.get());
  }
  ~TempMachine() { AttachMachine(nullptr); }

  machine::Machine& pc() { return *pc_; }

 private:
  machine::MachineConfig config_;
  std::unique_ptr<machine::Machine> pc_;
};

}  // namespace zentil::testing
