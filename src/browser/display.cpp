#include "browser/display.h"

#include <algorithm>

#include "browser/file_list.h"
#include "browser/search.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "state/globals.h"
#include "state/settings.h"

namespace zentil {

namespace {

constexpr uint32_t kColumns = 80;
constexpr char kLeftHalfBlock = '\xDD';
constexpr char kRightHalfBlock = '\xDE';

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
  const char pictogram[3] = {static_cast<char>(e.kind >> 8), static_cast<char>(e.kind & 0xFF), ' '};
  PutText(std::string_view(pictogram, 3));
  // The full widths, whatever the stored lengths: a cleared entry draws as blanks.
  PutText(std::string_view(e.name.chars.data(), e.name.chars.size()));
  PutText(std::string_view(e.title.chars.data(), e.title.chars.size()));
  // Control characters 1 to 30 in the author are left out, and the rest moves left; NUL shows
  // as a blank in the browser font.
  std::array<char, kAuthorWidth> author;
  size_t shown = 0;
  for (const char c : e.author.chars) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0 || b > 30)
      author[shown++] = c;
  }
  PutText(std::string_view(author.data(), shown));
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
  // The cells of the whole string go to text memory in one copy; memory is linear, so a string
  // that runs past column 79 continues on the next row as cell by cell writes would.
  std::array<uint8_t, 2 * 255> cells;
  const size_t length = std::min(text.size(), size_t{255});
  const auto attribute =
      static_cast<uint8_t>(Settings.textBackground * 16 + Settings.textForeground);
  for (size_t i = 0; i < length; ++i) {
    cells[2 * i] = static_cast<uint8_t>(text[i]);
    cells[2 * i + 1] = attribute;
  }
  const uint32_t first = Settings.textRow * kColumns + Settings.textColumn + 1;
  CopyToText(first * 2, cells.data(), 2 * length);
  Settings.textColumn = static_cast<uint8_t>(Settings.textColumn + length);
}

void PaintFrame() {
  CopyToText(0, BrowserFrame.data(), BrowserFrame.size());
}

void DrawStatusLine() {
  SetTextForeground(11);
  SetTextBackground(2);
  SetTextPosition(22, 23);
  // While a search is active the field says what it looks for and how much it has found.
  if (SearchActive())
    PutText(SearchStatusText());
  else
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
