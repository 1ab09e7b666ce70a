#include "machine/bios/bios_keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "machine/bios/bda.h"
#include "machine/keyboard_script.h"
#include "machine/pic.h"

namespace zentil::machine {
namespace {

using K = PcKey;

class BiosKeyboardTest : public testing::KeyboardMachine {
 protected:
  Regs Service(uint8_t function) {
    Regs r;
    r.set_ah(function);
    pc.Int(0x16, r);
    return r;
  }
  // Service 01h or 11h: the waiting keystroke, if any.
  std::optional<uint16_t> Peek(uint8_t function) {
    const Regs r = Service(function);
    if (r.zero)
      return std::nullopt;
    return r.ax;
  }
  std::vector<uint16_t> DrainEnhanced() {
    std::vector<uint16_t> keys;
    while (Peek(0x11))
      keys.push_back(Service(0x10).ax);
    return keys;
  }
  uint8_t Bda(uint32_t address) const { return pc.Read8(address); }
};

// What one keystroke gives: through the enhanced services, and through the old ones (nothing
// when an 84-key keyboard has no such keystroke).
TEST_F(BiosKeyboardTest, UsLayoutTranslation) {
  struct Case {
    const char* name;
    uint8_t locks;  // Num Lock / Caps Lock bits of the shift flags
    std::vector<PcKey> held;
    PcKey key;
    std::optional<uint16_t> enhanced;
    std::optional<uint16_t> standard;
  };
  constexpr uint8_t kNum = shift::kNumLock;
  constexpr uint8_t kCaps = shift::kCapsLock;
  const Case cases[] = {
      {"a", 0, {}, K::kA, 0x1E61, 0x1E61},
      {"Shift a", 0, {K::kLeftShift}, K::kA, 0x1E41, 0x1E41},
      {"right Shift a", 0, {K::kRightShift}, K::kA, 0x1E41, 0x1E41},
      {"Caps a", kCaps, {}, K::kA, 0x1E41, 0x1E41},
      {"Caps Shift a", kCaps, {K::kLeftShift}, K::kA, 0x1E61, 0x1E61},
      {"Caps 1", kCaps, {}, K::k1, 0x0231, 0x0231},
      {"Ctrl a", 0, {K::kLeftCtrl}, K::kA, 0x1E01, 0x1E01},
      {"right Ctrl z", 0, {K::kRightCtrl}, K::kZ, 0x2C1A, 0x2C1A},
      {"Alt a", 0, {K::kLeftAlt}, K::kA, 0x1E00, 0x1E00},
      {"right Alt x", 0, {K::kRightAlt}, K::kX, 0x2D00, 0x2D00},
      {"Ctrl Alt a", 0, {K::kLeftCtrl, K::kLeftAlt}, K::kA, 0x1E00, 0x1E00},
      {"1", 0, {}, K::k1, 0x0231, 0x0231},
      {"Shift 1", 0, {K::kLeftShift}, K::k1, 0x0221, 0x0221},
      {"Shift 2", 0, {K::kLeftShift}, K::k2, 0x0340, 0x0340},
      {"Ctrl 1", 0, {K::kLeftCtrl}, K::k1, std::nullopt, std::nullopt},
      {"Ctrl 2", 0, {K::kLeftCtrl}, K::k2, 0x0300, 0x0300},
      {"Ctrl 6", 0, {K::kLeftCtrl}, K::k6, 0x071E, 0x071E},
      {"Alt 1", 0, {K::kLeftAlt}, K::k1, 0x7800, 0x7800},
      {"Alt =", 0, {K::kLeftAlt}, K::kEquals, 0x8300, 0x8300},
      {";", 0, {}, K::kSemicolon, 0x273B, 0x273B},
      {"Shift ;", 0, {K::kLeftShift}, K::kSemicolon, 0x273A, 0x273A},
      {"Ctrl ;", 0, {K::kLeftCtrl}, K::kSemicolon, std::nullopt, std::nullopt},
      {"Alt ;", 0, {K::kLeftAlt}, K::kSemicolon, 0x2700, std::nullopt},
      {"' Shift", 0, {K::kLeftShift}, K::kApostrophe, 0x2822, 0x2822},
      {"`", 0, {}, K::kBackquote, 0x2960, 0x2960},
      {"Shift \\", 0, {K::kLeftShift}, K::kBackslash, 0x2B7C, 0x2B7C},
      {"Shift /", 0, {K::kRightShift}, K::kSlash, 0x353F, 0x353F},
      {"Space", 0, {}, K::kSpace, 0x3920, 0x3920},
      {"Esc", 0, {}, K::kEsc, 0x011B, 0x011B},
      {"Alt Esc", 0, {K::kLeftAlt}, K::kEsc, 0x0100, std::nullopt},
      {"Backspace", 0, {}, K::kBackspace, 0x0E08, 0x0E08},
      {"Ctrl Backspace", 0, {K::kLeftCtrl}, K::kBackspace, 0x0E7F, 0x0E7F},
      {"Tab", 0, {}, K::kTab, 0x0F09, 0x0F09},
      {"Shift Tab", 0, {K::kLeftShift}, K::kTab, 0x0F00, 0x0F00},
      {"Ctrl Tab", 0, {K::kLeftCtrl}, K::kTab, 0x9400, std::nullopt},
      {"Enter", 0, {}, K::kEnter, 0x1C0D, 0x1C0D},
      {"Ctrl Enter", 0, {K::kLeftCtrl}, K::kEnter, 0x1C0A, 0x1C0A},
      {"Alt Enter", 0, {K::kLeftAlt}, K::kEnter, 0x1C00, std::nullopt},
      {"F1", 0, {}, K::kF1, 0x3B00, 0x3B00},
      {"Shift F1", 0, {K::kLeftShift}, K::kF1, 0x5400, 0x5400},
      {"Ctrl F1", 0, {K::kLeftCtrl}, K::kF1, 0x5E00, 0x5E00},
      {"Alt F1", 0, {K::kLeftAlt}, K::kF1, 0x6800, 0x6800},
      {"F10", 0, {}, K::kF10, 0x4400, 0x4400},
      {"Alt F10", 0, {K::kLeftAlt}, K::kF10, 0x7100, 0x7100},
      {"F11", 0, {}, K::kF11, 0x8500, std::nullopt},
      {"Shift F12", 0, {K::kLeftShift}, K::kF12, 0x8800, std::nullopt},
      {"grey Down", 0, {}, K::kDown, 0x50E0, 0x5000},
      {"grey Down, Num Lock", kNum, {}, K::kDown, 0x50E0, 0x5000},
      {"grey Up, Shift", 0, {K::kLeftShift}, K::kUp, 0x48E0, 0x4800},
      {"grey Del", 0, {}, K::kDel, 0x53E0, 0x5300},
      {"grey PgUp", 0, {}, K::kPgUp, 0x49E0, 0x4900},
      {"Ctrl grey PgUp", 0, {K::kLeftCtrl}, K::kPgUp, 0x84E0, 0x8400},
      {"Ctrl grey Up", 0, {K::kLeftCtrl}, K::kUp, 0x8DE0, std::nullopt},
      {"Alt grey Down", 0, {K::kLeftAlt}, K::kDown, 0xA000, std::nullopt},
      {"keypad Enter", 0, {}, K::kKpEnter, 0xE00D, 0x1C0D},
      {"Ctrl keypad Enter", 0, {K::kLeftCtrl}, K::kKpEnter, 0xE00A, 0x1C0A},
      {"keypad /", 0, {}, K::kKpDivide, 0xE02F, 0x352F},
      {"keypad *", 0, {}, K::kKpMultiply, 0x372A, 0x372A},
      {"keypad -", kNum, {}, K::kKpMinus, 0x4A2D, 0x4A2D},
      {"keypad +", 0, {}, K::kKpPlus, 0x4E2B, 0x4E2B},
      {"keypad 2", 0, {}, K::kKp2, 0x5000, 0x5000},
      {"keypad 2, Num Lock", kNum, {}, K::kKp2, 0x5032, 0x5032},
      {"keypad 2, Shift", 0, {K::kLeftShift}, K::kKp2, 0x5032, 0x5032},
      {"keypad 2, Num Lock, Shift", kNum, {K::kLeftShift}, K::kKp2, 0x5000, 0x5000},
      {"keypad 8", 0, {}, K::kKp8, 0x4800, 0x4800},
      {"Ctrl keypad 8", 0, {K::kLeftCtrl}, K::kKp8, 0x8D00, std::nullopt},
      {"Ctrl keypad 9", 0, {K::kLeftCtrl}, K::kKp9, 0x8400, 0x8400},
      {"keypad 5", 0, {}, K::kKp5, 0x4C00, std::nullopt},
      {"keypad 5, Num Lock", kNum, {}, K::kKp5, 0x4C35, 0x4C35},
      {"keypad .", 0, {}, K::kKpPeriod, 0x5300, 0x5300},
      {"keypad ., Num Lock", kNum, {}, K::kKpPeriod, 0x532E, 0x532E},
      {"keypad 7, Caps Lock", kCaps, {}, K::kKp7, 0x4700, 0x4700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc.Write8(bda::kShiftFlags1, c.locks);
    Chord(c.held, c.key);
    EXPECT_EQ(Peek(0x11), c.enhanced);
    EXPECT_EQ(Peek(0x01), c.standard);
    // Service 01h has dropped what it cannot return; anything left is the one keystroke.
    if (c.standard)
      Service(0x00);
    EXPECT_EQ(Peek(0x11), std::nullopt);
    EXPECT_EQ(Bda(bda::kShiftFlags1) & ~(shift::kNumLock | shift::kCapsLock), 0)
        << "every modifier is up again";
  }
}

TEST_F(BiosKeyboardTest, ShiftStates) {
  struct Case {
    std::vector<PcKey> held;
    uint8_t flags1;  // 0417h
    uint8_t flags2;  // 0418h
    uint8_t flags3;  // 0496h bits 2-3
    uint8_t service12High;
  };
  const Case cases[] = {
      {{}, 0x00, 0x00, 0x00, 0x00},
      {{K::kLeftShift}, 0x02, 0x00, 0x00, 0x00},
      {{K::kRightShift}, 0x01, 0x00, 0x00, 0x00},
      {{K::kLeftShift, K::kRightShift}, 0x03, 0x00, 0x00, 0x00},
      {{K::kLeftCtrl}, 0x04, 0x01, 0x00, 0x01},
      {{K::kRightCtrl}, 0x04, 0x00, 0x04, 0x04},
      {{K::kLeftAlt}, 0x08, 0x02, 0x00, 0x02},
      {{K::kRightAlt}, 0x08, 0x00, 0x08, 0x08},
      {{K::kLeftCtrl, K::kRightAlt, K::kLeftShift}, 0x0E, 0x01, 0x08, 0x09},
  };
  for (const Case& c : cases) {
    for (PcKey k : c.held)
      pc.keyboard().Press(k);
    RunFor(20);
    EXPECT_EQ(Bda(bda::kShiftFlags1), c.flags1);
    EXPECT_EQ(Bda(bda::kShiftFlags2), c.flags2);
    EXPECT_EQ(Bda(bda::kKeyboardFlags3) & 0x0C, c.flags3);
    EXPECT_EQ(Service(0x02).al(), c.flags1);
    const Regs r = Service(0x12);
    EXPECT_EQ(r.al(), c.flags1);
    EXPECT_EQ(r.ah(), c.service12High);
    pc.keyboard().ReleaseAll();
    RunFor(20);
    EXPECT_EQ(Bda(bda::kShiftFlags1), 0);
    EXPECT_EQ(Bda(bda::kShiftFlags2), 0);
  }
  EXPECT_EQ(Bda(bda::kKeyboardFlags3), 0x10) << "an enhanced keyboard, no prefix pending";
}

TEST_F(BiosKeyboardTest, OneCtrlStaysDownWhenTheOtherComesUp) {
  pc.keyboard().Press(K::kLeftCtrl);
  pc.keyboard().Press(K::kRightCtrl);
  RunFor(20);
  pc.keyboard().Release(K::kLeftCtrl);
  RunFor(20);
  EXPECT_EQ(Bda(bda::kShiftFlags1), shift::kCtrl);
  Tap(K::kC);
  EXPECT_EQ(Service(0x00).ax, 0x2E03);
}

TEST_F(BiosKeyboardTest, LockKeysToggleOnceWhileHeld) {
  struct Case {
    PcKey key;
    uint8_t bit;
    uint8_t led;
  };
  const Case cases[] = {
      {K::kCapsLock, shift::kCapsLock, 0x04},
      {K::kNumLock, shift::kNumLock, 0x02},
      {K::kScrollLock, shift::kScrollLock, 0x01},
  };
  for (const Case& c : cases) {
    pc.keyboard().Press(c.key);
    RunFor(2000);  // many typematic repeats
    EXPECT_EQ(Bda(bda::kShiftFlags1), c.bit);
    EXPECT_EQ(Bda(bda::kShiftFlags2), c.bit) << "held";
    EXPECT_EQ(Bda(bda::kKeyboardFlags4), c.led);
    EXPECT_EQ(pc.keyboard().leds(), c.led) << "the BIOS sets the keyboard's lights";
    pc.keyboard().Release(c.key);
    RunFor(20);
    EXPECT_EQ(Bda(bda::kShiftFlags2), 0);
    Tap(c.key);
    EXPECT_EQ(Bda(bda::kShiftFlags1), 0);
    EXPECT_EQ(pc.keyboard().leds(), 0);
  }
  EXPECT_EQ(Peek(0x11), std::nullopt) << "lock keys are no keystrokes";
}

TEST_F(BiosKeyboardTest, InsertTogglesAndDoesNotRepeat) {
  pc.keyboard().Press(K::kIns);
  RunFor(2000);
  pc.keyboard().Release(K::kIns);
  RunFor(20);
  EXPECT_EQ(Bda(bda::kShiftFlags1), shift::kInsert);
  EXPECT_EQ(DrainEnhanced(), std::vector<uint16_t>{0x52E0});

  Tap(K::kKp0);  // Insert again, from the keypad
  EXPECT_EQ(Bda(bda::kShiftFlags1), 0);
  pc.Write8(bda::kShiftFlags1, shift::kNumLock);
  Tap(K::kKp0);  // a digit now
  EXPECT_EQ(Bda(bda::kShiftFlags1), shift::kNumLock);
  EXPECT_EQ(DrainEnhanced(), (std::vector<uint16_t>{0x5200, 0x5230}));
}

TEST_F(BiosKeyboardTest, OrdinaryKeysRepeatIntoTheBuffer) {
  pc.keyboard().Press(K::kDown);
  RunFor(1000);
  pc.keyboard().Release(K::kDown);
  RunFor(20);
  // The press and the repeats at 500 ms and every 91.7 ms after.
  EXPECT_EQ(DrainEnhanced(), std::vector<uint16_t>(7, 0x50E0));
}

TEST_F(BiosKeyboardTest, AltWithKeypadDigitsTypesACharacterCode) {
  pc.keyboard().Press(K::kLeftAlt);
  RunFor(10);
  Tap(K::kKp6);
  Tap(K::kKp5);
  EXPECT_EQ(Peek(0x11), std::nullopt) << "nothing before Alt comes up";
  pc.keyboard().Release(K::kLeftAlt);
  RunFor(10);
  Chord({K::kLeftAlt}, K::kKp2);
  Tap(K::kKp2);  // without Alt: an ordinary keypad key
  pc.keyboard().Press(K::kRightAlt);
  RunFor(10);
  for (PcKey k : {K::kKp2, K::kKp2, K::kKp4})
    Tap(k);
  pc.keyboard().Release(K::kRightAlt);
  RunFor(10);
  EXPECT_EQ(Bda(bda::kAltKeypad), 0);
  // Through the old service too: a character E0h without a scan code is not a grey key.
  for (const uint16_t want : std::vector<uint16_t>{0x0041, 0x0002, 0x5000, 0x00E0})
    EXPECT_EQ(Service(0x00).ax, want);
  EXPECT_EQ(Peek(0x11), std::nullopt);
}

TEST_F(BiosKeyboardTest, BufferHoldsFifteenKeysAndWraps) {
  const PcKey letters[] = {K::kA, K::kB, K::kC, K::kD, K::kE, K::kF, K::kG, K::kH,
                           K::kI, K::kJ, K::kK, K::kL, K::kM, K::kN, K::kO, K::kP};
  for (PcKey k : letters)
    Tap(k);
  std::vector<uint16_t> expected;
  for (size_t i = 0; i < 15; ++i) {
    expected.push_back(static_cast<uint16_t>((MakeCode(letters[i]) << 8) | ('a' + i)));
  }
  EXPECT_EQ(DrainEnhanced(), expected) << "the 16th key is dropped";

  // Round and round: the head and tail wrap at the end of the 16 words and keep the order.
  char next = 'a';
  for (int round = 0; round < 5; ++round) {
    std::vector<uint16_t> typed;
    for (int i = 0; i < 7; ++i, ++next) {
      if (next > 'i')
        next = 'a';
      const PcKey key = letters[next - 'a'];
      Tap(key);
      typed.push_back(static_cast<uint16_t>((MakeCode(key) << 8) | next));
    }
    for (uint16_t want : typed)
      EXPECT_EQ(Service(0x00).ax, want);
    for (uint32_t pointer : {bda::kKeyBufferHead, bda::kKeyBufferTail}) {
      EXPECT_GE(pc.Read16(pointer), 0x1E);
      EXPECT_LT(pc.Read16(pointer), 0x3E);
    }
  }
}

TEST_F(BiosKeyboardTest, StoreServiceReportsAFullBuffer) {
  int stored = 0;
  for (int i = 0; i < 20; ++i) {
    Regs r;
    r.ax = 0x0500;
    r.cx = static_cast<uint16_t>(0x3000 + i);
    pc.Int(0x16, r);
    if (r.al() == 0)
      ++stored;
  }
  EXPECT_EQ(stored, 15);
  EXPECT_EQ(Service(0x00).ax, 0x3000);
}

TEST_F(BiosKeyboardTest, OldServicesSkipKeysThatTheyCannotReturn) {
  Tap(K::kF11);
  Tap(K::kA);
  EXPECT_EQ(Peek(0x11), 0x8500);
  EXPECT_EQ(Peek(0x01), 0x1E61) << "F11 is thrown away";
  EXPECT_EQ(Service(0x10).ax, 0x1E61);

  Tap(K::kF12);
  Tap(K::kB);
  EXPECT_EQ(Service(0x00).ax, 0x3062);
  EXPECT_EQ(Peek(0x11), std::nullopt);
}

TEST_F(BiosKeyboardTest, EveryKeyboardInterruptEndsWithEndOfInterrupt) {
  pc.keyboard().Press(K::kDown);
  RunFor(700);
  EXPECT_EQ(pc.pic().inService() & 0x02, 0);
  EXPECT_EQ(pc.In8(0x64) & 0x01, 0) << "the byte was taken";
}

// Service 00h waits by halting: the clock jumps to the next event instead of being driven by a
// loop, and the call returns once the key has come through the keyboard interrupt.
TEST_F(BiosKeyboardTest, ReadWaitsForAKeyPressedLater) {
  const uint64_t pressAt = pc.Now() + TicksFromMilliseconds(300);
  At(300, [this] { pc.keyboard().Press(K::kQ); });

  pc.Cli();
  const Regs r = Service(0x00);
  EXPECT_EQ(r.ax, 0x1071);
  EXPECT_GE(pc.Now(), pressAt + Keyboard::kByteTicks);
  EXPECT_LT(pc.Now(), pressAt + TicksFromMilliseconds(5));
  EXPECT_FALSE(pc.InterruptFlag()) << "the caller's interrupt flag comes back";
  pc.keyboard().Release(K::kQ);
  pc.Sti();
  RunFor(10);
}

// A host on the wall clock counts the waits that lie ahead of the machine's clock: those are the
// ones it sleeps through. A key press arrives during one of them, as a window host delivers it.
class SleepingHost : public Host {
 public:
  ClockMode Clock() const override { return ClockMode::kWallClock; }
  void WaitUntil(Machine& machine, uint64_t tick) override {
    if (tick > machine.Now())
      ++waitsAhead;
    if (!pressed && tick >= pressAt) {
      pressed = true;
      machine.keyboard().Press(PcKey::kEnter);
    }
  }
  uint64_t pressAt = 0;
  bool pressed = false;
  int waitsAhead = 0;
};

TEST(BiosKeyboardWait, HaltsWithTheHostAsleepUntilAKeyArrives) {
  SleepingHost host;
  MachineConfig config;
  config.useMountTable = false;
  Machine pc{config, host};
  host.pressAt = pc.Now() + TicksFromMilliseconds(1000);
  Regs r;
  r.ax = 0x0000;
  pc.Int(0x16, r);
  EXPECT_EQ(r.ax, 0x1C0D);
  EXPECT_TRUE(host.pressed);
  // A sleep towards every retrace (70 a second) of the second it waited.
  EXPECT_GE(host.waitsAhead, 69);
}

TEST(BiosKeyboardTranslate, CombinationsWithoutKeystroke) {
  EXPECT_EQ(TranslateKey(0x2A, false, 0), std::nullopt) << "Left Shift itself";
  EXPECT_EQ(TranslateKey(0x3A, false, 0), std::nullopt) << "Caps Lock itself";
  EXPECT_EQ(TranslateKey(0x50, false, shift::kAlt), std::nullopt) << "Alt with a keypad digit";
  EXPECT_EQ(TranslateKey(0x1E, true, 0), std::nullopt) << "no grey A";
  EXPECT_EQ(TranslateKey(0x7F, false, 0), std::nullopt);
}

TEST(BiosKeyboardTranslate, ConversionForTheServices) {
  struct Case {
    uint16_t stored;
    std::optional<uint16_t> standard;
    uint16_t enhanced;
  };
  const Case cases[] = {
      {0x1E61, 0x1E61, 0x1E61}, {0x50E0, 0x5000, 0x50E0},       {0xE00D, 0x1C0D, 0xE00D},
      {0xE02F, 0x352F, 0xE02F}, {0x0EF0, std::nullopt, 0x0E00}, {0x8500, std::nullopt, 0x8500},
      {0x8400, 0x8400, 0x8400}, {0x00E0, 0x00E0, 0x00E0},       {0x00F0, 0x00F0, 0x00F0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StandardKey(c.stored), c.standard) << std::hex << c.stored;
    EXPECT_EQ(EnhancedKey(c.stored), c.enhanced) << std::hex << c.stored;
  }
}

}  // namespace
}  // namespace zentil::machine
