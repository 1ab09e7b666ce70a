// What a search looks for and what the browser says about it: the code page 437 case folding by
// which a text is found in names and SAUCE fields, the characters the search field takes, and
// the line the status field shows while a search runs and after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zentil {

// The most characters the search field holds.
inline constexpr size_t kSearchTextLimit = 30;

// The lower-case form of a code page 437 character: A-Z, and the accented and Greek capitals
// that have a small letter in the code page (Ç ü é ä å É æ ö Ü ñ, Σ Φ); every other byte is its
// own lower case. The small letters without a capital in the code page (â à ê ...) stay as they
// are, and no accent is dropped: "e" does not find "é".
uint8_t FoldCase437(uint8_t c);

// `text` with every character folded.
std::string FoldText437(std::string_view text);

// Whether `folded` (already folded) is part of `text`, ignoring case. An empty `folded` is part
// of every text.
bool ContainsFolded(std::string_view text, std::string_view folded);

// Whether the search field takes a typed character: the printable characters of the code page,
// the space and the characters above 7Fh included; control characters and DEL are not.
bool IsSearchCharacter(uint8_t code);

// The status field is 46 characters wide, from column 23 of row 23 to column 68.
inline constexpr size_t kStatusFieldWidth = 46;

struct SearchProgress {
  std::string_view text;  // as typed
  uint32_t found = 0;     // every match, also those past the end of a cut list
  uint32_t notRead = 0;   // folders and packs passed over because they could not be read
  bool running = false;
  bool stopped = false;  // ended by Esc before the walk was done
};

// "Search: TEXT (N found)", "Searching: TEXT (N found)" while it runs, with ", K not read" and
// ", stopped" in the brackets when they apply; the text is shortened with "..." so that the
// counts fit in the field (and the line cut at its end when even they do not), and the line is
// padded with blanks to the field's width so that it covers whatever the field held.
std::string SearchStatusLine(const SearchProgress& progress);

}  // namespace zentil
