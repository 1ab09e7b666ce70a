// The decisions of a search that need no machine: the code page 437 case folding, the match, the
// characters the field takes, what one key does to the field, and the status line.
#include "browser/search_text.h"

#include <gtest/gtest.h>

#include <string>

#include "browser/find_field.h"

namespace zentil {
namespace {

TEST(SearchText, FoldsTheCapitalsOfCodePage437) {
  struct Case {
    uint8_t capital;
    uint8_t small;
  };
  const Case pairs[] = {
      {'A', 'a'},   {'Z', 'z'}, {0x80, 0x87},  // Ç ç
      {0x9A, 0x81},                            // Ü ü
      {0x90, 0x82},                            // É é
      {0x8E, 0x84},                            // Ä ä
      {0x8F, 0x86},                            // Å å
      {0x92, 0x91},                            // Æ æ
      {0x99, 0x94},                            // Ö ö
      {0xA5, 0xA4},                            // Ñ ñ
      {0xE4, 0xE5},                            // Σ σ
      {0xE8, 0xED},                            // Φ φ
  };
  for (const Case& c : pairs) {
    EXPECT_EQ(FoldCase437(c.capital), c.small) << int{c.capital};
    EXPECT_EQ(FoldCase437(c.small), c.small) << int{c.small};
  }
  // Everything else is its own lower case: digits, signs, the small letters without a capital
  // in the code page, the block and line characters.
  for (const int same : {0x30, 0x40, 0x5B, 0x60, 0x7B, 0x83, 0x85, 0xA0, 0xB0, 0xDB, 0xE1, 0xFF}) {
    EXPECT_EQ(FoldCase437(static_cast<uint8_t>(same)), same) << same;
  }
  int folded = 0;
  for (int c = 0; c < 256; ++c)
    folded += FoldCase437(static_cast<uint8_t>(c)) != c ? 1 : 0;
  EXPECT_EQ(folded, 26 + 10) << "no other character changes";
}

TEST(SearchText, FindsThePartInAnyCase) {
  struct Case {
    std::string_view text;
    std::string_view part;
    bool found;
  };
  const Case cases[] = {
      {"ACID Productions", "acid", true},
      {"the acid trip.ans", "ACID", true},
      {"ACiD", "aCId", true},
      {"Lord Jazz / ACiD", "jazz / a", true},
      {"\x90"
       "COLE",
       "\x82"
       "cole",
       true},  // ÉCOLE, école
      {"ECOLE",
       "\x82"
       "cole",
       false},  // no accent dropped
      {"acid", "acids", false},
      {"aci", "acid", false},
      {"", "a", false},
      {"anything", "", true},
      {"Title      ", "title ", true},  // the padding of a field is part of it
      {std::string_view("ac\0id", 5), "acid", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContainsFolded(c.text, FoldText437(c.part)), c.found) << c.text << " / " << c.part;
}

TEST(SearchText, TheFieldTakesPrintableCharacters) {
  for (int code = 0; code < 256; ++code) {
    const bool printable = code >= 0x20 && code != 0x7F;
    EXPECT_EQ(IsSearchCharacter(static_cast<uint8_t>(code)), printable) << code;
  }
}

TEST(SearchText, OneKeyInTheField) {
  struct Case {
    const char* before;
    uint8_t code;
    bool hasCharacter;
    FindKeyResult result;
    const char* after;
  };
  const Case cases[] = {
      {"ac", 'i', true, FindKeyResult::kEdited, "aci"},
      {"ac", 0x82, true, FindKeyResult::kEdited, "ac\x82"},  // é typed with Alt and the keypad
      {"ac", ' ', true, FindKeyResult::kEdited, "ac "},
      {"aci", 0x08, true, FindKeyResult::kEdited, "ac"},
      {"", 0x08, true, FindKeyResult::kIgnored, ""},
      {"ac", 0x3B, false, FindKeyResult::kIgnored, "ac"},  // F1: its scan code is ";"
      {"ac", 0x48, false, FindKeyResult::kIgnored, "ac"},  // Up: "H"
      {"ac", 0x09, true, FindKeyResult::kIgnored, "ac"},   // Tab
      {"ac", 0x06, true, FindKeyResult::kIgnored, "ac"},   // Ctrl+F again
      {"ac", 0x7F, true, FindKeyResult::kIgnored, "ac"},
      {"012345678901234567890123456789", 'x', true, FindKeyResult::kIgnored,
       "012345678901234567890123456789"},
      {"acid", 0x0D, true, FindKeyResult::kSearch, "acid"},
      {"", 0x0D, true, FindKeyResult::kClose, ""},
      {"   ", 0x0D, true, FindKeyResult::kClose, "   "},
      {"acid", 0x1B, true, FindKeyResult::kClose, "acid"},
  };
  for (const Case& c : cases) {
    PString<kSearchTextLimit> text(c.before);
    EXPECT_EQ(ApplyFindKey(text, c.code, c.hasCharacter), c.result) << c.before << " " << c.code;
    EXPECT_EQ(text.Str(), c.after) << c.before << " " << c.code;
  }
}

TEST(SearchText, TheStatusLineFitsTheFieldWithItsCounts) {
  struct Case {
    SearchProgress progress;
    std::string line;
  };
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  const Case cases[] = {
      {{"acid", 3, 0, false, false}, "Search: acid (3 found)"},
      {{"acid", 3, 0, true, false}, "Searching: acid (3 found)"},
      {{"acid", 12, 2, false, false}, "Search: acid (12 found, 2 not read)"},
      {{"acid", 12, 0, false, true}, "Search: acid (12 found, stopped)"},
      {{"acid", 0, 1, false, true}, "Search: acid (0 found, 1 not read, stopped)"},
      // Too long for the 46 characters: the text gives way, never the counts.
      {{"abcdefghijklmnopqrstuvwxyz0", 7, 0, false, false},
       "Search: abcdefghijklmnopqrstuvwxyz0 (7 found)"},
      {{thirty, 7, 0, false, false}, "Search: abcdefghijklmnopqrstuvwxy... (7 found)"},
      {{thirty, 100000, 0, true, false}, "Searching: abcdefghijklmnopq... (100000 found)"},
      {{thirty, 100000, 12, false, true}, "Search: . (100000 found, 12 not read, stopped)"},
      // Counts that do not fit even without the text are cut at the field's end.
      {{thirty, 1000000, 123456, false, true}, "Search:  (1000000 found, 123456 not read, stop"},
  };
  for (const Case& c : cases) {
    const std::string line = SearchStatusLine(c.progress);
    std::string expected = c.line;
    if (expected.size() < kStatusFieldWidth)
      expected.append(kStatusFieldWidth - expected.size(), ' ');
    EXPECT_EQ(line, expected);
    EXPECT_EQ(line.size(), kStatusFieldWidth) << c.line;
  }
}

}  // namespace
}  // namespace zentil
