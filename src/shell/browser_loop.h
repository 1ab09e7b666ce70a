// The browser loop: the program's main loop between start-up and shutdown. Each pass waits for
// the vertical retrace, redraws the status line and the list window, polls one key, acts on it,
// wraps the settings and the list position, and lets a pending directory scan take one step.
// It never waits for a key, so the list, the busy light and the SAUCE titles advance while the
// user does nothing.
#pragma once

#include <cstdint>

#include "browser/file_list.h"

namespace zentil {

// What a key code asks of the browser. A code is a character code, or the BIOS scan code of a
// key without a character, so each code stands for two keys ("H" and Up, "D" and F10).
enum class BrowserCommand : uint8_t {
  kOpenEntry,         // Enter
  kHelp,              // F1, ";"
  kSauceInformation,  // F7, "A"
  kSetup,             // F10, "D"
  kCursorUp,          // Up, "H"
  kCursorDown,        // Down, "P"
  kPageUp,            // PgUp, "I"
  kPageDown,          // PgDn, "Q"
  kHome,              // Home, "G"
  kEnd,               // End, "O"
  kFind,              // Ctrl+F (character 06h): the search field
  kSetting,           // a key of the settings table, Esc included
  kDiscard,           // no key, or one that means nothing here: throw away the typed-ahead keys
};

BrowserCommand BrowserCommandFor(uint8_t code);

// The cursor after a movement command, before the range rules; other commands leave it.
int32_t MovedCursor(BrowserCommand command, int32_t cursor, uint16_t count);

struct ListPosition {
  int32_t cursor = 0;
  int32_t top = 0;
  friend bool operator==(const ListPosition&, const ListPosition&) = default;
};

// The range rules, in this order: the cursor not below 0, not past the last entry of a non-empty
// list; the 14-row window follows the cursor just far enough to show it on its first or last row.
ListPosition KeepListPositionInRange(ListPosition position, uint16_t count);

// What Enter does with an entry.
enum class EntryAction : uint8_t {
  kSelectDrive,      // ":" as the second character of the name
  kChangeDirectory,  // one of the two folder pictograms
  kDispatchFile,     // anything else with a name
  kNothing,          // no name: a cleared entry or the marker of a cut list
};

EntryAction EntryActionFor(const FileEntry& entry);

// The entry under the cursor, or a cleared entry when the cursor lies outside the storage.
const FileEntry& EntryUnderCursor();

// Runs passes until `quitRequested` is set, then returns for the shutdown.
void RunBrowser();

// One pass of the loop: the wait for the vertical retrace, then the rest of the pass.
void BrowserPass();
// What a pass does after the retrace: redraw, one key, the wraps and, while a scan is pending,
// one scan step.
void BrowserPassAfterRetrace();

}  // namespace zentil
