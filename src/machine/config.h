// What a machine is built with: its extended memory, its drives and where it starts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentil::machine {

class DirectoryCache;
class PackStore;

enum class DriveKind { kFixed, kRemovable, kCdRom, kNetwork };

// A drive letter mapped onto a host directory.
struct DriveMapping {
  char letter = 'C';
  std::string hostPath;
  DriveKind kind = DriveKind::kFixed;
};

struct MachineConfig {
  // Size of the XMS driver's pool in KB; 0 means no XMS driver is installed.
  uint32_t xmsKb = 65535;

  // The host directory that is current at start; C: is the host's root directory, so this is
  // where DOS starts on drive C:.
  std::string startDirectory = "/";

  // When true, drives from D: on come from the host's mount table (removable, optical and network
  // mounts). Tests turn this off and list their drives in `extraDrives` instead.
  bool useMountTable = true;
  std::string mountTable = "/proc/self/mounts";

  // The host directory drive C: shows (the host's root unless a test roots it elsewhere).
  std::string rootPath = "/";

  // Further drives, in addition to (or instead of) those from the mount table.
  std::vector<DriveMapping> extraDrives;

  // Whether the network shell answers its installation check as a NetBIOS emulation does
  // (carry set on INT 2Ah function 00h).
  bool netBiosEmulation = false;

  // The names and DOS aliases of host directories, shared with the other machines that one
  // process runs one after another, so that each does not read and alias every folder on its way
  // again (the parents of a deep folder, a large folder above many small ones). Null: the
  // machine keeps its own.
  std::shared_ptr<DirectoryCache> directories;

  // The command line shown after the start directory's prompt before the program runs, as a DOS
  // prompt would have left it ("C:\ART>zentil").
  std::string commandLine = "zentil";

  // The listings and unpacked members of packs, when the machine shares them with others that
  // come before and after it (an export's machines, one a file); null gives the machine its own.
  std::shared_ptr<PackStore> packs;
};

}  // namespace zentil::machine
