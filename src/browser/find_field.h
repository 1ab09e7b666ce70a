// Ctrl+F in the browser: a one-line field over the status line, in the browser's colours, where
// the text to search for is typed. It is edited as the file mask is: printable characters are
// added (at most 30), Backspace takes the last one away, keys without a character do nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "browser/search_text.h"
#include "platform/strings.h"

namespace zentil {

// Where the field lies: "Find:" from column 23 of row 23, the text from column 29, in a blue box
// one cell longer than the longest text, so that the cursor has its place after the last one.
inline constexpr uint8_t kFindRow = 23;
inline constexpr uint8_t kFindLabelColumn = 23;
inline constexpr uint8_t kFindTextColumn = 29;

// What one key does to the text being edited.
enum class FindKeyResult : uint8_t {
  kEdited,   // a character added or taken away
  kIgnored,  // a key with nothing to add, or a character past the limit
  kSearch,   // Enter with a text that is not all blanks
  kClose,    // Esc, or Enter with nothing to search for
};

// `code` as ReadKeyCode gives it; `hasCharacter` false for a key without a character (a function
// or cursor key), whose scan code is never a character of the text.
FindKeyResult ApplyFindKey(PString<kSearchTextLimit>& text, uint8_t code, bool hasCharacter);

// Shows the field with `text` in it and edits it until Enter or Esc, a retrace at a time. Returns
// true when the search should begin, with `text` as typed; false, with `text` as it was, when
// the field was closed. The status line is as it was afterwards.
bool EditFindText(PString<kSearchTextLimit>& text);

}  // namespace zentil
