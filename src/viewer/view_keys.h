// The viewer's keys: what each one asks for, the two ways the loops find them (the key tables of
// the keyboard hook in the frame-driven scrollers, one key code a redraw in Text Manual), and
// what a command does to the view's parameters.
#pragma once

#include <array>
#include <cstdint>

#include "viewer/canvas.h"

namespace zentil {

enum class ViewCommand : uint8_t {
  kNone,
  // Text Manual's motions.
  kRowUp,
  kRowDown,
  kColumnLeft,
  kColumnRight,
  kPageUp,
  kPageDown,
  kTop,
  kBottom,
  // The commands every scroller shares.
  kPaletteCycle,       // ANSi, Grey, Text, ANSi...
  kTextPaletteToggle,  // Text, or ANSi when it was Text
  kGreyToggle,         // Grey, or ANSi when it was Grey
  kNextScroller,
  kNextDisplayKind,
  kPreviousDisplayKind,
  kNextTextMode,
  kLeave,
};

// Text Manual's table: the command of a key code, whichever kind of key gave it, so that a letter
// acts like the cursor or function key whose scan code equals its character code ("H" and Up,
// "S" and Del).
ViewCommand TextManualCommandFor(uint8_t code);

// Which of the keyboard hook's tables holds a key's flag.
enum class KeyTable : uint8_t {
  kCharacter,  // charKeyDown, by character code
  kScanCode,   // extendedKeyDown, by scan code, for keys without a character
};

struct KeyFlag {
  KeyTable table = KeyTable::kCharacter;
  uint8_t code = 0;
};

// How often a held key acts in the frame-driven scrollers.
enum class KeyRepeat : uint8_t {
  kWhileFlagged,  // at every frame its flag is set
  // Only while a keystroke also waits in the BIOS buffer: since every frame ends with a flush,
  // a held key then acts once and again at each typematic repeat, not at every frame.
  kOncePerKeystroke,
};

struct CommonKey {
  ViewCommand command = ViewCommand::kNone;
  KeyRepeat repeat = KeyRepeat::kWhileFlagged;
  std::array<KeyFlag, 3> keys{};
  uint8_t keyCount = 0;
};

// The frame-driven scrollers' shared keys, in the order a frame checks them.
inline constexpr std::array<CommonKey, 8> kCommonKeys{{
    {ViewCommand::kPaletteCycle, KeyRepeat::kOncePerKeystroke, {{{KeyTable::kScanCode, 0x40}}}, 1},
    {ViewCommand::kTextPaletteToggle,
     KeyRepeat::kOncePerKeystroke,
     {{{KeyTable::kCharacter, '/'}}},
     1},
    {ViewCommand::kGreyToggle, KeyRepeat::kOncePerKeystroke, {{{KeyTable::kCharacter, '*'}}}, 1},
    {ViewCommand::kNextScroller,
     KeyRepeat::kWhileFlagged,
     {{{KeyTable::kScanCode, 0x52}, {KeyTable::kCharacter, '0'}}},
     2},
    {ViewCommand::kNextDisplayKind,
     KeyRepeat::kWhileFlagged,
     {{{KeyTable::kScanCode, 0x3C}, {KeyTable::kCharacter, '+'}}},
     2},
    {ViewCommand::kPreviousDisplayKind,
     KeyRepeat::kWhileFlagged,
     {{{KeyTable::kCharacter, '-'}}},
     1},
    {ViewCommand::kNextTextMode,
     KeyRepeat::kWhileFlagged,
     {{{KeyTable::kScanCode, 0x3D}, {KeyTable::kScanCode, 0x53}, {KeyTable::kCharacter, '.'}}},
     3},
    {ViewCommand::kLeave,
     KeyRepeat::kWhileFlagged,
     {{{KeyTable::kCharacter, 0x1B}, {KeyTable::kCharacter, 0x0D}}},
     2},
}};

// What a command asks of the colour registers.
enum class PaletteWork : uint8_t {
  kNone,
  kRestoreSaved,  // write SavedPalette back
  kGrey,          // GreyPalette
};

struct CommandEffect {
  PaletteWork paletteWork = PaletteWork::kNone;
  bool restart = false;
  bool leave = false;
  friend bool operator==(const CommandEffect&, const CommandEffect&) = default;
};

// Applies one of the shared commands to the view's parameters and the scroller setting; the
// motions and kNone change nothing. `textCode` is the text kind's code in Settings.
CommandEffect ApplyViewCommand(ViewCommand command, ViewParameters& view, uint8_t& scroller,
                               uint8_t textCode);

// Whether a palette command also asks for a new pass, in the display kind whose canvas has
// `layout`. The 256-colour renderer draws the Text palette into the canvas itself (light grey on
// black), so the MCGA kind interprets the document again whenever the palette enters or leaves
// Text: "/" always, "*" from Text, F6 into Text and out of it (without that last one the picture
// would stay grey under the ANSi palette). The 16-colour blocks keep their own colours, and the
// VGA kind restarts only for F6 into Text. The text screen forces Text at display time and never
// restarts for a palette.
bool PaletteCommandRestarts(ViewCommand command, uint16_t paletteBefore, uint16_t paletteAfter,
                            CanvasLayout layout);

// Carries out a shared command on the view shown from a canvas of `layout`: the parameters and
// Settings change, the palette work is done at once, and a restart or leave is recorded in
// viewState.
void PerformViewCommand(ViewCommand command, ViewParameters& view, CanvasLayout layout);

// One frame's check of the shared keys, through the keyboard hook's tables and a peek at the
// BIOS buffer, performing each command whose key is down.
void CheckCommonKeys(ViewParameters& view, CanvasLayout layout);

// Clears the table flags of the keys that ask for a new pass. The flush at the end of a loop
// empties the BIOS buffer, but a flag stays set until the next keyboard interrupt, and a key
// tapped for a tenth of a second is still down when the next pass starts: its flag would ask
// for a second restart at once.
void ClearRestartKeyFlags();

// Text Manual's reading: waits, a retrace at a time, for a keystroke and returns one key code. A
// key with a character gives its character code; a key without one gives 0 on this read and its
// scan code on the next, which then comes without waiting.
uint8_t WaitForKeyCode();
// Forgets a scan code that WaitForKeyCode still holds back.
void ResetKeyCodeReader();

}  // namespace zentil
