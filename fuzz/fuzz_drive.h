// What the fuzzers share: a machine whose drive C: is a fresh temporary folder, attached for the
// program's units for the whole fuzzing run, and a check that stops the run where it fails.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "machine/host.h"
#include "machine/machine.h"
#include "platform/dos_files.h"
#include "platform/pc.h"

namespace zentil::fuzzing {

struct FuzzDrive {
  std::filesystem::path folder;
  machine::Host host;
  std::unique_ptr<machine::Machine> pc;

  explicit FuzzDrive(uint32_t xmsKb) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentil-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    folder = pattern;
    machine::MachineConfig config;
    config.useMountTable = false;
    config.rootPath = folder.string();
    config.startDirectory = folder.string();
    config.xmsKb = xmsKb;
    pc = std::make_unique<machine::Machine>(config, host);
    AttachMachine(pc.get());
  }
  ~FuzzDrive() {
    AttachMachine(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  FuzzDrive(const FuzzDrive&) = delete;
  FuzzDrive& operator=(const FuzzDrive&) = delete;
};

// A failed check ends the run with a crash, which libFuzzer reports with the input.
inline void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

// Whatever opened `name` closed it again: the next open gets the same handle as the first one
// ever did, since DOS gives out the lowest free handle.
inline void CheckAllFilesClosed(const char* name) {
  static uint16_t firstHandle = 0;
  uint16_t handle = 0;
  FileOpen(name, 0, handle);
  Check(dosError == 0);
  if (firstHandle == 0)
    firstHandle = handle;
  Check(handle == firstHandle);
  FileClose(handle);
}

}  // namespace zentil::fuzzing
