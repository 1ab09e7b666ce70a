#include "browser/display.h"

#include "browser/file_list.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "shell/globals.h"
#include "shell/settings.h"

namespace zentil {

namespace {

constexpr uint32_t kColumns = 80;
constexpr char kLeftHalfBlock = '\xDD';
constexpr char kRightHalfBlock = '\xDE';

void PutChar(uint8_t c) {
  const char ch = static_cast<char>(c);
  PutText(std::string_view(&ch, 1));
}

void StepBusyLight() {
  const auto step = [](const std::array<DacTarget, 3>& targets) {
    for (const DacTarget& t : targets)
      StepDacEntryToward(t.index, t.red, t.green, t.blue);
  };
  switch (Settings.browserState) {
    case 2:
      step(kBusyLightScanning);
      step(kBusyLightScanning);
      break;
    case 0:
      step(kBusyLightIdle);
      break;
    default:
      break;
  }
}

void DrawListRow(const FileEntry& e, uint8_t row, bool selected) {
  SetTextBackground(selected ? 1 : 0);
  SetTextForeground(0);
  SetTextPosition(0, row);
  const char start[3] = {kLeftHalfBlock, ' ', ' '};
  PutText(std::string_view(start, 3));
  SetTextForeground(selected ? 15 : 7);
  PutChar(static_cast<uint8_t>(e.kind >> 8));
  PutChar(static_cast<uint8_t>(e.kind & 0xFF));
  PutText(" ");
  // The full widths, whatever the stored lengths: a cleared entry draws as blanks.
  PutText(std::string_view(e.name.chars.data(), e.name.chars.size()));
  PutText(std::string_view(e.title.chars.data(), e.title.chars.size()));
  // Control characters 1 to 30 in the author are left out, and the rest moves left; NUL shows
  // as a blank in the browser font.
  for (const char c : e.author.chars) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0 || b > 30)
      PutChar(b);
  }
  SetTextForeground(0);
  const char end[4] = {' ', ' ', ' ', kRightHalfBlock};
  PutText(std::string_view(end, 4));
}

}  // namespace

void SetTextForeground(uint8_t colour) {
  Settings.textForeground = colour;
}

void SetTextBackground(uint8_t colour) {
  Settings.textBackground = colour;
}

void SetTextPosition(uint8_t column, uint8_t row) {
  Settings.textColumn = column;
  Settings.textRow = row;
}

void PutText(std::string_view text) {
  const auto attribute =
      static_cast<uint8_t>(Settings.textBackground * 16 + Settings.textForeground);
  const uint32_t start = Settings.textRow * kColumns + Settings.textColumn;
  for (size_t i = 1; i <= text.size(); ++i) {
    const auto cell = static_cast<uint32_t>(start + i);
    PokeText(cell * 2, static_cast<uint8_t>(text[i - 1]));
    PokeText(cell * 2 + 1, attribute);
  }
  Settings.textColumn = static_cast<uint8_t>(Settings.textColumn + text.size());
}

void PaintFrame() {
  CopyToText(0, BrowserFrame.data(), BrowserFrame.size());
}

void DrawStatusLine() {
  SetTextForeground(11);
  SetTextBackground(2);
  SetTextPosition(22, 23);
  PutText(currentDirectory);
}

void DrawListWindow() {
  const FileListRecord& list = FileList;
  // A window that reaches past the storage (400 entries, `top` 387 and more) draws the rows
  // beyond it as cleared entries rather than reading outside the list.
  static const FileEntry kCleared{};
  for (int i = 0; i < kListRows; ++i) {
    const int32_t n = list.top + i;
    const FileEntry& e = (n >= 0 && n < kFileListCapacity) ? list.entries[n] : kCleared;
    DrawListRow(e, static_cast<uint8_t>(kListFirstRow + i), n == list.cursor);
  }
  SetTextBackground(0);
  SetTextForeground(15);
  SetTextPosition(24, 24);
  StepBusyLight();
}

}  // namespace zentil
