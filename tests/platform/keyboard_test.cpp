#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "machine/bios/bda.h"
#include "machine/keyboard_script.h"
#include "platform/pc.h"
#include "platform/vectors.h"

namespace zentil {
namespace {

using machine::FarPtr;
using machine::PcKey;
using machine::Regs;

// The three kind flags together.
struct Kind {
  uint8_t none, character, extended;
  friend bool operator==(const Kind&, const Kind&) = default;
};
Kind Kinds() {
  return {noKey, charKey, extendedKey};
}

class KeyboardUnit : public machine::testing::KeyboardMachine {
 protected:
  KeyboardUnit() {
    AttachMachine(&pc);
    biosVector = pc.ReadVector(0x09);
  }

  FarPtr biosVector;
};

// The program's arrangement: the keyboard service's hook first, the arrow-key hook on top of it.
class HookedKeyboard : public KeyboardUnit {
 protected:
  HookedKeyboard() {
    InstallKeyboardHook();
    InstallArrowHook();
  }
};

constexpr Kind kNone{1, 0, 0};
constexpr Kind kChar{0, 1, 0};
constexpr Kind kExtended{0, 0, 1};

TEST_F(KeyboardUnit, NoKeyWaiting) {
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(Kinds(), kNone);
  EXPECT_EQ(PeekKeyCode(), 0);
  EXPECT_EQ(Kinds(), kNone);
}

TEST_F(HookedKeyboard, KeyCodesAndTheirKinds) {
  struct Case {
    const char* name;
    std::vector<PcKey> held;
    PcKey key;
    uint8_t code;
    Kind kind;
  };
  const Case cases[] = {
      {"F1", {}, PcKey::kF1, 0x3B, kExtended},
      {";", {}, PcKey::kSemicolon, 0x3B, kChar},
      {"Up", {}, PcKey::kUp, 0x48, kExtended},
      {"H", {PcKey::kLeftShift}, PcKey::kH, 0x48, kChar},
      {"Del", {}, PcKey::kDel, 0x53, kExtended},
      {"Enter", {}, PcKey::kEnter, 0x0D, kChar},
      {"keypad Enter", {}, PcKey::kKpEnter, 0x0D, kChar},
      {"Esc", {}, PcKey::kEsc, 0x1B, kChar},
      {"keypad 2", {}, PcKey::kKp2, 0x50, kExtended},
      {"Alt X", {PcKey::kLeftAlt}, PcKey::kX, 0x2D, kExtended},
      {"Ctrl 2", {PcKey::kLeftCtrl}, PcKey::k2, 0x03, kExtended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chord(c.held, c.key);
    EXPECT_EQ(PeekKeyCode(), c.code);
    EXPECT_EQ(Kinds(), c.kind);
    EXPECT_EQ(ReadKeyCode(), c.code);
    EXPECT_EQ(Kinds(), c.kind);
    EXPECT_EQ(ReadKeyCode(), 0) << "the key was taken";
  }
}

TEST_F(HookedKeyboard, HoldingAnArrowKeySetsItsFlagUntilReleased) {
  struct Case {
    const char* name;
    PcKey key;
    bool numLock;
    uint8_t* held;
    uint8_t code;  // what the repeats give ReadKeyCode
  };
  const Case cases[] = {
      {"Up", PcKey::kUp, false, &upHeld, 0x48},
      {"Down", PcKey::kDown, false, &downHeld, 0x50},
      {"Left", PcKey::kLeft, false, &leftHeld, 0x4B},
      {"Right", PcKey::kRight, false, &rightHeld, 0x4D},
      {"Down, Num Lock", PcKey::kDown, true, &downHeld, 0x50},
      {"keypad 8", PcKey::kKp8, false, &upHeld, 0x48},
      {"keypad 2", PcKey::kKp2, false, &downHeld, 0x50},
      {"keypad 4", PcKey::kKp4, false, &leftHeld, 0x4B},
      {"keypad 6", PcKey::kKp6, false, &rightHeld, 0x4D},
      {"keypad 2, Num Lock", PcKey::kKp2, true, &downHeld, '2'},
  };
  uint8_t* const all[] = {&upHeld, &downHeld, &leftHeld, &rightHeld};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (((pc.Read8(machine::bda::kShiftFlags1) & 0x20) != 0) != c.numLock)
      Tap(PcKey::kNumLock);

    pc.keyboard().Press(c.key);
    int keys = 0;
    for (int step = 0; step < 20; ++step) {
      RunFor(100);
      EXPECT_EQ(*c.held, 1) << "at " << (step + 1) * 100 << " ms";
      for (uint8_t* other : all) {
        if (other != c.held) {
          EXPECT_EQ(*other, 0);
        }
      }
      for (uint8_t code; (code = ReadKeyCode()) != 0; ++keys) {
        EXPECT_EQ(code, c.code);
      }
    }
    EXPECT_GE(keys, 15) << "typematic repeats arrived while the flag stayed set";
    pc.keyboard().Release(c.key);
    RunFor(20);
    EXPECT_EQ(*c.held, 0);
    EXPECT_EQ(ReadKeyCode(), 0);
  }
}

TEST_F(HookedKeyboard, OtherKeysLeaveTheArrowFlagsAlone) {
  // PgDn and Home share the prefix with the grey arrows; H and keypad 5 are neighbours in code.
  for (PcKey key : {PcKey::kPgDn, PcKey::kHome, PcKey::kH, PcKey::kKp5, PcKey::kLeftShift}) {
    pc.keyboard().Press(key);
    RunFor(700);
    EXPECT_EQ(upHeld + downHeld + leftHeld + rightHeld, 0);
    pc.keyboard().Release(key);
    RunFor(20);
  }
}

TEST_F(KeyboardUnit, HooksChainAndRemovalRestoresTheVector) {
  InstallKeyboardHook();
  const FarPtr keyboardHook = pc.ReadVector(0x09);
  EXPECT_NE(keyboardHook, biosVector);
  EXPECT_EQ(savedKeyboardVector, biosVector);
  EXPECT_EQ(keyboardHookInstalled, 1);

  InstallArrowHook();
  EXPECT_EQ(savedArrowVector, keyboardHook);
  EXPECT_NE(pc.ReadVector(0x09), keyboardHook);

  // Both run on a key: the arrow hook sees it, the service hook marks it, the BIOS buffers it.
  pc.keyboard().Press(PcKey::kLeft);
  RunFor(20);
  EXPECT_EQ(leftHeld, 1);
  EXPECT_EQ(extendedKeyDown[0x4B], 1);

  RemoveArrowHook();
  EXPECT_EQ(pc.ReadVector(0x09), keyboardHook);
  RemoveKeyboardHook();
  EXPECT_EQ(pc.ReadVector(0x09), biosVector);
  EXPECT_EQ(savedKeyboardVector, FarPtr{});
  EXPECT_EQ(Kinds(), (Kind{0, 0, 0}));

  // The BIOS alone takes keys again; neither hook sees them.
  pc.keyboard().Release(PcKey::kLeft);
  RunFor(20);
  Tap(PcKey::kF1);
  EXPECT_EQ(leftHeld, 1) << "the release went past the removed arrow hook";
  EXPECT_EQ(extendedKeyDown[0x3B], 0);
  EXPECT_EQ(ReadKeyCode(), 0x4B);
  EXPECT_EQ(ReadKeyCode(), 0x3B);
}

TEST_F(KeyboardUnit, InstallingAndRemovingTwice) {
  InstallKeyboardHook();
  const FarPtr hook = pc.ReadVector(0x09);
  InstallKeyboardHook();
  EXPECT_EQ(Kinds(), kNone);
  EXPECT_EQ(pc.ReadVector(0x09), hook);
  EXPECT_EQ(savedKeyboardVector, biosVector) << "not overwritten by the hook's own address";

  RemoveKeyboardHook();
  EXPECT_EQ(keyboardHookInstalled, 0);
  RemoveKeyboardHook();
  EXPECT_EQ(Kinds(), kNone);
  EXPECT_EQ(pc.ReadVector(0x09), biosVector) << "the second removal writes nothing";

  // After a removal the hook can be put in place again.
  InstallKeyboardHook();
  EXPECT_EQ(pc.ReadVector(0x09), hook);
  EXPECT_EQ(savedKeyboardVector, biosVector);
  RemoveKeyboardHook();
  EXPECT_EQ(pc.ReadVector(0x09), biosVector);
}

TEST_F(KeyboardUnit, InstallingTheServiceHookDiscardsTypedAheadKeys) {
  for (PcKey k : {PcKey::kA, PcKey::kF5, PcKey::kEnter})
    Tap(k);
  InstallKeyboardHook();
  EXPECT_EQ(ReadKeyCode(), 0);
  RemoveKeyboardHook();
}

TEST_F(HookedKeyboard, FlushKeysEmptiesTheBufferAndClearsTheKinds) {
  for (PcKey k : {PcKey::kA, PcKey::kF5, PcKey::kDown, PcKey::kEnter, PcKey::kF11})
    Tap(k);
  FlushKeys();
  EXPECT_EQ(Kinds(), (Kind{0, 0, 0}));
  EXPECT_EQ(pc.Read16(machine::bda::kKeyBufferHead), pc.Read16(machine::bda::kKeyBufferTail));
}

// After every keyboard interrupt, press, release or repeat, the two tables mark exactly the key
// at the head of the BIOS buffer, or nothing when it is empty.
TEST_F(HookedKeyboard, TablesMarkTheOldestUnreadKeyAfterEveryInterrupt) {
  int interrupts = 0;
  int marked = 0;
  const FarPtr hooks = pc.ReadVector(0x09);
  pc.WriteVector(0x09, pc.RegisterHandler(0x2000, [&](Regs& regs) {
    pc.CallAsInterrupt(hooks, regs);
    ++interrupts;
    const int ones = std::accumulate(charKeyDown.begin(), charKeyDown.end(), 0) +
                     std::accumulate(extendedKeyDown.begin(), extendedKeyDown.end(), 0);
    Regs peek;
    peek.ax = 0x0100;
    pc.Int(0x16, peek);
    if (peek.zero) {
      EXPECT_EQ(ones, 0);
      return;
    }
    ++marked;
    EXPECT_EQ(ones, 1);
    if (peek.al() != 0) {
      EXPECT_EQ(charKeyDown[peek.al()], 1) << std::hex << peek.ax;
    } else {
      EXPECT_EQ(extendedKeyDown[peek.ah()], 1) << std::hex << peek.ax;
    }
  }));

  Tap(PcKey::kA);
  Tap(PcKey::kF1);
  EXPECT_EQ(charKeyDown['a'], 1);
  EXPECT_EQ(ReadKeyCode(), 'a');
  // The tables change only at the next interrupt: then F1 is the oldest.
  Chord({PcKey::kLeftShift}, PcKey::kSemicolon);
  EXPECT_EQ(extendedKeyDown[0x3B], 1);
  EXPECT_EQ(charKeyDown[':'], 0);
  FlushKeys();
  pc.keyboard().Press(PcKey::kDown);
  RunFor(1200);  // the press and its repeats
  pc.keyboard().Release(PcKey::kDown);
  RunFor(20);
  for (int i = 0; i < 20; ++i)
    Tap(PcKey::kKpEnter);  // into a full buffer
  FlushKeys();
  Tap(PcKey::kLeftCtrl);  // no keystroke, buffer empty

  EXPECT_GT(interrupts, 100);
  EXPECT_GT(marked, 50);
  EXPECT_EQ(std::accumulate(charKeyDown.begin(), charKeyDown.end(), 0), 0);
  EXPECT_EQ(std::accumulate(extendedKeyDown.begin(), extendedKeyDown.end(), 0), 0);
  pc.WriteVector(0x09, hooks);
}

// The service hook restores the registers, even when the handler it chains to changes them.
TEST_F(KeyboardUnit, ServiceHookLeavesTheRegistersAsTheyWere) {
  pc.WriteVector(0x09, pc.RegisterHandler(0x2000, [this](Regs& regs) {
    pc.CallAsInterrupt(biosVector, regs);
    regs.ax = 0xDEAD;
    regs.bx = 0xBEEF;
    regs.dsPtr = nullptr;
  }));
  InstallKeyboardHook();
  const FarPtr hook = pc.ReadVector(0x09);
  Regs seen;
  pc.WriteVector(0x09, pc.RegisterHandler(0x2000, [&](Regs& regs) {
    regs.ax = 0x1234;
    regs.bx = 0x5678;
    regs.dsPtr = &seen;
    pc.CallAsInterrupt(hook, regs);
    seen = regs;
  }));
  Tap(PcKey::kQ);
  EXPECT_EQ(seen.ax, 0x1234);
  EXPECT_EQ(seen.bx, 0x5678);
  EXPECT_EQ(seen.dsPtr, &seen);
  EXPECT_EQ(charKeyDown['q'], 1);
  EXPECT_EQ(ReadKeyCode(), 'q');
}

TEST_F(KeyboardUnit, VectorsKeepTheInterruptFlag) {
  const FarPtr handler = pc.RegisterHandler(0x2000, [](Regs&) {});
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    if (on) {
      pc.Sti();
    } else {
      pc.Cli();
    }
    SetInterruptVector(0x60, handler);
    EXPECT_EQ(pc.InterruptFlag(), on);
    FarPtr read{0x1111, 0x2222};
    GetInterruptVector(0x60, read);
    EXPECT_EQ(pc.InterruptFlag(), on);
    EXPECT_EQ(read, handler);
    EXPECT_EQ(pc.Read16(0x60 * 4), handler.offset);
    EXPECT_EQ(pc.Read16(0x60 * 4 + 2), handler.segment);
  }
  pc.Sti();
}

}  // namespace
}  // namespace zentil
