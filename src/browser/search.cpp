#include "browser/search.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "browser/display.h"
#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/host_names.h"
#include "platform/timer.h"
#include "sauce/sauce.h"
#include "state/globals.h"
#include "state/settings.h"
#include "viewer/dispatch.h"

namespace zentil {

SearchRecord FileSearch;

namespace {

// ".." takes the first place of the list; the results share the rest.
constexpr size_t kResultRoom = kFileListCapacity - 1;
// The longest folder DOS takes as its current directory, drive and backslash included: the
// browser can show no folder deeper, and a result is opened from its own folder.
constexpr size_t kLongestFolder = 242;

constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kFileNotFound = 2;

template <size_t N>
PString<N> Padded(std::string_view text, char pad) {
  PString<N> s(text);
  s.PadTo(N, pad);
  return s;
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '\\')
    path += '\\';
  path.append(name);
  return path;
}

bool Matches(std::string_view text) {
  return ContainsFolded(text, FileSearch.folded);
}

FileEntry ParentEntry() {
  FileEntry e;
  e.name = Padded<kNameWidth>("..", '\0');
  e.title = Padded<kTitleWidth>("", ' ');
  e.author = Padded<kAuthorWidth>("Previous Directory", ' ');
  e.kind = kKindRootOrParent;
  return e;
}

FileEntry FoundEntry(std::string_view dosName, uint16_t kind) {
  FileEntry e;
  e.name = Padded<kNameWidth>(dosName, '\0');
  e.title = Padded<kTitleWidth>("", ' ');
  e.author = Padded<kAuthorWidth>("", ' ');
  e.kind = kind;
  return e;
}

void Keep(const FileEntry& entry, const std::string& folder) {
  SearchRecord& s = FileSearch;
  ++s.found;
  if (s.kept.size() < kResultRoom)
    s.kept.push_back(SearchResult{entry, folder});
  s.keptChanged = true;
}

// A folder or pack of the folder pass: found when it is a pack with the text in a name, read
// after the folder unless it has been met before.
void TakeFolder(SearchWalk& w) {
  const std::string_view name = w.rec.name.View();
  // Only plain directories, as the browser lists them: hidden and system ones stay out.
  if (w.rec.attr != kAttrDirectory || name == "." || name == "..")
    return;
  std::string path = Join(w.folder, name);
  if (path.size() > kLongestFolder) {
    ++FileSearch.notRead;
    return;
  }
  if (w.hostNames) {
    EntryDescription d;
    DescribeEntry(path.c_str(), d);
    if (dosError != 0)
      return;  // gone since the folder was listed
    if (d.identity != 0 && !w.met.insert(d.identity).second)
      return;
    if (d.kind == HostEntryKind::kPack && (Matches(name) || Matches(d.longName.View())))
      Keep(FoundEntry(name, kKindDirectory), w.folder);
  }
  w.inside.push_back(std::move(path));
}

// A file of the file pass: found by its 8.3 name, its long name or its SAUCE title, author or
// group. Programs are never found.
void TakeFile(SearchWalk& w) {
  const std::string_view name = w.rec.name.View();
  const PString<kNameWidth> stored = Padded<kNameWidth>(name, '\0');
  if (DispatchActionFor(ExtensionOf(stored)) == DispatchAction::kRunProgram)
    return;
  const std::string path = Join(w.folder, name);
  bool found = Matches(name);
  // An 8.3 name without a tilde is the long name itself in upper case; only an alias
  // (BASIS~N.EXT) stands for a longer one, which DOS is asked for.
  if (!found && w.hostNames && name.find('~') != std::string_view::npos) {
    EntryDescription d;
    DescribeEntry(path.c_str(), d);
    found = dosError == 0 && Matches(d.longName.View());
  }
  // The title and author are read for every file: to be found by, and to be shown if found.
  const std::optional<SauceRecord> sauce = ReadSauceRecordAtEnd(path.c_str());
  if (!found && sauce) {
    found = Matches(sauce->Title.View()) || Matches(sauce->Author.View()) ||
            Matches(sauce->Group.View());
  }
  if (!found)
    return;
  FileEntry e = FoundEntry(name, FilePictogram(stored));
  if (sauce) {
    e.title = sauce->Title;
    e.author = sauce->Author;
  }
  Keep(e, w.folder);
}

// The folder's own folders and packs are read next, in the order DOS gave them.
void FinishFolder(SearchWalk& w) {
  for (auto it = w.inside.rbegin(); it != w.inside.rend(); ++it)
    w.pending.push_back(std::move(*it));
  w.inside.clear();
  w.pass = SearchWalk::Pass::kNextFolder;
}

// The file pass lists what the browser's file pass lists: the files that match the mask.
void StartFilePass(SearchWalk& w) {
  FindFirst(Join(w.folder, Settings.fileMask.View()).c_str(), kAttrArchive, w.rec);
  if (dosError == 0)
    w.pass = SearchWalk::Pass::kFiles;
  else
    FinishFolder(w);
}

// One step of the walk: one directory search begun or one entry taken. False when nothing is
// left to read.
bool WalkStep() {
  SearchWalk& w = FileSearch.walk;
  switch (w.pass) {
    case SearchWalk::Pass::kNextFolder:
      if (w.pending.empty())
        return false;
      w.folder = std::move(w.pending.back());
      w.pending.pop_back();
      FindFirst(Join(w.folder, "*.*").c_str(), kAttrDirectory, w.rec);
      if (dosError == 0) {
        w.pass = SearchWalk::Pass::kFolders;
      } else if (dosError == kNoMoreFiles || dosError == kFileNotFound) {
        StartFilePass(w);  // an empty root: nothing in it but perhaps files of another mask
      } else {
        // A folder that cannot be read, or a pack that cannot be: passed over, and counted.
        ++FileSearch.notRead;
      }
      return true;
    case SearchWalk::Pass::kFolders:
      TakeFolder(w);
      FindNext(w.rec);
      if (dosError != 0)
        StartFilePass(w);
      return true;
    case SearchWalk::Pass::kFiles:
      TakeFile(w);
      FindNext(w.rec);
      if (dosError != 0)
        FinishFolder(w);
      return true;
  }
  return false;
}

// What the walk no longer needs once it is over: the folders still to read and those met.
void EndWalk() {
  FileSearch.walk = SearchWalk{};
  FileSearch.phase = SearchPhase::kShown;
}

bool NameBefore(const FileEntry& a, const FileEntry& b) {
  return std::lexicographical_compare(
      a.name.chars.begin(), a.name.chars.end(), b.name.chars.begin(), b.name.chars.end(),
      [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
}

}  // namespace

bool SearchActive() {
  return FileSearch.phase != SearchPhase::kOff;
}

bool SearchWalking() {
  return FileSearch.phase == SearchPhase::kWalking;
}

void StartSearch(std::string_view text) {
  SearchRecord& s = FileSearch;
  if (s.phase == SearchPhase::kOff) {
    s.startFolder = GetCurrentDirectory();
    s.savedList = FileList;
    s.savedBrowserState = Settings.browserState;
    s.savedSortMode = Settings.sortMode;
    s.savedMask = Settings.fileMask;
  }
  s.text = PString<kSearchTextLimit>(text);
  s.lastText = s.text;
  s.folded = FoldText437(s.text.View());
  s.found = 0;
  s.notRead = 0;
  s.stopped = false;
  s.kept.clear();
  s.keptChanged = true;
  s.walk = SearchWalk{};
  s.walk.hostNames = HostNamesPresent();
  const std::string start = GetCurrentDirectory().Str();
  if (s.walk.hostNames) {
    EntryDescription d;
    DescribeEntry(start.c_str(), d);
    if (dosError == 0 && d.identity != 0)
      s.walk.met.insert(d.identity);
  }
  s.walk.pending.push_back(start);
  s.phase = SearchPhase::kWalking;
  FileList.cursor = 0;
  FileList.top = 0;
  // A fresh frame: the status field is written over, never cleared, by what it shows.
  PaintFrame();
  ClearList();
}

void SearchStep(uint16_t passStart) {
  SearchRecord& s = FileSearch;
  if (s.phase == SearchPhase::kWalking) {
    bool more = true;
    do {
      more = WalkStep();
    } while (more && static_cast<uint16_t>(passStart - ReadTimerCount()) < kWalkClocksPerPass);
    if (!more)
      EndWalk();
  }
  if (s.keptChanged || FileList.count == 0)
    BuildResultsList();
  if (s.phase == SearchPhase::kShown)
    Settings.browserState = 0;
}

void StopSearch() {
  if (FileSearch.phase != SearchPhase::kWalking)
    return;
  FileSearch.stopped = true;
  EndWalk();
  BuildResultsList();
  Settings.browserState = 0;
}

void LeaveSearch() {
  SearchRecord& s = FileSearch;
  ChangeDirectory(s.startFolder);
  const bool back = dosError == 0;
  s.phase = SearchPhase::kOff;
  s.kept = {};
  s.walk = SearchWalk{};
  if (back) {
    FileList = s.savedList;
    Settings.browserState = s.savedBrowserState;
    // The list as it was, unless what it shows has changed meanwhile: a new mask reads the
    // folder again, a new order sorts it again; the cursor keeps its place either way.
    if (Settings.fileMask.View() != s.savedMask.View())
      ClearList();
    else if (Settings.sortMode != s.savedSortMode)
      RebuildListInPlace();
  } else {
    // The folder has gone: the list of wherever DOS is now.
    FileList.cursor = 0;
    ClearList();
  }
  PaintFrame();
  currentDirectory = GetCurrentDirectory();
}

const SearchResult* ListedResult(int32_t index) {
  const SearchRecord& s = FileSearch;
  if (index < 0 || index >= FileList.count || index >= kFileListCapacity)
    return nullptr;
  const int16_t k = s.listed[static_cast<size_t>(index)];
  return k >= 0 && static_cast<size_t>(k) < s.kept.size() ? &s.kept[static_cast<size_t>(k)]
                                                          : nullptr;
}

bool EnterResultPack(const SearchResult& result) {
  ChangeDirectory(ShortString(Join(result.folder, EntryPath(result.entry).View())));
  if (dosError != 0)
    return false;
  SearchRecord& s = FileSearch;
  s.phase = SearchPhase::kOff;
  s.kept = {};
  s.walk = SearchWalk{};
  FileList.cursor = 0;
  PaintFrame();
  ClearList();
  return true;
}

std::string SearchStatusText() {
  const SearchRecord& s = FileSearch;
  SearchProgress p;
  p.text = s.text.View();
  p.found = s.found;
  p.notRead = s.notRead;
  p.running = s.phase == SearchPhase::kWalking;
  p.stopped = s.stopped;
  return SearchStatusLine(p);
}

void BuildResultsList() {
  SearchRecord& s = FileSearch;
  FileListRecord& list = FileList;
  list.entries.fill(FileEntry{});
  s.listed.fill(-1);
  list.entries[0] = ParentEntry();
  list.count = 1;
  std::vector<size_t> order(s.kept.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // By name, as a folder's files are sorted; results of the same name keep the order found.
  if (Settings.sortMode == 1) {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return NameBefore(s.kept[a].entry, s.kept[b].entry);
    });
  }
  for (const size_t k : order) {
    list.entries[list.count] = s.kept[k].entry;
    s.listed[list.count] = static_cast<int16_t>(k);
    ++list.count;
  }
  list.firstFile = 1;
  // A cut list gives its last place to the marker that says how many are missing.
  uint32_t dropped = 0;
  if (s.found > s.kept.size()) {
    if (list.count == kFileListCapacity) {
      --list.count;
      s.listed[list.count] = -1;
    }
    dropped = s.found - (list.count - 1u);
  }
  list.lastFile = static_cast<int16_t>(list.count - 1);
  list.sauceNext = list.count;
  list.dropped = static_cast<uint16_t>(std::min<uint32_t>(dropped, 0xFFFF));
  if (dropped > 0) {
    list.entries[list.count] = CutListMarker(dropped);
    ++list.count;
  }
  s.keptChanged = false;
}

void ResetSearch() {
  FileSearch = SearchRecord{};
}

}  // namespace zentil
