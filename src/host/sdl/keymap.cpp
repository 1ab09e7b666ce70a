#include "host/sdl/keymap.h"

#include <array>
#include <utility>

namespace zentil::host {

using machine::PcKey;

namespace {

constexpr std::array<std::pair<SDL_Scancode, PcKey>, 74> kKeys = {{
    // SDL numbers 1 to 9 and then 0, as the keys sit, and so do the PC make codes 02h to 0Bh.
    {SDL_SCANCODE_1, PcKey::k1},
    {SDL_SCANCODE_2, PcKey::k2},
    {SDL_SCANCODE_3, PcKey::k3},
    {SDL_SCANCODE_4, PcKey::k4},
    {SDL_SCANCODE_5, PcKey::k5},
    {SDL_SCANCODE_6, PcKey::k6},
    {SDL_SCANCODE_7, PcKey::k7},
    {SDL_SCANCODE_8, PcKey::k8},
    {SDL_SCANCODE_9, PcKey::k9},
    {SDL_SCANCODE_0, PcKey::k0},
    {SDL_SCANCODE_RETURN, PcKey::kEnter},
    {SDL_SCANCODE_ESCAPE, PcKey::kEsc},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace},
    {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_SPACE, PcKey::kSpace},
    {SDL_SCANCODE_MINUS, PcKey::kMinus},
    {SDL_SCANCODE_EQUALS, PcKey::kEquals},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::kLeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::kRightBracket},
    {SDL_SCANCODE_BACKSLASH, PcKey::kBackslash},
    // The ISO keyboards' key left of Enter sits where the US one has backslash and sends the
    // same code.
    {SDL_SCANCODE_NONUSHASH, PcKey::kBackslash},
    {SDL_SCANCODE_SEMICOLON, PcKey::kSemicolon},
    {SDL_SCANCODE_APOSTROPHE, PcKey::kApostrophe},
    {SDL_SCANCODE_GRAVE, PcKey::kBackquote},
    {SDL_SCANCODE_COMMA, PcKey::kComma},
    {SDL_SCANCODE_PERIOD, PcKey::kPeriod},
    {SDL_SCANCODE_SLASH, PcKey::kSlash},
    {SDL_SCANCODE_CAPSLOCK, PcKey::kCapsLock},
    {SDL_SCANCODE_F1, PcKey::kF1},
    {SDL_SCANCODE_F2, PcKey::kF2},
    {SDL_SCANCODE_F3, PcKey::kF3},
    {SDL_SCANCODE_F4, PcKey::kF4},
    {SDL_SCANCODE_F5, PcKey::kF5},
    {SDL_SCANCODE_F6, PcKey::kF6},
    {SDL_SCANCODE_F7, PcKey::kF7},
    {SDL_SCANCODE_F8, PcKey::kF8},
    {SDL_SCANCODE_F9, PcKey::kF9},
    {SDL_SCANCODE_F10, PcKey::kF10},
    {SDL_SCANCODE_F11, PcKey::kF11},
    {SDL_SCANCODE_F12, PcKey::kF12},
    {SDL_SCANCODE_SCROLLLOCK, PcKey::kScrollLock},
    {SDL_SCANCODE_INSERT, PcKey::kIns},
    {SDL_SCANCODE_HOME, PcKey::kHome},
    {SDL_SCANCODE_PAGEUP, PcKey::kPgUp},
    {SDL_SCANCODE_DELETE, PcKey::kDel},
    {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_PAGEDOWN, PcKey::kPgDn},
    {SDL_SCANCODE_RIGHT, PcKey::kRight},
    {SDL_SCANCODE_LEFT, PcKey::kLeft},
    {SDL_SCANCODE_DOWN, PcKey::kDown},
    {SDL_SCANCODE_UP, PcKey::kUp},
    {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::kNumLock},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::kKpDivide},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::kKpMultiply},
    {SDL_SCANCODE_KP_MINUS, PcKey::kKpMinus},
    {SDL_SCANCODE_KP_PLUS, PcKey::kKpPlus},
    {SDL_SCANCODE_KP_ENTER, PcKey::kKpEnter},
    {SDL_SCANCODE_KP_1, PcKey::kKp1},
    {SDL_SCANCODE_KP_2, PcKey::kKp2},
    {SDL_SCANCODE_KP_3, PcKey::kKp3},
    {SDL_SCANCODE_KP_4, PcKey::kKp4},
    {SDL_SCANCODE_KP_5, PcKey::kKp5},
    {SDL_SCANCODE_KP_6, PcKey::kKp6},
    {SDL_SCANCODE_KP_7, PcKey::kKp7},
    {SDL_SCANCODE_KP_8, PcKey::kKp8},
    {SDL_SCANCODE_KP_9, PcKey::kKp9},
    {SDL_SCANCODE_KP_0, PcKey::kKp0},
    {SDL_SCANCODE_KP_PERIOD, PcKey::kKpPeriod},
    {SDL_SCANCODE_LCTRL, PcKey::kLeftCtrl},
    {SDL_SCANCODE_LSHIFT, PcKey::kLeftShift},
    {SDL_SCANCODE_LALT, PcKey::kLeftAlt},
    {SDL_SCANCODE_RCTRL, PcKey::kRightCtrl},
    {SDL_SCANCODE_RSHIFT, PcKey::kRightShift},
    {SDL_SCANCODE_RALT, PcKey::kRightAlt},
}};

}  // namespace

PcKey PcKeyForScancode(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    constexpr std::array<PcKey, 26> kLetters = {
        PcKey::kA, PcKey::kB, PcKey::kC, PcKey::kD, PcKey::kE, PcKey::kF, PcKey::kG,
        PcKey::kH, PcKey::kI, PcKey::kJ, PcKey::kK, PcKey::kL, PcKey::kM, PcKey::kN,
        PcKey::kO, PcKey::kP, PcKey::kQ, PcKey::kR, PcKey::kS, PcKey::kT, PcKey::kU,
        PcKey::kV, PcKey::kW, PcKey::kX, PcKey::kY, PcKey::kZ};
    return kLetters[static_cast<size_t>(scancode - SDL_SCANCODE_A)];
  }
  for (const auto& [sdl, pc] : kKeys) {
    if (sdl == scancode)
      return pc;
  }
  return PcKey::kNone;
}

}  // namespace zentil::host
