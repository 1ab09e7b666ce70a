#include "platform/keyboard.h"

#include "platform/pc.h"
#include "platform/vectors.h"

namespace zentil {

uint8_t upHeld = 0;
uint8_t downHeld = 0;
uint8_t leftHeld = 0;
uint8_t rightHeld = 0;
machine::FarPtr savedArrowVector;
machine::FarPtr savedKeyboardVector;
uint8_t keyboardHookInstalled = 0;
uint8_t noKey = 0;
uint8_t charKey = 0;
uint8_t extendedKey = 0;
std::array<uint8_t, 256> charKeyDown{};
std::array<uint8_t, 256> extendedKeyDown{};

namespace {

constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint8_t kRelease = 0x80;

void SetKind(uint8_t none, uint8_t character, uint8_t extended) {
  noKey = none;
  charKey = character;
  extendedKey = extended;
}

// The key code of a service 00h/01h result, with the kind flags set to match.
uint8_t KeyCodeOf(const machine::Regs& r) {
  if (r.al() != 0) {
    SetKind(0, 1, 0);
    return r.al();
  }
  SetKind(0, 0, 1);
  return r.ah();
}

}  // namespace

// --- The arrow-key hook -------------------------------------------------------------------------

void InstallArrowHook() {
  upHeld = 0;
  downHeld = 0;
  leftHeld = 0;
  rightHeld = 0;
  GetInterruptVector(kKeyboardVector, savedArrowVector);
  SetInterruptVector(kKeyboardVector, ProgramHandlerAddress(ArrowKeyHandler));
}

void RemoveArrowHook() {
  SetInterruptVector(kKeyboardVector, savedArrowVector);
}

void ArrowKeyHandler(machine::Regs& regs) {
  // The keypad's 8, 2, 4 and 6 send the same codes as the grey arrows (which come after an E0h
  // prefix byte of their own), so both move the scrollers.
  uint8_t* held = nullptr;
  switch (Pc().In8(kKeyboardData) & ~kRelease) {
    case 0x48:
      held = &upHeld;
      break;
    case 0x50:
      held = &downHeld;
      break;
    case 0x4B:
      held = &leftHeld;
      break;
    case 0x4D:
      held = &rightHeld;
      break;
    default:
      break;
  }
  if (held != nullptr)
    *held = (Pc().In8(kKeyboardData) & kRelease) ? 0 : 1;
  Pc().CallAsInterrupt(savedArrowVector, regs);
}

// --- The keyboard service's hook ----------------------------------------------------------------

void InstallKeyboardHook() {
  if (keyboardHookInstalled) {
    noKey = 1;
    return;
  }
  GetInterruptVector(kKeyboardVector, savedKeyboardVector);
  SetInterruptVector(kKeyboardVector, ProgramHandlerAddress(KeyboardServiceHandler));
  FlushKeys();
  keyboardHookInstalled = 1;
  SetKind(0, 0, 0);
}

void RemoveKeyboardHook() {
  if (!keyboardHookInstalled) {
    noKey = 1;
    return;
  }
  SetInterruptVector(kKeyboardVector, savedKeyboardVector);
  savedKeyboardVector = {};
  SetKind(0, 0, 0);
  // Cleared as well, so that a second removal cannot write the emptied saved vector into the
  // table and a later installation is not refused.
  keyboardHookInstalled = 0;
}

void KeyboardServiceHandler(machine::Regs& regs) {
  const machine::Regs saved = regs;
  charKeyDown.fill(0);
  extendedKeyDown.fill(0);
  // The BIOS takes the key into its buffer first.
  Pc().CallAsInterrupt(savedKeyboardVector, regs);
  const uint8_t code = PeekKeyCode();
  if (charKey) {
    charKeyDown[code] = 1;
  } else if (extendedKey) {
    extendedKeyDown[code] = 1;
  }
  regs = saved;
}

// --- Reading keys -------------------------------------------------------------------------------

uint8_t ReadKeyCode() {
  machine::Regs r;
  r.ax = 0x0100;
  Pc().Int(0x16, r);
  if (r.zero) {
    SetKind(1, 0, 0);
    return 0;
  }
  r.ax = 0x0000;
  Pc().Int(0x16, r);
  return KeyCodeOf(r);
}

uint8_t PeekKeyCode() {
  machine::Regs r;
  r.ax = 0x0100;
  Pc().Int(0x16, r);
  if (r.zero) {
    SetKind(1, 0, 0);
    return 0;
  }
  return KeyCodeOf(r);
}

void FlushKeys() {
  do {
    ReadKeyCode();
  } while (noKey != 1);
  SetKind(0, 0, 0);
}

uint8_t LastScanCode() {
  return Pc().In8(kKeyboardData);
}

void ResetKeyboardUnit() {
  upHeld = 0;
  downHeld = 0;
  leftHeld = 0;
  rightHeld = 0;
  savedArrowVector = {};
  savedKeyboardVector = {};
  keyboardHookInstalled = 0;
  SetKind(0, 0, 0);
  charKeyDown.fill(0);
  extendedKeyDown.fill(0);
}

}  // namespace zentil
