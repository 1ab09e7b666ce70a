#include "browser/find_field.h"

#include <array>
#include <string>

#include "browser/display.h"
#include "platform/bios_data.h"
#include "platform/keyboard.h"
#include "platform/text_rows.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "state/settings.h"

namespace zentil {

namespace {

constexpr uint8_t kKeyEnter = 0x0D;
constexpr uint8_t kKeyEsc = 0x1B;
constexpr uint8_t kKeyBackspace = 0x08;

// The status line's colours, and the list bar's for the text.
constexpr uint8_t kLabelForeground = 11;
constexpr uint8_t kFieldBackground = 2;
constexpr uint8_t kTextForeground = 15;
constexpr uint8_t kTextBackground = 1;
// The status field ends at column 68.
constexpr uint8_t kFieldLastColumn = 68;

constexpr uint32_t kRowBytes = 80 * 2;

bool AllBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

void DrawField(const PString<kSearchTextLimit>& text) {
  SetTextForeground(kLabelForeground);
  SetTextBackground(kFieldBackground);
  SetTextPosition(kFindLabelColumn - 1, kFindRow);
  PutText("Find: ");
  SetTextForeground(kTextForeground);
  SetTextBackground(kTextBackground);
  PutText(text);
  std::string rest(kSearchTextLimit + 1 - text.length, ' ');
  PutText(rest);
  SetTextForeground(kLabelForeground);
  SetTextBackground(kFieldBackground);
  PutText(std::string(kFieldLastColumn - Settings.textColumn, ' '));
  SetCursorPosition(static_cast<uint8_t>(kFindTextColumn + text.length), kFindRow);
}

}  // namespace

FindKeyResult ApplyFindKey(PString<kSearchTextLimit>& text, uint8_t code, bool hasCharacter) {
  if (!hasCharacter || code == 0)
    return FindKeyResult::kIgnored;
  switch (code) {
    case kKeyEsc:
      return FindKeyResult::kClose;
    case kKeyEnter:
      return AllBlank(text.View()) ? FindKeyResult::kClose : FindKeyResult::kSearch;
    case kKeyBackspace:
      if (text.length == 0)
        return FindKeyResult::kIgnored;
      --text.length;
      return FindKeyResult::kEdited;
    default:
      break;
  }
  if (!IsSearchCharacter(code) || text.length >= kSearchTextLimit)
    return FindKeyResult::kIgnored;
  const char typed = static_cast<char>(code);
  text.Append(std::string_view(&typed, 1));
  return FindKeyResult::kEdited;
}

bool EditFindText(PString<kSearchTextLimit>& text) {
  std::array<uint8_t, kRowBytes> saved;
  CopyFromText(kFindRow * kRowBytes, saved.data(), saved.size());
  PString<kSearchTextLimit> edited = text;
  ShowCursor();
  DrawField(edited);
  FindKeyResult result = FindKeyResult::kIgnored;
  do {
    WaitVerticalRetrace();
    const uint8_t code = ReadKeyCode();
    if (code == 0)
      continue;
    result = ApplyFindKey(edited, code, extendedKey == 0);
    if (result == FindKeyResult::kEdited)
      DrawField(edited);
  } while (result != FindKeyResult::kSearch && result != FindKeyResult::kClose);
  HideCursor();
  CopyToText(kFindRow * kRowBytes, saved.data(), saved.size());
  if (result != FindKeyResult::kSearch)
    return false;
  text = edited;
  return true;
}

}  // namespace zentil
