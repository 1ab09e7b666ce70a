// A fresh machine with no drives beyond C:, attached for the platform units for one test.
#pragma once

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "platform/pc.h"

namespace zentil::testing {

struct AttachedMachineTest : ::testing::Test {
  machine::Host host;
  machine::MachineConfig config = [] {
    machine::MachineConfig c;
    c.useMountTable = false;
    return c;
  }();
  machine::Machine pc{config, host};

  void SetUp() override { AttachMachine(&pc); }
  void TearDown() override { AttachMachine(nullptr); }
};

}  // namespace zentil::testing
