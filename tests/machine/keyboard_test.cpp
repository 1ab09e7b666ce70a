#include "machine/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/keyboard_script.h"
#include "machine/pic.h"

namespace zentil::machine {
namespace {

// Replaces the BIOS on the keyboard interrupt with a handler that only records what arrives.
class KeyboardTest : public testing::KeyboardMachine {
 protected:
  struct Arrival {
    uint64_t tick;
    uint8_t byte;
  };

  KeyboardTest() {
    pc.WriteVector(0x09, pc.RegisterHandler(0x1000, [this](Regs&) {
      arrivals.push_back({pc.Now(), pc.In8(0x60)});
      pc.Out8(0x20, 0x20);
    }));
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    for (const Arrival& a : arrivals)
      out.push_back(a.byte);
    return out;
  }

  std::vector<Arrival> arrivals;
};

double Ms(uint64_t ticks) {
  return static_cast<double>(ticks) * 1000.0 / kTicksPerSecond;
}

TEST_F(KeyboardTest, MakeAndBreakCodesWithPrefixForGreyKeys) {
  struct Case {
    PcKey key;
    std::vector<uint8_t> press;
    std::vector<uint8_t> release;
  };
  const Case cases[] = {
      {PcKey::kA, {0x1E}, {0x9E}},
      {PcKey::kEsc, {0x01}, {0x81}},
      {PcKey::kKp2, {0x50}, {0xD0}},
      {PcKey::kDown, {0xE0, 0x50}, {0xE0, 0xD0}},
      {PcKey::kUp, {0xE0, 0x48}, {0xE0, 0xC8}},
      {PcKey::kRightCtrl, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {PcKey::kKpEnter, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {PcKey::kKpDivide, {0xE0, 0x35}, {0xE0, 0xB5}},
      {PcKey::kF12, {0x58}, {0xD8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    arrivals.clear();
    pc.keyboard().Press(c.key);
    RunFor(20);
    EXPECT_EQ(Bytes(), c.press);
    EXPECT_TRUE(pc.keyboard().IsDown(c.key));
    arrivals.clear();
    pc.keyboard().Release(c.key);
    RunFor(20);
    EXPECT_EQ(Bytes(), c.release);
    EXPECT_FALSE(pc.keyboard().IsDown(c.key));
  }
}

TEST_F(KeyboardTest, BeforeAnyKeyTheDataPortHoldsTheSelfTestCode) {
  // A program waiting until the last scan code is a release finds every key up at the start.
  EXPECT_EQ(pc.In8(0x64) & 0x01, 0);
  EXPECT_EQ(pc.In8(0x60), 0xAA);
  EXPECT_TRUE(arrivals.empty());
}

TEST_F(KeyboardTest, OutputBufferHoldsOneByteUntilRead) {
  pc.Cli();  // nothing takes the bytes: the test reads the ports itself
  pc.keyboard().Press(PcKey::kA);
  pc.keyboard().Release(PcKey::kA);
  EXPECT_EQ(pc.In8(0x64) & 0x01, 0) << "a byte needs time on the serial link";
  EXPECT_EQ(pc.pic().requests() & 0x02, 0);

  RunFor(2);
  EXPECT_EQ(pc.In8(0x64) & 0x01, 1);
  EXPECT_EQ(pc.pic().requests() & 0x02, 0x02);

  // The break code waits in the keyboard as long as the first byte is not read.
  RunFor(50);
  EXPECT_EQ(pc.In8(0x64) & 0x01, 1);
  EXPECT_EQ(pc.In8(0x60), 0x1E);
  EXPECT_EQ(pc.In8(0x64) & 0x01, 0);
  EXPECT_EQ(pc.In8(0x60), 0x1E) << "re-reading returns the same byte";

  RunFor(2);
  EXPECT_EQ(pc.In8(0x64) & 0x01, 1);
  EXPECT_EQ(pc.In8(0x60), 0x9E);
  RunFor(50);
  EXPECT_EQ(pc.In8(0x64) & 0x01, 0);
  EXPECT_EQ(pc.In8(0x60), 0x9E) << "the last code stays readable";
  EXPECT_TRUE(arrivals.empty());
}

TEST_F(KeyboardTest, HeldKeyRepeatsAfterDelayAtTypematicRate) {
  pc.keyboard().Press(PcKey::kDown);
  RunFor(1500);
  pc.keyboard().Release(PcKey::kDown);
  RunFor(20);
  const uint64_t releasedAt = pc.Now();
  RunFor(1000);

  // E0 50 at the press, then again for every repeat, then E0 D0.
  std::vector<uint64_t> makes;
  for (size_t i = 0; i + 1 < arrivals.size(); ++i) {
    if (arrivals[i].byte == 0xE0 && arrivals[i + 1].byte == 0x50)
      makes.push_back(arrivals[i].tick);
  }
  ASSERT_GE(makes.size(), 3u);
  EXPECT_NEAR(Ms(makes[1] - makes[0]), 500.0, 3.0);
  for (size_t i = 2; i < makes.size(); ++i) {
    EXPECT_NEAR(Ms(makes[i] - makes[i - 1]), 1000.0 / 10.9, 1.0);
  }
  // 1 make + repeats at 500 ms and every 91.7 ms up to 1.5 s.
  EXPECT_EQ(makes.size(), 12u);
  ASSERT_GE(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[arrivals.size() - 2].byte, 0xE0);
  EXPECT_EQ(arrivals.back().byte, 0xD0);
  EXPECT_LT(arrivals.back().tick, releasedAt) << "nothing follows the break code";
}

TEST_F(KeyboardTest, OnlyTheLastPressedKeyRepeats) {
  pc.keyboard().Press(PcKey::kA);
  RunFor(300);
  pc.keyboard().Press(PcKey::kB);
  RunFor(1000);
  for (size_t i = 1; i < arrivals.size(); ++i)
    EXPECT_EQ(arrivals[i].byte, 0x30) << i;
  EXPECT_GT(arrivals.size(), 5u);

  // Releasing B ends the repeats, though A is still down.
  arrivals.clear();
  pc.keyboard().Release(PcKey::kB);
  RunFor(1000);
  EXPECT_EQ(Bytes(), std::vector<uint8_t>{0xB0});
  EXPECT_TRUE(pc.keyboard().IsDown(PcKey::kA));
}

TEST_F(KeyboardTest, RepeatedPressAndStrayReleaseSendNothing) {
  pc.keyboard().Press(PcKey::kA);
  RunFor(20);
  pc.keyboard().Press(PcKey::kA);
  pc.keyboard().Release(PcKey::kB);
  pc.keyboard().Press(PcKey::kNone);
  RunFor(20);
  EXPECT_EQ(Bytes(), std::vector<uint8_t>{0x1E});
}

TEST_F(KeyboardTest, ReleaseAllSendsABreakForEveryHeldKey) {
  pc.keyboard().Press(PcKey::kLeftShift);
  pc.keyboard().Press(PcKey::kUp);
  pc.keyboard().Press(PcKey::kQ);
  RunFor(20);
  arrivals.clear();
  pc.keyboard().ReleaseAll();
  RunFor(20);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x90, 0xAA, 0xE0, 0xC8}));
  EXPECT_FALSE(pc.keyboard().IsDown(PcKey::kLeftShift));
  EXPECT_FALSE(pc.keyboard().IsDown(PcKey::kUp));
  RunFor(1000);
  EXPECT_EQ(arrivals.size(), 4u) << "no repeats after everything is up";
}

TEST_F(KeyboardTest, RepeatsDoNotPileUpWhileNobodyReads) {
  pc.Out8(0x21, 0xFE);  // IRQ 1 masked: the output buffer is never emptied
  pc.keyboard().Press(PcKey::kA);
  RunFor(5000);
  pc.keyboard().Release(PcKey::kA);
  pc.Out8(0x21, 0xFC);
  RunFor(50);
  // The first make code, at most one repeat that waited in the keyboard, the break code.
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x1E, 0x1E, 0x9E}));
}

