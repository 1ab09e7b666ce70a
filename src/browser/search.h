// Finding art in a collection: a walk from the current folder through its subfolders and every
// pack in them (packs inside packs too), over the same DOS searches the browser's list is built
// from, so that it sees exactly what the browser would show there. An entry is found when the
// text is part of its 8.3 name, its long host name, or its SAUCE title, author or group, in any
// case. Programs and folders are never found; a pack is, by its names.
//
// The walk runs inside the browser loop, a slice of each frame at a time, so the list, the busy
// light and the count on the status line move while it works and the keys stay live; Esc ends
// it early with what it has found. The results are then shown as a folder is: ".." first, each
// entry with its 8.3 name and SAUCE title in the File Sort order, cut at the list's 400 entries
// with the marker of a cut list. A result is opened from its own folder or pack; ".." and Esc
// lead back to the folder the search began in, with its list and cursor as they were.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "browser/file_list.h"
#include "browser/search_text.h"
#include "platform/dir_search.h"
#include "platform/strings.h"

namespace zentil {

enum class SearchPhase : uint8_t {
  kOff,      // the browser shows a folder
  kWalking,  // the walk runs; the list shows what it has found so far
  kShown,    // the walk is over; the list shows the results
};

struct SearchResult {
  FileEntry entry;     // the 8.3 name, SAUCE title and author and pictogram, as a folder lists it
  std::string folder;  // the drive-prefixed DOS path of the folder or pack that holds it
};

// Where the walk stands: the folder it reads, the search running in it, and the folders and
// packs still to read.
struct SearchWalk {
  enum class Pass : uint8_t { kNextFolder, kFolders, kFiles };
  Pass pass = Pass::kNextFolder;
  std::vector<std::string> pending;  // the next folder to read last
  std::string folder;                // the folder being read
  std::vector<std::string> inside;   // its folders and packs, read after it
  SearchRec rec;
  // The identities of the folders and packs met so far: one met again (through a symbolic link
  // or a bind mount) is not read a second time, so no link can lead the walk round in a loop.
  std::unordered_set<uint64_t> met;
  bool hostNames = false;  // whether DOS tells long names, packs and identities
};

struct SearchRecord {
  SearchPhase phase = SearchPhase::kOff;
  PString<kSearchTextLimit> text;      // as typed
  std::string folded;                  // the same, folded for matching
  PString<kSearchTextLimit> lastText;  // what the search field shows when it opens
  uint32_t found = 0;
  uint32_t notRead = 0;
  bool stopped = false;

  // The first results in the order found, as many as the list can show besides "..".
  std::vector<SearchResult> kept;
  bool keptChanged = false;
  // For each entry of the list, the result it shows; -1 for ".." and the marker.
  std::array<int16_t, kFileListCapacity> listed{};

  // The folder the search began in, and its list as the user left it.
  ShortString startFolder;
  FileListRecord savedList;
  uint8_t savedBrowserState = 0;
  uint8_t savedSortMode = 0;
  PString<13> savedMask;

  SearchWalk walk;
};

// The one search, read by the browser loop and the status line.
extern SearchRecord FileSearch;

// The virtual time, in timer input clocks, the walk may take of each frame, counted from the
// start of the browser's pass: about 11 ms of the 14.3 ms of a 70 Hz frame, so that the pass is
// done before the next retrace begins and the loop keeps its pace.
inline constexpr uint16_t kWalkClocksPerPass = 13125;

bool SearchActive();
bool SearchWalking();

// Starts a search for `text` (1 to 30 characters, code page 437) from the current directory. The
// folder's list is kept to come back to; a search started from the results of another keeps the
// folder that one began in.
void StartSearch(std::string_view text);

// One step, while `browserState` is 2: a slice of the walk, counted from `passStart` (the timer
// count at the start of the pass), then the list of what has been found; once the walk is over,
// or when the list was emptied (a sort toggle, a new mask), the list of the results.
void SearchStep(uint16_t passStart);

// Esc while the walk runs: it ends here, with what it has found.
void StopSearch();

// ".." or Esc in the results: back to the folder the search began in, its list and cursor as
// they were (read again when the mask or the sort order changed meanwhile).
void LeaveSearch();

// The result list entry `index` shows, or null for "..", the marker and what lies past the list.
const SearchResult* ListedResult(int32_t index);

// Leaves the results for the pack `result` names, as Enter on it in its folder would: DOS goes
// into it and its list is read. False, with nothing changed, when it cannot be entered.
bool EnterResultPack(const SearchResult& result);

// The status line's text while a search is active, padded to the field's width.
std::string SearchStatusText();

// The list of the results: ".." and the results kept, in the File Sort order, with the marker
// of a cut list when more were found than it can show. Complete at once: every title was read
// by the walk.
void BuildResultsList();

// Back to no search at all, as at program start.
void ResetSearch();

}  // namespace zentil
