#include "host/sdl/keymap.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>

namespace zentil::host {
namespace {

using machine::PcKey;

TEST(WindowKeys, HostKeysBecomeTheKeysAtTheSamePlaceOnAPc) {
  struct Case {
    SDL_Scancode host;
    PcKey pc;
    uint8_t makeCode;
    bool extended;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, PcKey::kEsc, 0x01, false},
      {SDL_SCANCODE_1, PcKey::k1, 0x02, false},
      {SDL_SCANCODE_9, PcKey::k9, 0x0A, false},
      {SDL_SCANCODE_0, PcKey::k0, 0x0B, false},
      {SDL_SCANCODE_A, PcKey::kA, 0x1E, false},
      {SDL_SCANCODE_Q, PcKey::kQ, 0x10, false},
      {SDL_SCANCODE_Z, PcKey::kZ, 0x2C, false},
      {SDL_SCANCODE_M, PcKey::kM, 0x32, false},
      {SDL_SCANCODE_RETURN, PcKey::kEnter, 0x1C, false},
      {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace, 0x0E, false},
      {SDL_SCANCODE_TAB, PcKey::kTab, 0x0F, false},
      {SDL_SCANCODE_SPACE, PcKey::kSpace, 0x39, false},
      {SDL_SCANCODE_GRAVE, PcKey::kBackquote, 0x29, false},
      {SDL_SCANCODE_BACKSLASH, PcKey::kBackslash, 0x2B, false},
      {SDL_SCANCODE_NONUSHASH, PcKey::kBackslash, 0x2B, false},
      {SDL_SCANCODE_SLASH, PcKey::kSlash, 0x35, false},
      {SDL_SCANCODE_LSHIFT, PcKey::kLeftShift, 0x2A, false},
      {SDL_SCANCODE_RSHIFT, PcKey::kRightShift, 0x36, false},
      {SDL_SCANCODE_LCTRL, PcKey::kLeftCtrl, 0x1D, false},
      {SDL_SCANCODE_RCTRL, PcKey::kRightCtrl, 0x1D, true},
      {SDL_SCANCODE_LALT, PcKey::kLeftAlt, 0x38, false},
      {SDL_SCANCODE_RALT, PcKey::kRightAlt, 0x38, true},
      {SDL_SCANCODE_CAPSLOCK, PcKey::kCapsLock, 0x3A, false},
      {SDL_SCANCODE_F1, PcKey::kF1, 0x3B, false},
      {SDL_SCANCODE_F10, PcKey::kF10, 0x44, false},
      {SDL_SCANCODE_F11, PcKey::kF11, 0x57, false},
      {SDL_SCANCODE_F12, PcKey::kF12, 0x58, false},
      {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::kNumLock, 0x45, false},
      {SDL_SCANCODE_SCROLLLOCK, PcKey::kScrollLock, 0x46, false},
      // The keypad: plain codes, except Enter and the divide key.
      {SDL_SCANCODE_KP_7, PcKey::kKp7, 0x47, false},
      {SDL_SCANCODE_KP_0, PcKey::kKp0, 0x52, false},
      {SDL_SCANCODE_KP_PERIOD, PcKey::kKpPeriod, 0x53, false},
      {SDL_SCANCODE_KP_MULTIPLY, PcKey::kKpMultiply, 0x37, false},
      {SDL_SCANCODE_KP_MINUS, PcKey::kKpMinus, 0x4A, false},
      {SDL_SCANCODE_KP_PLUS, PcKey::kKpPlus, 0x4E, false},
      {SDL_SCANCODE_KP_ENTER, PcKey::kKpEnter, 0x1C, true},
      {SDL_SCANCODE_KP_DIVIDE, PcKey::kKpDivide, 0x35, true},
      // The grey keys: the keypad's codes with the E0h prefix.
      {SDL_SCANCODE_INSERT, PcKey::kIns, 0x52, true},
      {SDL_SCANCODE_DELETE, PcKey::kDel, 0x53, true},
      {SDL_SCANCODE_HOME, PcKey::kHome, 0x47, true},
      {SDL_SCANCODE_END, PcKey::kEnd, 0x4F, true},
      {SDL_SCANCODE_PAGEUP, PcKey::kPgUp, 0x49, true},
      {SDL_SCANCODE_PAGEDOWN, PcKey::kPgDn, 0x51, true},
      {SDL_SCANCODE_UP, PcKey::kUp, 0x48, true},
      {SDL_SCANCODE_DOWN, PcKey::kDown, 0x50, true},
      {SDL_SCANCODE_LEFT, PcKey::kLeft, 0x4B, true},
      {SDL_SCANCODE_RIGHT, PcKey::kRight, 0x4D, true},
  };
  for (const Case& c : cases) {
    const PcKey key = PcKeyForScancode(c.host);
    EXPECT_EQ(key, c.pc) << SDL_GetScancodeName(c.host);
    EXPECT_EQ(machine::MakeCode(key), c.makeCode) << SDL_GetScancodeName(c.host);
    EXPECT_EQ(machine::IsExtended(key), c.extended) << SDL_GetScancodeName(c.host);
  }
}

TEST(WindowKeys, KeysThePcDidNotHaveAreLeftOut) {
  for (const SDL_Scancode s :
       {SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI, SDL_SCANCODE_APPLICATION, SDL_SCANCODE_PRINTSCREEN,
        SDL_SCANCODE_PAUSE, SDL_SCANCODE_MUTE, SDL_SCANCODE_F13, SDL_SCANCODE_UNKNOWN}) {
    EXPECT_EQ(PcKeyForScancode(s), PcKey::kNone) << SDL_GetScancodeName(s);
  }
}

TEST(WindowKeys, NoTwoHostKeysShareAPcKeyExceptTheTwoBackslashes) {
  std::set<PcKey> seen;
  int shared = 0;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const PcKey key = PcKeyForScancode(static_cast<SDL_Scancode>(s));
    if (key == PcKey::kNone)
      continue;
    if (!seen.insert(key).second) {
      ++shared;
      EXPECT_EQ(key, PcKey::kBackslash);
    }
  }
  EXPECT_EQ(shared, 1);
}

}  // namespace
}  // namespace zentil::host
