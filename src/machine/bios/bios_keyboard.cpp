#include "machine/bios/bios_keyboard.h"

#include <array>

#include "machine/bios/bda.h"
#include "machine/machine.h"

namespace zentil::machine {

namespace {

// --- Translation with the US layout -------------------------------------------------------------

// The keystrokes one key gives, by the shift state that wins (Alt over Ctrl over Shift). 0: no
// keystroke. A character F0h marks a keystroke only an enhanced keyboard makes whose character
// is 0; a character E0h marks a grey key.
struct KeyRow {
  uint16_t normal = 0;
  uint16_t shifted = 0;
  uint16_t ctrl = 0;
  uint16_t alt = 0;
};

constexpr uint16_t kNo = 0;

constexpr KeyRow Letter(uint8_t scan, char lower) {
  const auto s = static_cast<uint16_t>(scan << 8);
  const auto c = static_cast<uint8_t>(lower);
  return {static_cast<uint16_t>(s | c), static_cast<uint16_t>(s | (c - 0x20)),
          static_cast<uint16_t>(s | (c - 0x60)), s};
}

constexpr KeyRow Function(uint8_t normal, uint8_t shifted, uint8_t ctrl, uint8_t alt) {
  return {static_cast<uint16_t>(normal << 8), static_cast<uint16_t>(shifted << 8),
          static_cast<uint16_t>(ctrl << 8), static_cast<uint16_t>(alt << 8)};
}

// Make codes 00h-58h without the E0h prefix.
constexpr std::array<KeyRow, 0x59> kMainKeys = {{
    /* 00 */ {},
    /* 01 Esc */ {0x011B, 0x011B, 0x011B, 0x01F0},
    /* 02 1 ! */ {0x0231, 0x0221, kNo, 0x7800},
    /* 03 2 @ */ {0x0332, 0x0340, 0x0300, 0x7900},
    /* 04 3 # */ {0x0433, 0x0423, kNo, 0x7A00},
    /* 05 4 $ */ {0x0534, 0x0524, kNo, 0x7B00},
    /* 06 5 % */ {0x0635, 0x0625, kNo, 0x7C00},
    /* 07 6 ^ */ {0x0736, 0x075E, 0x071E, 0x7D00},
    /* 08 7 & */ {0x0837, 0x0826, kNo, 0x7E00},
    /* 09 8 * */ {0x0938, 0x092A, kNo, 0x7F00},
    /* 0A 9 ( */ {0x0A39, 0x0A28, kNo, 0x8000},
    /* 0B 0 ) */ {0x0B30, 0x0B29, kNo, 0x8100},
    /* 0C - _ */ {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    /* 0D = + */ {0x0D3D, 0x0D2B, kNo, 0x8300},
    /* 0E Backspace */ {0x0E08, 0x0E08, 0x0E7F, 0x0EF0},
    /* 0F Tab */ {0x0F09, 0x0F00, 0x9400, 0xA500},
    /* 10 */ Letter(0x10, 'q'),
    /* 11 */ Letter(0x11, 'w'),
    /* 12 */ Letter(0x12, 'e'),
    /* 13 */ Letter(0x13, 'r'),
    /* 14 */ Letter(0x14, 't'),
    /* 15 */ Letter(0x15, 'y'),
    /* 16 */ Letter(0x16, 'u'),
    /* 17 */ Letter(0x17, 'i'),
    /* 18 */ Letter(0x18, 'o'),
    /* 19 */ Letter(0x19, 'p'),
    /* 1A [ { */ {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},
    /* 1B ] } */ {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},
    /* 1C Enter */ {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0},
    /* 1D Ctrl */ {},
    /* 1E */ Letter(0x1E, 'a'),
    /* 1F */ Letter(0x1F, 's'),
    /* 20 */ Letter(0x20, 'd'),
    /* 21 */ Letter(0x21, 'f'),
    /* 22 */ Letter(0x22, 'g'),
    /* 23 */ Letter(0x23, 'h'),
    /* 24 */ Letter(0x24, 'j'),
    /* 25 */ Letter(0x25, 'k'),
    /* 26 */ Letter(0x26, 'l'),
    /* 27 ; : */ {0x273B, 0x273A, kNo, 0x27F0},
    /* 28 ' " */ {0x2827, 0x2822, kNo, 0x28F0},
    /* 29 ` ~ */ {0x2960, 0x297E, kNo, 0x29F0},
    /* 2A Left Shift */ {},
    /* 2B \ | */ {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},
    /* 2C */ Letter(0x2C, 'z'),
    /* 2D */ Letter(0x2D, 'x'),
    /* 2E */ Letter(0x2E, 'c'),
    /* 2F */ Letter(0x2F, 'v'),
    /* 30 */ Letter(0x30, 'b'),
    /* 31 */ Letter(0x31, 'n'),
    /* 32 */ Letter(0x32, 'm'),
    /* 33 , < */ {0x332C, 0x333C, kNo, 0x33F0},
    /* 34 . > */ {0x342E, 0x343E, kNo, 0x34F0},
    /* 35 / ? */ {0x352F, 0x353F, kNo, 0x35F0},
    /* 36 Right Shift */ {},
    /* 37 keypad * */ {0x372A, 0x372A, 0x9600, 0x37F0},
    /* 38 Alt */ {},
    /* 39 Space */ {0x3920, 0x3920, 0x3920, 0x3920},
    /* 3A Caps Lock */ {},
    /* 3B F1 */ Function(0x3B, 0x54, 0x5E, 0x68),
    /* 3C F2 */ Function(0x3C, 0x55, 0x5F, 0x69),
    /* 3D F3 */ Function(0x3D, 0x56, 0x60, 0x6A),
    /* 3E F4 */ Function(0x3E, 0x57, 0x61, 0x6B),
    /* 3F F5 */ Function(0x3F, 0x58, 0x62, 0x6C),
    /* 40 F6 */ Function(0x40, 0x59, 0x63, 0x6D),
    /* 41 F7 */ Function(0x41, 0x5A, 0x64, 0x6E),
    /* 42 F8 */ Function(0x42, 0x5B, 0x65, 0x6F),
    /* 43 F9 */ Function(0x43, 0x5C, 0x66, 0x70),
    /* 44 F10 */ Function(0x44, 0x5D, 0x67, 0x71),
    /* 45 Num Lock */ {},
    /* 46 Scroll Lock */ {},
    // The keypad: the "shifted" column holds the digits, which Num Lock selects instead of Shift.
    // Alt with a digit key types a character code instead (the Alt column stays empty).
    /* 47 keypad 7 Home */ {0x4700, 0x4737, 0x7700, kNo},
    /* 48 keypad 8 Up */ {0x4800, 0x4838, 0x8D00, kNo},
    /* 49 keypad 9 PgUp */ {0x4900, 0x4939, 0x8400, kNo},
    /* 4A keypad - */ {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},
    /* 4B keypad 4 Left */ {0x4B00, 0x4B34, 0x7300, kNo},
    /* 4C keypad 5 */ {0x4CF0, 0x4C35, 0x8F00, kNo},
    /* 4D keypad 6 Right */ {0x4D00, 0x4D36, 0x7400, kNo},
    /* 4E keypad + */ {0x4E2B, 0x4E2B, 0x9000, 0x4EF0},
    /* 4F keypad 1 End */ {0x4F00, 0x4F31, 0x7500, kNo},
    /* 50 keypad 2 Down */ {0x5000, 0x5032, 0x9100, kNo},
    /* 51 keypad 3 PgDn */ {0x5100, 0x5133, 0x7600, kNo},
    /* 52 keypad 0 Ins */ {0x5200, 0x5230, 0x9200, kNo},
    /* 53 keypad . Del */ {0x5300, 0x532E, 0x9300, kNo},
    /* 54 */ {},
    /* 55 */ {},
    /* 56 (102nd key, not on the US layout) */ {},
    /* 57 F11 */ Function(0x85, 0x87, 0x89, 0x8B),
    /* 58 F12 */ Function(0x86, 0x88, 0x8A, 0x8C),
}};

// The grey keys, after the E0h prefix. Keypad Enter and / keep their characters under scan code
// E0h, which the old services turn back into the codes of the main keys.
struct GreyKey {
  uint8_t makeCode = 0;
  KeyRow row;
};

constexpr std::array<GreyKey, 12> kGreyKeys = {{
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // PgUp
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // PgDn
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Ins
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Del
}};

constexpr uint8_t kShiftKeys = shift::kLeftShift | shift::kRightShift;

bool IsLetter(uint16_t key) {
  const auto c = static_cast<uint8_t>(key);
  return c >= 'a' && c <= 'z';
}

bool IsKeypad(uint8_t makeCode) {
  return makeCode >= 0x47 && makeCode <= 0x53;
}

// The digit a keypad key types with Alt held, or -1.
int KeypadDigit(uint8_t makeCode) {
  switch (makeCode) {
    case 0x47:
      return 7;
    case 0x48:
      return 8;
    case 0x49:
      return 9;
    case 0x4B:
      return 4;
    case 0x4C:
      return 5;
    case 0x4D:
      return 6;
    case 0x4F:
      return 1;
    case 0x50:
      return 2;
    case 0x51:
      return 3;
    case 0x52:
      return 0;
    default:
      return -1;
  }
}

// --- The BIOS data area -------------------------------------------------------------------------

// Shift flags 2 (0040h:0018h): keys physically held.
constexpr uint8_t kLeftCtrlHeld = 0x01;
constexpr uint8_t kLeftAltHeld = 0x02;
constexpr uint8_t kSysReqHeld = 0x04;
constexpr uint8_t kInsertHeld = 0x80;  // the lock keys use the bits of their flags 1 counterparts

// Keyboard flags 3 (0040h:0096h).
constexpr uint8_t kLastE1 = 0x01;
constexpr uint8_t kLastE0 = 0x02;
constexpr uint8_t kRightCtrlHeld = 0x04;
constexpr uint8_t kRightAltHeld = 0x08;
constexpr uint8_t kEnhancedKeyboard = 0x10;

// The buffer: offsets in segment 0040h.
constexpr uint16_t kBufferStart = 0x1E;
constexpr uint16_t kBufferEnd = 0x3E;

constexpr uint8_t kEndOfInterrupt = 0x20;

}  // namespace

std::optional<uint16_t> TranslateKey(uint8_t makeCode, bool extended, uint8_t flags) {
  const KeyRow* row = nullptr;
  if (extended) {
    for (const GreyKey& grey : kGreyKeys) {
      if (grey.makeCode == makeCode)
        row = &grey.row;
    }
  } else if (makeCode < kMainKeys.size()) {
    row = &kMainKeys[makeCode];
  }
  if (row == nullptr)
    return std::nullopt;

  uint16_t key;
  if (flags & shift::kAlt) {
    key = row->alt;
  } else if (flags & shift::kCtrl) {
    key = row->ctrl;
  } else {
    bool shifted = (flags & kShiftKeys) != 0;
    // Num Lock turns the keypad to digits, and Shift turns it back; Caps Lock does the same for
    // letters only. The grey keys ignore both.
    if (!extended && IsKeypad(makeCode) && (flags & shift::kNumLock))
      shifted = !shifted;
    if (IsLetter(row->normal) && (flags & shift::kCapsLock))
      shifted = !shifted;
    key = shifted ? row->shifted : row->normal;
  }
  if (key == kNo)
    return std::nullopt;
  return key;
}

std::optional<uint16_t> StandardKey(uint16_t stored) {
  auto scan = static_cast<uint8_t>(stored >> 8);
  auto character = static_cast<uint8_t>(stored);
  if (scan == 0xE0) {
    // Keypad Enter and keypad / as the main Enter and / keys.
    scan = character == 0x2F ? 0x35 : 0x1C;
  } else if (scan > 0x84) {
    return std::nullopt;  // F11, F12 and the new Ctrl and Alt combinations
  } else if (scan != 0 && character == 0xF0) {
    return std::nullopt;
  } else if (scan != 0 && character == 0xE0) {
    character = 0;
  }
  return Word(scan, character);
}

uint16_t EnhancedKey(uint16_t stored) {
  const auto scan = static_cast<uint8_t>(stored >> 8);
  const auto character = static_cast<uint8_t>(stored);
  // Only a keystroke with a scan code carries the marker; Alt+240 on the keypad is the character.
  if (scan != 0 && character == 0xF0)
    return Word(scan, 0);
  return stored;
}

BiosKeyboard::BiosKeyboard(Machine& machine) : machine_(machine) {
  machine.Write16(bda::kKeyBufferStart, kBufferStart);
  machine.Write16(bda::kKeyBufferEnd, kBufferEnd);
  machine.Write16(bda::kKeyBufferHead, kBufferStart);
  machine.Write16(bda::kKeyBufferTail, kBufferStart);
  // Num Lock starts off, as on the PC/AT.
  machine.Write8(bda::kShiftFlags1, 0);
  machine.Write8(bda::kShiftFlags2, 0);
  machine.Write8(bda::kAltKeypad, 0);
  machine.Write8(bda::kKeyboardFlags3, kEnhancedKeyboard);
  machine.Write8(bda::kKeyboardFlags4, 0);

  machine.WriteVector(0x09,
                      machine.RegisterHandler(0xF000, [this](Regs&) { KeyboardInterrupt(); }));
  machine.WriteVector(0x16, machine.RegisterHandler(0xF000, [this](Regs& r) { Service(r); }));
}

// --- INT 09h ------------------------------------------------------------------------------------

void BiosKeyboard::KeyboardInterrupt() {
  // Keep the next byte back until this one is dealt with, so port 60h cannot change meanwhile.
  machine_.Out8(0x64, 0xAD);
  const uint8_t code = machine_.In8(0x60);
  ProcessScanCode(code);
  machine_.Cli();
  machine_.Out8(0x20, kEndOfInterrupt);
  machine_.Out8(0x64, 0xAE);
}

void BiosKeyboard::ProcessScanCode(uint8_t code) {
  uint8_t flags3 = machine_.Read8(bda::kKeyboardFlags3);
  if (code == 0xE0 || code == 0xE1) {
    machine_.Write8(bda::kKeyboardFlags3,
                    static_cast<uint8_t>(flags3 | (code == 0xE0 ? kLastE0 : kLastE1)));
    return;
  }
  // Answers to keyboard commands (acknowledge, resend, echo) and the overrun markers carry no key.
  if (code == 0xFA || code == 0xFE || code == 0xEE || code == 0x00 || code == 0xFF)
    return;
  if (flags3 & kLastE1) {
    // Pause sends E1 1D 45 E1 9D C5; the codes after E1 are not Ctrl and Num Lock.
    if ((code & 0x7F) == 0x45) {
      machine_.Write8(bda::kKeyboardFlags3, static_cast<uint8_t>(flags3 & ~kLastE1));
    }
    return;
  }
  const bool extended = (flags3 & kLastE0) != 0;
  flags3 = static_cast<uint8_t>(flags3 & ~kLastE0);
  const bool release = (code & 0x80) != 0;
  const auto make = static_cast<uint8_t>(code & 0x7F);
  uint8_t flags1 = machine_.Read8(bda::kShiftFlags1);
  uint8_t flags2 = machine_.Read8(bda::kShiftFlags2);

  const auto setBit = [release](uint8_t& flags, uint8_t bit) {
    flags = static_cast<uint8_t>(release ? (flags & ~bit) : (flags | bit));
  };
  const auto save = [&] {
    machine_.Write8(bda::kShiftFlags1, flags1);
    machine_.Write8(bda::kShiftFlags2, flags2);
    machine_.Write8(bda::kKeyboardFlags3, flags3);
  };
  // A lock key changes its state on the first make only; its typematic repeats change nothing.
  const auto toggle = [&](uint8_t bit) {
    if (release) {
      flags2 = static_cast<uint8_t>(flags2 & ~bit);
    } else if (!(flags2 & bit)) {
      flags2 = static_cast<uint8_t>(flags2 | bit);
      flags1 = static_cast<uint8_t>(flags1 ^ bit);
    }
    save();
    UpdateLeds();
  };

  switch (make) {
    case 0x2A:
    case 0x36:
      // E0 2A and E0 36 are the fake shifts an enhanced keyboard sends around its grey keys.
      if (!extended)
        setBit(flags1, make == 0x2A ? shift::kLeftShift : shift::kRightShift);
      save();
      return;
    case 0x1D:
      if (extended) {
        setBit(flags3, kRightCtrlHeld);
      } else {
        setBit(flags2, kLeftCtrlHeld);
      }
      flags1 = static_cast<uint8_t>(
          (flags1 & ~shift::kCtrl) |
          ((flags2 & kLeftCtrlHeld) || (flags3 & kRightCtrlHeld) ? shift::kCtrl : 0));
      save();
      return;
    case 0x38:
      if (extended) {
        setBit(flags3, kRightAltHeld);
      } else {
        setBit(flags2, kLeftAltHeld);
      }
      flags1 = static_cast<uint8_t>(
          (flags1 & ~shift::kAlt) |
          ((flags2 & kLeftAltHeld) || (flags3 & kRightAltHeld) ? shift::kAlt : 0));
      save();
      if (release && !(flags1 & shift::kAlt)) {
        // Letting go of Alt ends a character code typed on the keypad.
        const uint8_t typed = machine_.Read8(bda::kAltKeypad);
        machine_.Write8(bda::kAltKeypad, 0);
        if (typed != 0)
          StoreKey(typed);
      }
      return;
    case 0x3A:
      if (!extended)
        return toggle(shift::kCapsLock);
      break;
    case 0x45:
      if (!extended)
        return toggle(shift::kNumLock);
      break;
    case 0x46:
      if (!extended)
        return toggle(shift::kScrollLock);
      break;
    default:
      break;
  }

  if (release) {
    if (make == 0x52)
      flags2 = static_cast<uint8_t>(flags2 & ~kInsertHeld);
    save();
    return;
  }

  if ((flags1 & shift::kAlt) && !extended) {
    const int digit = KeypadDigit(make);
    if (digit >= 0) {
      const uint8_t typed = machine_.Read8(bda::kAltKeypad);
      machine_.Write8(bda::kAltKeypad, static_cast<uint8_t>(typed * 10 + digit));
      save();
      return;
    }
  }

  if (make == 0x52 && !(flags1 & shift::kAlt)) {
    const bool digit = !extended && !(flags1 & shift::kCtrl) &&
                       (((flags1 & kShiftKeys) != 0) != ((flags1 & shift::kNumLock) != 0));
    if (!digit) {
      // Insert toggles on its first make and, unlike other keys, does not repeat.
      if (flags2 & kInsertHeld) {
        save();
        return;
      }
      flags2 = static_cast<uint8_t>(flags2 | kInsertHeld);
      flags1 = static_cast<uint8_t>(flags1 ^ shift::kInsert);
    }
  }
  save();

  if (const auto key = TranslateKey(make, extended, flags1))
    StoreKey(*key);
}

void BiosKeyboard::UpdateLeds() {
  const uint8_t flags1 = machine_.Read8(bda::kShiftFlags1);
  const auto leds = static_cast<uint8_t>((flags1 >> 4) & 0x07);  // Scroll, Num, Caps
  const uint8_t flags4 = machine_.Read8(bda::kKeyboardFlags4);
  if ((flags4 & 0x07) == leds)
    return;
  machine_.Write8(bda::kKeyboardFlags4, static_cast<uint8_t>((flags4 & ~0x07) | leds));
  // Set LEDs, then the new state; the keyboard acknowledges both, and this handler ignores the
  // acknowledgements when they arrive.
  machine_.Out8(0x60, 0xED);
  machine_.Out8(0x60, leds);
}

// --- The buffer ---------------------------------------------------------------------------------

bool BiosKeyboard::StoreKey(uint16_t key) {
  const uint16_t head = machine_.Read16(bda::kKeyBufferHead);
  const uint16_t tail = machine_.Read16(bda::kKeyBufferTail);
  auto next = static_cast<uint16_t>(tail + 2);
  if (next >= machine_.Read16(bda::kKeyBufferEnd))
    next = machine_.Read16(bda::kKeyBufferStart);
  // One word always stays free, so that a full buffer is not mistaken for an empty one.
  if (next == head)
    return false;
  machine_.Write16(bda::kBase + tail, key);
  machine_.Write16(bda::kKeyBufferTail, next);
  return true;
}

bool BiosKeyboard::BufferEmpty() const {
  return machine_.Read16(bda::kKeyBufferHead) == machine_.Read16(bda::kKeyBufferTail);
}

uint16_t BiosKeyboard::HeadKey() const {
  return machine_.Read16(bda::kBase + machine_.Read16(bda::kKeyBufferHead));
}

void BiosKeyboard::AdvanceHead() {
  auto next = static_cast<uint16_t>(machine_.Read16(bda::kKeyBufferHead) + 2);
  if (next >= machine_.Read16(bda::kKeyBufferEnd))
    next = machine_.Read16(bda::kKeyBufferStart);
  machine_.Write16(bda::kKeyBufferHead, next);
}

// --- INT 16h ------------------------------------------------------------------------------------

void BiosKeyboard::Service(Regs& regs) {
  const uint8_t function = regs.ah();
  const bool enhanced = function >= 0x10;
  switch (function) {
    case 0x00:
    case 0x10:
      // Wait for a keystroke: with interrupts on, halt until the keyboard interrupt brings one.
      for (;;) {
        while (BufferEmpty()) {
          machine_.Sti();
          machine_.Halt();
        }
        const uint16_t stored = HeadKey();
        AdvanceHead();
        if (enhanced) {
          regs.ax = EnhancedKey(stored);
          return;
        }
        if (const auto key = StandardKey(stored)) {
          regs.ax = *key;
          return;
        }
      }
    case 0x01:
    case 0x11:
      for (;;) {
        if (BufferEmpty()) {
          regs.zero = true;
          return;
        }
        const uint16_t stored = HeadKey();
        const std::optional<uint16_t> key = enhanced ? EnhancedKey(stored) : StandardKey(stored);
        if (key) {
          regs.ax = *key;
          regs.zero = false;
          return;
        }
        // A keystroke the old services cannot return is thrown away, so it does not block the
        // keys behind it.
        AdvanceHead();
      }
    case 0x02:
      regs.set_al(machine_.Read8(bda::kShiftFlags1));
      return;
    case 0x05:
      regs.set_al(StoreKey(regs.cx) ? 0 : 1);
      return;
    case 0x12: {
      // AH: left Ctrl, left Alt, right Ctrl, right Alt, Scroll, Num, Caps, SysReq held.
      const uint8_t flags2 = machine_.Read8(bda::kShiftFlags2);
      const uint8_t flags3 = machine_.Read8(bda::kKeyboardFlags3);
      const auto held = static_cast<uint8_t>((flags2 & 0x73) | ((flags2 & kSysReqHeld) << 5) |
                                             (flags3 & (kRightCtrlHeld | kRightAltHeld)));
      regs.ax = Word(held, machine_.Read8(bda::kShiftFlags1));
      return;
    }
    default:
      return;
  }
}

}  // namespace zentil::machine
