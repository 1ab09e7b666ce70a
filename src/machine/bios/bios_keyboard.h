// The ROM BIOS keyboard: the keyboard interrupt handler (IRQ 1, vector 09h) that turns scan codes
// into keystrokes in the BIOS data area, and the keyboard service (INT 16h) that hands them out.
//
// The handler keeps the shift and lock states in 0040h:0017h, 0018h and 0096h, translates each
// make code with the US layout into a word (scan code high, character low) and appends it to the
// 16-word circular buffer at 0040h:001Eh. A full buffer drops the keystroke. Keys are stored the
// way an enhanced (101/102-key) keyboard BIOS stores them; the old services 00h and 01h convert or
// skip the keystrokes an 84-key keyboard could not make, the enhanced services 10h and 11h return
// them all.
#pragma once

#include <cstdint>
#include <optional>

namespace zentil::machine {

class Machine;
struct Regs;

// Bits of the shift flags at 0040h:0017h.
namespace shift {
inline constexpr uint8_t kRightShift = 0x01;
inline constexpr uint8_t kLeftShift = 0x02;
inline constexpr uint8_t kCtrl = 0x04;
inline constexpr uint8_t kAlt = 0x08;
inline constexpr uint8_t kScrollLock = 0x10;
inline constexpr uint8_t kNumLock = 0x20;
inline constexpr uint8_t kCapsLock = 0x40;
inline constexpr uint8_t kInsert = 0x80;
}  // namespace shift

// The keystroke a make code gives under the shift flags `flags` (0040h:0017h), in the form the
// buffer holds, or nothing for a combination that makes no keystroke (Ctrl+1, Alt with a keypad
// digit, the shift and lock keys themselves). `extended`: the code came after an E0h prefix.
std::optional<uint16_t> TranslateKey(uint8_t makeCode, bool extended, uint8_t flags);

// A buffered keystroke as service 00h/01h returns it, or nothing when an 84-key keyboard has no
// such key (F11, Alt+Backspace, Ctrl+Up, ...): grey keys lose their E0h marker.
std::optional<uint16_t> StandardKey(uint16_t stored);
// A buffered keystroke as service 10h/11h returns it.
uint16_t EnhancedKey(uint16_t stored);

class BiosKeyboard {
 public:
  explicit BiosKeyboard(Machine& machine);

  // Appends a keystroke to the buffer; false when it is full (15 keystrokes).
  bool StoreKey(uint16_t key);

 private:
  void KeyboardInterrupt();
  void ProcessScanCode(uint8_t code);
  void Service(Regs& regs);
  bool BufferEmpty() const;
  uint16_t HeadKey() const;
  void AdvanceHead();
  void UpdateLeds();

  Machine& machine_;
};

}  // namespace zentil::machine
