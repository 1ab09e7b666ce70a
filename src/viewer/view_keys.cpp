#include "viewer/view_keys.h"

#include "platform/keyboard.h"
#include "platform/vga.h"
#include "state/settings.h"
#include "viewer/text_display.h"
#include "viewer/view_state.h"

namespace zentil {

namespace {

constexpr uint16_t kPaletteAnsi = 0;
constexpr uint16_t kPaletteGrey = 1;
constexpr uint16_t kPaletteText = 2;

// The scan code Text Manual's reader holds back after returning 0 for a key without a
// character; 0 when none is held.
uint8_t heldBackScanCode = 0;

bool FlagSet(const KeyFlag& key) {
  const auto& table = key.table == KeyTable::kCharacter ? charKeyDown : extendedKeyDown;
  return table[key.code] != 0;
}

bool AnyFlagSet(const CommonKey& key) {
  for (uint8_t i = 0; i < key.keyCount; ++i) {
    if (FlagSet(key.keys[i]))
      return true;
  }
  return false;
}

}  // namespace

ViewCommand TextManualCommandFor(uint8_t code) {
  switch (code) {
    case 0x48:
      return ViewCommand::kRowUp;  // Up, "H"
    case 0x50:
      return ViewCommand::kRowDown;  // Down, "P"
    case 0x4B:
      return ViewCommand::kColumnLeft;  // Left, "K"
    case 0x4D:
      return ViewCommand::kColumnRight;  // Right, "M"
    case 0x49:
      return ViewCommand::kPageUp;  // PgUp, "I"
    case 0x51:
      return ViewCommand::kPageDown;  // PgDn, "Q"
    case 0x47:
      return ViewCommand::kTop;  // Home, "G"
    case 0x4F:
      return ViewCommand::kBottom;  // End, "O"
    case 0x40:
      return ViewCommand::kPaletteCycle;  // F6, "@"
    case 0x2F:
      return ViewCommand::kTextPaletteToggle;  // "/"
    case 0x2A:
      return ViewCommand::kGreyToggle;  // "*"
    case 0x52:                          // Ins, "R"
    case 0x30:                          // "0"
      return ViewCommand::kNextScroller;
    case 0x3C:  // F2, "<"
    case 0x2B:  // "+"
      return ViewCommand::kNextDisplayKind;
    case 0x2D:
      return ViewCommand::kPreviousDisplayKind;  // "-"
    case 0x3D:                                   // F3, "="
    case 0x53:                                   // Del, "S"
    case 0x2E:                                   // "."
      return ViewCommand::kNextTextMode;
    case 0x1B:  // Esc
    case 0x0D:  // Enter
      return ViewCommand::kLeave;
    default:
      return ViewCommand::kNone;
  }
}

CommandEffect ApplyViewCommand(ViewCommand command, ViewParameters& view, uint8_t& scroller,
                               uint8_t textCode) {
  CommandEffect effect;
  switch (command) {
    case ViewCommand::kPaletteCycle:
      view.palette =
          view.palette >= kPaletteText ? kPaletteAnsi : static_cast<uint16_t>(view.palette + 1);
      if (view.palette == kPaletteAnsi)
        effect.paletteWork = PaletteWork::kRestoreSaved;
      else if (view.palette == kPaletteGrey)
        effect.paletteWork = PaletteWork::kGrey;
      // Text needs no colour work: the drawing forces light grey on black.
      break;
    case ViewCommand::kTextPaletteToggle:
      view.palette = view.palette == kPaletteText ? kPaletteAnsi : kPaletteText;
      if (view.palette == kPaletteAnsi)
        effect.paletteWork = PaletteWork::kRestoreSaved;
      break;
    case ViewCommand::kGreyToggle:
      if (view.palette == kPaletteGrey) {
        view.palette = kPaletteAnsi;
        effect.paletteWork = PaletteWork::kRestoreSaved;
      } else {
        view.palette = kPaletteGrey;
        effect.paletteWork = PaletteWork::kGrey;
      }
      break;
    case ViewCommand::kNextScroller:
      scroller = scroller >= 3 ? 0 : static_cast<uint8_t>(scroller + 1);
      effect.restart = true;
      break;
    case ViewCommand::kNextDisplayKind:
      view.displayKind = view.displayKind >= 2 ? 0 : static_cast<uint16_t>(view.displayKind + 1);
      effect.restart = true;
      break;
    case ViewCommand::kPreviousDisplayKind:
      view.displayKind =
          view.displayKind == textCode ? 2 : static_cast<uint16_t>(view.displayKind - 1);
      effect.restart = true;
      break;
    case ViewCommand::kNextTextMode:
      view.textMode = view.textMode >= 3 ? 0 : static_cast<uint16_t>(view.textMode + 1);
      effect.restart = true;
      break;
    case ViewCommand::kLeave:
      effect.leave = true;
      break;
    default:
      break;
  }
  return effect;
}

bool PaletteCommandRestarts(ViewCommand command, uint16_t paletteBefore, uint16_t paletteAfter,
                            CanvasLayout layout) {
  const bool paletteCommand = command == ViewCommand::kPaletteCycle ||
                              command == ViewCommand::kTextPaletteToggle ||
                              command == ViewCommand::kGreyToggle;
  if (!paletteCommand)
    return false;
  switch (layout) {
    case CanvasLayout::pixelLayout:
      return (paletteBefore == kPaletteText) != (paletteAfter == kPaletteText);
    case CanvasLayout::blockLayout:
      return command == ViewCommand::kPaletteCycle && paletteAfter == kPaletteText;
    case CanvasLayout::textLayout:
      break;
  }
  return false;
}

void PerformViewCommand(ViewCommand command, ViewParameters& view, CanvasLayout layout) {
  const uint16_t paletteBefore = view.palette;
  CommandEffect effect = ApplyViewCommand(command, view, Settings.scroller, Settings.textCode);
  if (PaletteCommandRestarts(command, paletteBefore, view.palette, layout))
    effect.restart = true;
  if (effect.paletteWork == PaletteWork::kRestoreSaved)
    WriteDacTable(SavedPalette);
  else if (effect.paletteWork == PaletteWork::kGrey)
    GreyPalette();
  if (effect.restart)
    viewState.restartRequested = 1;
  if (effect.leave)
    viewState.leaveRequested = 1;
}

void CheckCommonKeys(ViewParameters& view, CanvasLayout layout) {
  for (const CommonKey& key : kCommonKeys) {
    if (!AnyFlagSet(key))
      continue;
    if (key.repeat == KeyRepeat::kOncePerKeystroke && PeekKeyCode() == 0)
      continue;
    PerformViewCommand(key.command, view, layout);
  }
}

void ClearRestartKeyFlags() {
  for (const CommonKey& key : kCommonKeys) {
    if (key.command == ViewCommand::kLeave || key.repeat == KeyRepeat::kOncePerKeystroke)
      continue;
    for (uint8_t i = 0; i < key.keyCount; ++i) {
      auto& table = key.keys[i].table == KeyTable::kCharacter ? charKeyDown : extendedKeyDown;
      table[key.keys[i].code] = 0;
    }
  }
}

uint8_t WaitForKeyCode() {
  if (heldBackScanCode != 0) {
    const uint8_t code = heldBackScanCode;
    heldBackScanCode = 0;
    return code;
  }
  while (PeekKeyCode() == 0)
    WaitVerticalRetrace();
  const uint8_t code = ReadKeyCode();
  if (extendedKey) {
    heldBackScanCode = code;
    return 0;
  }
  return code;
}

void ResetKeyCodeReader() {
  heldBackScanCode = 0;
}

}  // namespace zentil
