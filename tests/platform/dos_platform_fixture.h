// The DOS test machine with the platform units attached to it.
#pragma once

#include "machine/dos_fixture.h"
#include "platform/pc.h"

namespace zentil::testing {

struct PlatformDosFixture : machine::testing::DosFixture {
  // Builds the machine with the configuration as it is now and attaches the units to it.
  void Attach() { AttachMachine(&pc()); }
};

}  // namespace zentil::testing
