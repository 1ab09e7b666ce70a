// A temporary host folder that serves as drive C: of a benchmark's machine, removed with
// everything in it when the benchmark ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "machine/config.h"

namespace zentil::bench {

struct BenchFolder {
  std::filesystem::path path;

  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  // A machine whose drive C: and start directory are this folder, without the host's mounts.
  machine::MachineConfig Config() const {
    machine::MachineConfig c;
    c.useMountTable = false;
    c.rootPath = path.string();
    c.startDirectory = path.string();
    return c;
  }
};

}  // namespace zentil::bench
