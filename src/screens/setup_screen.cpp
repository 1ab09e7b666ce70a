#include "screens/setup_screen.h"

#include <string_view>

#include "browser/display.h"
#include "browser/file_list.h"
#include "platform/bios_data.h"
#include "platform/keyboard.h"
#include "platform/text_rows.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "state/settings.h"

namespace zentil {

namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kPanelColumns = 40;
// Each work-buffer row is the panel row followed by the browser screen's row as it was.
constexpr int kBufferColumns = kPanelColumns + kScreenColumns;
constexpr int kSlideFrames = kPanelColumns + 1;

// The highlight bar covers cells 1 to 35 of an option's row; the values are padded to column 35
// so that the bar stays continuous.
constexpr int kBarFirstColumn = 1;
constexpr int kBarLastColumn = 35;
constexpr uint8_t kBarStep = 16;  // one step up in the background: black becomes blue

// The value writer starts right of the picture's "[" in column 20.
constexpr uint8_t kValueColumn = 20;
constexpr uint8_t kMaskRow = 17;
constexpr size_t kMaskLimit = 13;

constexpr uint8_t kValueColour = 11;
constexpr uint8_t kBracketColour = 8;
constexpr uint8_t kMaskColour = 15;
constexpr uint8_t kBarColour = 1;

// Colour register 5 glows towards this purple while the panel is in.
constexpr uint8_t kGlowIndex = 5;
constexpr uint8_t kGlowRed = 30;
constexpr uint8_t kGlowGreen = 0;
constexpr uint8_t kGlowBlue = 30;

constexpr uint8_t kKeyUp = 0x48;    // the Up arrow's scan code, or "H"
constexpr uint8_t kKeyDown = 0x50;  // the Down arrow's scan code, or "P"
constexpr uint8_t kKeyEnter = 0x0D;
constexpr uint8_t kKeyEsc = 0x1B;
constexpr uint8_t kKeyBackspace = 0x08;

using WorkBuffer = std::array<uint8_t, kScreenRows * kBufferColumns * 2>;

void FillWorkBuffer(WorkBuffer& buffer) {
  for (int row = 0; row < kScreenRows; ++row) {
    uint8_t* line = buffer.data() + row * kBufferColumns * 2;
    std::copy_n(SetupPanel.data() + row * kPanelColumns * 2, kPanelColumns * 2, line);
    CopyFromText(static_cast<uint32_t>(row * kScreenColumns * 2), line + kPanelColumns * 2,
                 kScreenColumns * 2);
  }
}

// Shows the 80 cells of every buffer row from `firstCell`.
void ShowBufferFrom(const WorkBuffer& buffer, int firstCell) {
  for (int row = 0; row < kScreenRows; ++row)
    CopyToText(static_cast<uint32_t>(row * kScreenColumns * 2),
               buffer.data() + (row * kBufferColumns + firstCell) * 2, kScreenColumns * 2);
}

void ShiftBar(uint8_t row, int delta) {
  for (int column = kBarFirstColumn; column <= kBarLastColumn; ++column) {
    const auto offset = static_cast<uint32_t>((row * kScreenColumns + column) * 2 + 1);
    PokeText(offset, static_cast<uint8_t>(PeekText(offset) + delta));
  }
}

std::string_view ValueName(int index) {
  const SettingsRecord& s = Settings;
  switch (index) {
    case 0:
      return VideoModeName(s);
    case 1:
      return TextModeName(s.textMode);
    case 2:
      return PaletteModeName(s.paletteMode);
    case 3:
      return IceColourName(s.iceColour);
    case 4:
      return ScrollerName(s.scroller);
    case 5:
      return DumpSpeedName(s.dumpSpeed);
    case 6:
      return DefaultWidthName(s.defaultWidth);
    case 7:
      return SortModeName(s.sortMode);
    default:
      return s.fileMask.View();
  }
}

// Enter on an option: one step to its next value, a toggle, or the mask editor. The wrap back
// into range happens when the values are next drawn.
void ChangeItem(int index) {
  SettingsRecord& s = Settings;
  switch (index) {
    case 0:
      ++s.videoMode;
      break;
    case 1:
      ++s.textMode;
      break;
    case 2:
      ++s.paletteMode;
      break;
    case 3:
      s.iceColour = s.iceColour == 0 ? 1 : 0;
      break;
    case 4:
      ++s.scroller;
      break;
    case 5:
      ++s.dumpSpeed;
      break;
    case 6:
      ++s.defaultWidth;
      break;
    case 7:
      // The same directory is read again in the new order once the panel has gone.
      s.sortMode = static_cast<uint8_t>(1 - s.sortMode);
      RebuildListInPlace();
      break;
    default:
      EditFileMask();
      break;
  }
}

void DiscardWaitingKeys() {
  while (ReadKeyCode() != 0) {
  }
}

// Waits, a retrace at a time, for a keystroke. Returns its character code, or 0 for a key
// without a character (a function or cursor key).
uint8_t WaitForCharacter() {
  for (;;) {
    const uint8_t code = ReadKeyCode();
    if (code != 0)
      return extendedKey != 0 ? 0 : code;
    WaitVerticalRetrace();
  }
}

// The hardware cursor on the cell right of the writer's position.
void PutCursorAfterWriter() {
  SetCursorPosition(static_cast<uint8_t>(Settings.textColumn + 1), Settings.textRow);
}

}  // namespace

