// The keyboard: two hooks on the keyboard interrupt (vector 09h) and key reading through the BIOS
// keyboard service.
//
// The arrow-key hook watches the scan codes for the four arrow keys and keeps a held flag for
// each, so that the scrollers can move while a key is down. The keyboard service's hook lets the
// BIOS take every key into its buffer, then marks the key that waits at the head of the buffer in
// one of two tables, by character code or by scan code, so that a loop can test single keys
// without reading them.
//
// The handlers run inside calls into the machine, on the program's own thread; every flag and
// table entry is a single byte written whole, and the program re-reads them at every test.
#pragma once

#include <array>
#include <cstdint>

#include "machine/cpu.h"

namespace zentil {

// 1 while the arrow key is held down, 0 after it is released; written by the arrow-key hook.
extern uint8_t upHeld;
extern uint8_t downHeld;
extern uint8_t leftHeld;
extern uint8_t rightHeld;

// The keyboard interrupt vectors the two hooks replaced.
extern machine::FarPtr savedArrowVector;
extern machine::FarPtr savedKeyboardVector;

extern uint8_t keyboardHookInstalled;

// Kind of the last code that ReadKeyCode or PeekKeyCode returned: exactly one is 1.
extern uint8_t noKey;
extern uint8_t charKey;
extern uint8_t extendedKey;

// The key waiting at the head of the BIOS keyboard buffer, by character code or by scan code;
// written by the keyboard service's hook after every keyboard interrupt.
extern std::array<uint8_t, 256> charKeyDown;
extern std::array<uint8_t, 256> extendedKeyDown;

void InstallArrowHook();
void RemoveArrowHook();
void ArrowKeyHandler(machine::Regs& regs);

void InstallKeyboardHook();
void RemoveKeyboardHook();
void KeyboardServiceHandler(machine::Regs& regs);

// A key code: the character code of the waiting key, or its scan code when the character code is
// 0 (function and cursor keys), or 0 when no key waits. ReadKeyCode takes the key, PeekKeyCode
// leaves it; neither waits.
uint8_t ReadKeyCode();
uint8_t PeekKeyCode();
// Discards every key waiting in the BIOS buffer.
void FlushKeys();
// The keyboard controller's data port (60h): the last byte the keyboard sent, which is a release
// code (80h or above) once every key is up.
uint8_t LastScanCode();

void ResetKeyboardUnit();

}  // namespace zentil
