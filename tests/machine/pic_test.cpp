#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/pic.h"

namespace zentil::machine {
namespace {

constexpr uint64_t kTimerPeriod = 65536;

struct PicTest : ::testing::Test {
  Host host;
  MachineConfig config = [] {
    MachineConfig c;
    c.useMountTable = false;
    return c;
  }();
  Machine pc{config, host};
};

TEST_F(PicTest, TimerTicksCountInBiosDataArea) {
  // One tick per 65,536 timer input ticks, the divisor 0 the BIOS programs.
  for (int i = 0; i < 100; ++i)
    pc.Charge(kTimerPeriod);
  EXPECT_EQ(pc.Read32(0x46C), 100u);
}

TEST_F(PicTest, HandlerWithoutEoiBlocksItsOwnLevel) {
  int entered = 0;
  pc.WriteVector(0x08, pc.RegisterHandler(0x1000, [&](Regs&) { ++entered; }));
  for (int i = 0; i < 5; ++i)
    pc.Charge(kTimerPeriod);
  // No end of interrupt: IRQ 0 stays in service and is never delivered again.
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(pc.pic().inService() & 1, 1);
  pc.Out8(0x20, 0x20);
  pc.Charge(kTimerPeriod);
  EXPECT_EQ(entered, 2);
}

TEST_F(PicTest, ReenablingHandlerIsEnteredAgainAfterEoi) {
  int depth = 0, maxDepth = 0, entries = 0;
  pc.WriteVector(0x08, pc.RegisterHandler(0x1000, [&](Regs&) {
    ++entries;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    pc.Out8(0x20, 0x20);
    pc.Sti();
    if (entries == 1)
      pc.Charge(kTimerPeriod);  // still working when the next tick comes
    pc.Cli();
    --depth;
  }));
  pc.Charge(kTimerPeriod);
  EXPECT_EQ(maxDepth, 2);
}

TEST_F(PicTest, NoDeliveryWhileInterruptFlagClear) {
  int entered = 0;
  pc.WriteVector(0x08, pc.RegisterHandler(0x1000, [&](Regs&) {
    ++entered;
    pc.Out8(0x20, 0x20);
  }));
  pc.Cli();
  pc.Charge(70000);  // past one timer period
  EXPECT_EQ(entered, 0);
  pc.Sti();
  EXPECT_EQ(entered, 1);
}

}  // namespace
}  // namespace zentil::machine
