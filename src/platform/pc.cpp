#include "platform/pc.h"

#include <cassert>

#include "platform/bios_data.h"
#include "platform/cdrom_network.h"
#include "platform/dir_search.h"
#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/exec.h"
#include "platform/keyboard.h"
#include "platform/vectors.h"
#include "platform/xms.h"

namespace zentil {

namespace {
machine::Machine* attached = nullptr;
}  // namespace

machine::Machine& Pc() {
  assert(attached != nullptr && "no machine attached");
  return *attached;
}

void AttachMachine(machine::Machine* pc) {
  attached = pc;
  // Each unit's reset goes here, so a fresh machine starts with fresh unit state.
  ResetXmsUnit();
  ResetKeyboardUnit();
  ResetBiosDataUnit();
  ResetDosFilesUnit();
  ResetDrivesUnit();
  ResetDirSearchUnit();
  ResetCdRomNetworkUnit();
  ResetExecUnit();
  ResetVectorsUnit();
}

}  // namespace zentil
