// The interval timer's channel 0 at register level: control words and counts written to ports
// 43h and 40h, the rate of the timer interrupt on the machine's clock, and the counter latch.
#include "machine/pit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "machine/machine.h"
#include "machine/pic.h"
#include "machine/scheduler.h"

namespace zentil::machine {
namespace {

struct PitTest : ::testing::Test {
  PitTest() {
    pc.WriteVector(0x08, pc.RegisterHandler(0x1000, [this](Regs&) {
      ++ticks;
      pc.Out8(0x20, 0x20);
    }));
  }

  // Control word 3Ch (channel 0, low then high byte, mode 2, binary), then the count.
  void Program(uint16_t count) {
    pc.Out8(0x43, 0x3C);
    pc.Out8(0x40, static_cast<uint8_t>(count));
    pc.Out8(0x40, static_cast<uint8_t>(count >> 8));
  }

  // Lets the clock run to `until` the way a waiting program does: halting from event to event
  // (which may go past `until`, to the first event after it).
  void HaltUntil(uint64_t until) {
    while (pc.Now() < until)
      pc.Halt();
  }
  // Lets the clock run to `until` exactly, as a busy program does, a few bus cycles at a time.
  void RunTo(uint64_t until) {
    while (pc.Now() < until)
      pc.Charge(std::min<uint64_t>(until - pc.Now(), 16));
  }

  Host host;
  MachineConfig config = [] {
    MachineConfig c;
    c.useMountTable = false;
    return c;
  }();
  Machine pc{config, host};
  uint64_t ticks = 0;
};

TEST_F(PitTest, TheInterruptComesAtTheProgrammedRateOverAMinute) {
  for (const uint16_t count : {uint16_t{32248}, uint16_t{3977}, uint16_t{248}}) {
    Program(count);
    EXPECT_EQ(pc.pit().Channel0PeriodTicks(), count);
    ticks = 0;
    const uint64_t start = pc.Now();
    HaltUntil(start + 60 * kTicksPerSecond);
    // One interrupt per period, counted from the moment the count was written whole.
    const uint64_t expected = (pc.Now() - start) / count;
    EXPECT_GE(ticks + 1, expected) << count;
    EXPECT_LE(ticks, expected) << count;
  }
}

TEST_F(PitTest, ACountOfZeroIsTheLongestPeriod) {
  Program(0);
  EXPECT_EQ(pc.pit().Channel0PeriodTicks(), 65536u);
  Program(0xFFFF);
  EXPECT_EQ(pc.pit().Channel0PeriodTicks(), 65535u);
}

TEST_F(PitTest, ANewCountTakesEffectWhenWrittenWhole) {
  Program(1000);
  const uint64_t start = pc.Now();
  RunTo(start + 10'000);
  const uint64_t before = ticks;
  EXPECT_GE(before, 9u);
  // Control word and low byte only: the counter waits for the rest of its count, and no
  // interrupt comes meanwhile.
  pc.Out8(0x43, 0x3C);
  pc.Out8(0x40, 0x10);
  RunTo(pc.Now() + 10'000);
  EXPECT_EQ(ticks, before);
  EXPECT_EQ(pc.pit().Channel0PeriodTicks(), 1000u);
  // The high byte completes 2710h = 10,000: the counter starts again with it.
  pc.Out8(0x40, 0x27);
  EXPECT_EQ(pc.pit().Channel0PeriodTicks(), 10'000u);
  const uint64_t reprogrammed = ticks;
  RunTo(pc.Now() + 9'000);
  EXPECT_EQ(ticks, reprogrammed);
  RunTo(pc.Now() + 2'000);
  EXPECT_EQ(ticks, reprogrammed + 1);
}

TEST_F(PitTest, TheLowByteOnlyAccessModeSetsTheCountWithOneWrite) {
  pc.Out8(0x43, 0x14);  // channel 0, low byte only, mode 2
  pc.Out8(0x40, 200);
  EXPECT_EQ(pc.pit().Channel0PeriodTicks(), 200u);
}

TEST_F(PitTest, TheLatchedCountFallsFromTheCountAsTheClockRuns) {
  Program(5000);
  const uint64_t start = pc.Now();
  pc.Charge(1200);
  pc.Out8(0x43, 0x00);  // latch channel 0
  const uint64_t latchedAt = pc.Now();
  pc.Charge(500);  // the latch holds while the counter runs on
  const uint16_t low = pc.In8(0x40);
  const uint16_t high = pc.In8(0x40);
  const uint32_t count = static_cast<uint32_t>(low | (high << 8));
  EXPECT_EQ(count, 5000 - (latchedAt - start) % 5000);
}

TEST_F(PitTest, TicksThatComeWhileTheLevelIsInServiceAreNotQueued) {
  // A handler that does not end the interrupt for 10 periods: the timer goes on raising its
  // request, but the controller keeps one, so one interrupt follows the end, not ten.
  Program(1000);
  int entries = 0;
  pc.WriteVector(0x08, pc.RegisterHandler(0x1000, [&](Regs&) {
    ++entries;
    if (entries == 1) {
      pc.Sti();
      pc.Charge(10'000);  // still at work; the level is in service
      pc.Cli();
    }
    pc.Out8(0x20, 0x20);
  }));
  const uint64_t start = pc.Now();
  RunTo(start + 1'100);
  EXPECT_EQ(entries, 2);  // the first, and the one request kept meanwhile, right after its end
  RunTo(start + 11'900);
  EXPECT_EQ(entries, 2);
  RunTo(start + 12'100);
  EXPECT_EQ(entries, 3);
}

}  // namespace
}  // namespace zentil::machine
