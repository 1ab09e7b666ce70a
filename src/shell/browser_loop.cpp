#include "shell/browser_loop.h"

#include "browser/display.h"
#include "platform/drives.h"
#include "platform/keyboard.h"
#include "platform/text_rows.h"
#include "platform/vga.h"
#include "screens/info_screens.h"
#include "screens/setup_screen.h"
#include "state/globals.h"
#include "state/settings.h"
#include "state/start_entry.h"
#include "viewer/dispatch.h"

namespace zentil {

namespace {

constexpr uint8_t kPageRows = 9;  // PgUp and PgDn move by 9 entries, not by a window height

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

void Act(uint8_t code) {
  const BrowserCommand command = BrowserCommandFor(code);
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
  DrawStatusLine();
  DrawListWindow();
  Act(ReadKeyCode());
  WrapSettings();
  const ListPosition p = KeepListPositionInRange({FileList.cursor, FileList.top}, FileList.count);
  FileList.cursor = p.cursor;
  FileList.top = p.top;
  if (Settings.browserState == 2)
    ScanStep();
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
  HideCursor();
  do {
    BrowserPass();
    if (startEntry.length > 0 && FileList.count > 0)
      OpenStartEntry();
  } while (Settings.quitRequested == 0);
}

}  // namespace zentil
