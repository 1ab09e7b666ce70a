#include "shell/browser_loop.h"

#include "browser/display.h"
#include "browser/find_field.h"
#include "browser/search.h"
#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/keyboard.h"
#include "platform/text_rows.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "screens/info_screens.h"
#include "screens/setup_screen.h"
#include "state/globals.h"
#include "state/settings.h"
#include "state/start_entry.h"
#include "viewer/dispatch.h"
#include "viewer/view_file.h"

namespace zentil {

namespace {

constexpr uint8_t kPageRows = 9;  // PgUp and PgDn move by 9 entries, not by a window height
constexpr uint8_t kKeyEscape = 0x1B;
constexpr uint8_t kKeyFind = 0x06;  // Ctrl+F: the BIOS gives character 06h, scan code 21h

void DiscardTypedAheadKeys() {
  while (ReadKeyCode() != 0) {
  }
}

// After a drive or directory change the list starts again at the top, on a fresh frame.
void StartListAgain() {
  FileList.cursor = 0;
  PaintFrame();
  ClearList();
}

void OpenSelectedEntry() {
  // A copy: opening a drive or a directory clears the list the entry lives in.
  const FileEntry entry = EntryUnderCursor();
  switch (EntryActionFor(entry)) {
    case EntryAction::kSelectDrive:
      // A drive that cannot be selected leaves the current one, which is listed afresh.
      SetCurrentDrive(static_cast<uint8_t>(entry.name[0] - 'A'));
      StartListAgain();
      break;
    case EntryAction::kChangeDirectory:
      // "/" is the root of the current drive and ".." the parent, as DOS reads them. A change
      // that fails (the directory was removed since the scan) leaves the current directory,
      // which is listed afresh like any other.
      ChangeDirectory(ShortString(EntryPath(entry).View()));
      StartListAgain();
      break;
    case EntryAction::kDispatchFile:
      DispatchFile(entry.name);
      break;
    case EntryAction::kNothing:
      break;
  }
  // A drive change, a directory change or a program the dispatcher ran may have moved DOS.
  PaintFrame();
  currentDirectory = GetCurrentDirectory();
}

// Once the first scan step has built the list, the file the run was started on is opened as
// Enter would open it, with the cursor on it, so that Esc from the viewer leaves the user there.
// A file the list does not show (hidden, or past a cut list's end) is opened by its name all the
// same, and the cursor stays where it is.
void OpenStartEntry() {
  const PString<13> wanted = startEntry;
  startEntry = PString<13>{};
  for (int32_t i = 0; i < FileList.count && i < kFileListCapacity; ++i) {
    if (EntryPath(FileList.entries[i]).View() == wanted.View()) {
      FileList.cursor = i;
      const ListPosition p = KeepListPositionInRange({i, FileList.top}, FileList.count);
      FileList.top = p.top;
      OpenSelectedEntry();
      return;
    }
  }
  PString<13> name = wanted;
  name.PadTo(kNameWidth, '\0');
  DispatchFile(name);
  PaintFrame();
  currentDirectory = GetCurrentDirectory();
}

// Ctrl+F: the field, then the walk from the current folder.
void Find() {
  PString<kSearchTextLimit> text = FileSearch.lastText;
  if (EditFindText(text))
    StartSearch(text.View());
}

// The path of a result, as a line about it names it.
std::string ResultPath(const SearchResult& result) {
  std::string path = result.folder;
  if (path.empty() || path.back() != '\\')
    path += '\\';
  return path.append(EntryPath(result.entry).View());
}

// Enter in the results. A file is shown from its own folder or pack, DOS back in the folder the
// search began in afterwards, so that the results and their cursor are as they were.
void OpenSearchResult() {
  const SearchResult* listed = ListedResult(FileList.cursor);
  if (listed == nullptr) {
    if (EntryActionFor(EntryUnderCursor()) == EntryAction::kChangeDirectory)
      LeaveSearch();  // ".."
    return;
  }
  // A copy: entering a pack ends the search and its results.
  const SearchResult result = *listed;
  if (IsDirectoryEntry(result.entry)) {
    if (!EnterResultPack(result))
      ShowFailureLine(OpenFailureLine(ResultPath(result), dosError));
  } else {
    ChangeDirectory(ShortString(result.folder));
    if (dosError != 0) {
      // The folder has gone since the walk: nothing else of the same name is shown instead.
      ShowFailureLine(OpenFailureLine(ResultPath(result), dosError));
    } else {
      DispatchFile(result.entry.name);
      ChangeDirectory(FileSearch.startFolder);
    }
  }
  PaintFrame();
  currentDirectory = GetCurrentDirectory();
}

// F7 in the results: the record is read in the result's folder.
void ShowSearchResultInformation() {
  const SearchResult* listed = ListedResult(FileList.cursor);
  if (listed == nullptr) {
    ShowSauceInformation(EntryUnderCursor());  // "..", the marker: nothing is opened
    return;
  }
  const SearchResult result = *listed;
  ChangeDirectory(ShortString(result.folder));
  if (dosError != 0) {
    ShowFailureLine(OpenFailureLine(ResultPath(result), dosError));
    PaintFrame();
    return;
  }
  ShowSauceInformation(result.entry);
  ChangeDirectory(FileSearch.startFolder);
}

// While the walk runs, the list can be looked through and Esc ends the walk; every other key is
// thrown away, as a key that means nothing is.
void ActWhileWalking(BrowserCommand command, uint8_t code) {
  switch (command) {
    case BrowserCommand::kCursorUp:
    case BrowserCommand::kCursorDown:
    case BrowserCommand::kPageUp:
    case BrowserCommand::kPageDown:
    case BrowserCommand::kHome:
    case BrowserCommand::kEnd:
      FileList.cursor = MovedCursor(command, FileList.cursor, FileList.count);
      return;
    default:
      break;
  }
  if (code == kKeyEscape)
    StopSearch();
  else
    DiscardTypedAheadKeys();
}

// The keys that mean something else in the results than in a folder. Returns whether the key
// was taken.
bool ActOnResults(BrowserCommand command, uint8_t code) {
  if (code == kKeyEscape) {
    LeaveSearch();
    return true;
  }
  switch (command) {
    case BrowserCommand::kOpenEntry:
      OpenSearchResult();
      return true;
    case BrowserCommand::kSauceInformation:
      ShowSearchResultInformation();
      return true;
    default:
      return false;
  }
}

void Act(uint8_t code) {
  const BrowserCommand command = BrowserCommandFor(code);
  if (SearchWalking())
    return ActWhileWalking(command, code);
  if (SearchActive() && ActOnResults(command, code))
    return;
  switch (command) {
    case BrowserCommand::kOpenEntry:
      OpenSelectedEntry();
      break;
    case BrowserCommand::kHelp:
      ShowHelpScreen();
      break;
    case BrowserCommand::kSauceInformation:
      ShowSauceInformation(EntryUnderCursor());
      break;
    case BrowserCommand::kSetup:
      ShowSetupScreen();
      break;
    case BrowserCommand::kFind:
      Find();
      break;
    case BrowserCommand::kCursorUp:
    case BrowserCommand::kCursorDown:
    case BrowserCommand::kPageUp:
    case BrowserCommand::kPageDown:
    case BrowserCommand::kHome:
    case BrowserCommand::kEnd:
      FileList.cursor = MovedCursor(command, FileList.cursor, FileList.count);
      break;
    case BrowserCommand::kSetting:
      // The sort toggle rebuilds the same directory in the new order; the cursor keeps its index.
      if (ApplySettingsKey(Settings, code) == SettingsKeyResult::kRebuildList)
        RebuildListInPlace();
      break;
    case BrowserCommand::kDiscard:
      DiscardTypedAheadKeys();
      break;
  }
}

}  // namespace

BrowserCommand BrowserCommandFor(uint8_t code) {
  switch (code) {
    case 0x0D:
      return BrowserCommand::kOpenEntry;
    case 0x3B:
      return BrowserCommand::kHelp;
    case 0x41:
      return BrowserCommand::kSauceInformation;
    case 0x44:
      return BrowserCommand::kSetup;
    case 0x48:
      return BrowserCommand::kCursorUp;
    case 0x50:
      return BrowserCommand::kCursorDown;
    case 0x49:
      return BrowserCommand::kPageUp;
    case 0x51:
      return BrowserCommand::kPageDown;
    case 0x47:
      return BrowserCommand::kHome;
    case 0x4F:
      return BrowserCommand::kEnd;
    case kKeyFind:
      return BrowserCommand::kFind;
    default:
      break;
  }
  for (const SettingsKey& key : kSettingsKeys) {
    if (key.code == code)
      return BrowserCommand::kSetting;
  }
  return BrowserCommand::kDiscard;
}

int32_t MovedCursor(BrowserCommand command, int32_t cursor, uint16_t count) {
  switch (command) {
    case BrowserCommand::kCursorUp:
      return cursor - 1;
    case BrowserCommand::kCursorDown:
      return cursor + 1;
    case BrowserCommand::kPageUp:
      return cursor - kPageRows;
    case BrowserCommand::kPageDown:
      return cursor + kPageRows;
    case BrowserCommand::kHome:
      return 0;
    case BrowserCommand::kEnd:
      return count;  // one past the last entry; the range rules bring it back
    default:
      return cursor;
  }
}

ListPosition KeepListPositionInRange(ListPosition p, uint16_t count) {
  if (p.cursor < 0)
    p.cursor = 0;
  if (count > 0 && p.cursor > count - 1)
    p.cursor = count - 1;
  if (p.cursor < p.top)
    p.top = p.cursor;
  if (p.top + (kListRows - 1) < p.cursor)
    p.top = p.cursor - (kListRows - 1);
  return p;
}

EntryAction EntryActionFor(const FileEntry& entry) {
  if (IsDriveEntry(entry))
    return EntryAction::kSelectDrive;
  if (IsDirectoryEntry(entry))
    return EntryAction::kChangeDirectory;
  if (entry.name[0] == '\0')
    return EntryAction::kNothing;
  return EntryAction::kDispatchFile;
}

const FileEntry& EntryUnderCursor() {
  // An empty list does not hold the cursor to any range, so PgDn can move it past the storage.
  static const FileEntry kCleared{};
  const int32_t n = FileList.cursor;
  return (n >= 0 && n < kFileListCapacity) ? FileList.entries[n] : kCleared;
}

void BrowserPass() {
  WaitVerticalRetrace();
  BrowserPassAfterRetrace();
}

void BrowserPassAfterRetrace() {
  // The walk's share of the frame is counted from here, right after the retrace.
  const bool walking = SearchWalking();
  const uint16_t passStart = walking ? ReadTimerCount() : 0;
  DrawStatusLine();
  DrawListWindow();
  Act(ReadKeyCode());
  WrapSettings();
  const ListPosition p = KeepListPositionInRange({FileList.cursor, FileList.top}, FileList.count);
  FileList.cursor = p.cursor;
  FileList.top = p.top;
  if (Settings.browserState == 2) {
    // A search that began in this pass has the rest of it from now on.
    if (SearchActive())
      SearchStep(walking ? passStart : ReadTimerCount());
    else
      ScanStep();
  }
}

void RunBrowser() {
  // The list is still empty: this shows the directory and fourteen blank rows over what the
  // start-up report left; the frame comes with the first scan.
  DrawStatusLine();
  DrawListWindow();
  ResetSettingsForStart();
  FileList.cursor = 0;
  FileList.top = 0;
  FileList.count = 0;
  ResetSearch();
  HideCursor();
  do {
    BrowserPass();
    if (startEntry.length > 0 && FileList.count > 0)
      OpenStartEntry();
    if (startSearch.length > 0 && FileList.count > 0) {
      const PString<30> text = startSearch;
      startSearch = PString<30>{};
      StartSearch(text.View());
    }
  } while (Settings.quitRequested == 0);
}

}  // namespace zentil