uint8_t SetupItemRow(int index) {
  int row = index + 6;
  if (index > 1)
    ++row;
  if (index > 3)
    ++row;
  if (index > 6)
    ++row;
  return static_cast<uint8_t>(row);
}

void DrawSetupValues(uint8_t highlightedRow) {
  WrapSetupValues();
  for (int index = 0; index < kSetupItemCount; ++index) {
    const uint8_t row = SetupItemRow(index);
    SetTextPosition(kValueColumn, row);
    SetTextForeground(kValueColour);
    SetTextBackground(row == highlightedRow ? kBarColour : 0);
    PutText(ValueName(index));
    SetTextForeground(kBracketColour);
    PutText("]");
    // Spaces over whatever a longer earlier value left, to the end of the bar.
    do {
      PutText(" ");
    } while (Settings.textColumn < kBarLastColumn);
  }
}

void EditFileMask() {
  PString<13>& mask = Settings.fileMask;
  ShowCursor();
  SetTextForeground(kMaskColour);
  SetTextBackground(kBarColour);
  SetTextPosition(kValueColumn, kMaskRow);
  PutText(mask);
  PutCursorAfterWriter();
  for (;;) {
    const uint8_t code = WaitForCharacter();
    if (code == kKeyEnter || code == kKeyEsc)
      break;
    if (code == 0) {
      // A key without a character has nothing to add to a file name.
      continue;
    }
    if (code == kKeyBackspace) {
      if (mask.length == 0)
        continue;
      --mask.length;
      // The closing bracket moves one cell left and the cell it leaves is cleared.
      SetTextPosition(static_cast<uint8_t>(Settings.textColumn - 1), kMaskRow);
      SetTextForeground(kBracketColour);
      PutText("] ");
      SetTextPosition(static_cast<uint8_t>(Settings.textColumn - 2), kMaskRow);
      PutCursorAfterWriter();
      continue;
    }
    if (mask.length >= kMaskLimit)
      continue;
    const char typed = static_cast<char>(code);
    mask.Append(std::string_view(&typed, 1));
    SetTextForeground(kMaskColour);
    PutText(std::string_view(&typed, 1));
    SetTextForeground(kBracketColour);
    PutText("]");
    // The cursor sits on the bracket, where the next character goes.
    SetTextPosition(static_cast<uint8_t>(Settings.textColumn - 1), kMaskRow);
    PutCursorAfterWriter();
  }
  HideCursor();
  // The list is scanned again with the new mask; one that matches nothing leaves it empty.
  ClearList();
}

void ShowSetupScreen() {
  WorkBuffer buffer;
  FillWorkBuffer(buffer);
  uint8_t savedRed = 0;
  uint8_t savedGreen = 0;
  uint8_t savedBlue = 0;
  ReadDacEntry(kGlowIndex, savedRed, savedGreen, savedBlue);

  for (int k = 0; k < kSlideFrames; ++k) {
    ShowBufferFrom(buffer, kPanelColumns - k);
    StepDacEntryToward(kGlowIndex, kGlowRed, kGlowGreen, kGlowBlue);
    WaitVerticalRetrace();
  }

  int selected = 0;
  bool leaving = false;
  while (!leaving) {
    const uint8_t row = SetupItemRow(selected);
    ShiftBar(row, kBarStep);
    DrawSetupValues(row);
    switch (ReadKeyCode()) {
      case kKeyUp:
        if (selected >= 1)
          --selected;
        break;
      case kKeyDown:
        if (selected <= kSetupItemCount - 2)
          ++selected;
        break;
      case kKeyEnter:
        ChangeItem(selected);
        break;
      case kKeyEsc:
        leaving = true;
        break;
      default:
        DiscardWaitingKeys();
        break;
    }
    WaitVerticalRetrace();
    ShiftBar(row, -kBarStep);
  }

  // The buffer still holds the panel as stored, so the panel slides away with its picture's
  // values; the last frame is the browser screen as it was.
  for (int k = 0; k < kSlideFrames; ++k) {
    ShowBufferFrom(buffer, k);
    StepDacEntryToward(kGlowIndex, savedRed, savedGreen, savedBlue);
    WaitVerticalRetrace();
  }
}

}  // namespace zentil