TEST_F(KeyboardTest, CommandsAreAcknowledged) {
  // Set typematic: 30 per second after 250 ms.
  pc.Out8(0x60, 0xF3);
  pc.Out8(0x60, 0x00);
  // Set LEDs: Num Lock and Caps Lock.
  pc.Out8(0x60, 0xED);
  pc.Out8(0x60, 0x06);
  pc.Out8(0x60, 0xEE);
  pc.Out8(0x60, 0x42);  // not a command
  RunFor(20);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0xFA, 0xFA, 0xFA, 0xFA, 0xEE, 0xFE}));
  EXPECT_EQ(pc.keyboard().leds(), 0x06);
  EXPECT_EQ(pc.keyboard().typematicDelayTicks(), TicksFromMilliseconds(250));

  arrivals.clear();
  pc.keyboard().Press(PcKey::kA);
  RunFor(400);
  ASSERT_GE(arrivals.size(), 3u);
  EXPECT_NEAR(Ms(arrivals[1].tick - arrivals[0].tick), 250.0, 2.0);
  EXPECT_NEAR(Ms(arrivals[2].tick - arrivals[1].tick), 33.4, 1.0);

  // Set defaults brings back 500 ms and 10.9 per second.
  pc.keyboard().Release(PcKey::kA);
  pc.Out8(0x60, 0xF6);
  RunFor(20);
  EXPECT_EQ(pc.keyboard().typematicDelayTicks(), TicksFromMilliseconds(500));
  EXPECT_EQ(pc.keyboard().typematicPeriodTicks(), TicksFromMicroseconds(91740));
}

TEST_F(KeyboardTest, DisabledInterfaceHoldsBytesBack) {
  pc.Out8(0x64, 0xAD);
  pc.keyboard().Press(PcKey::kZ);
  RunFor(50);
  EXPECT_TRUE(arrivals.empty());
  pc.Out8(0x64, 0xAE);
  RunFor(5);
  EXPECT_EQ(Bytes(), std::vector<uint8_t>{0x2C});
}

}  // namespace
}  // namespace zentil::machine
