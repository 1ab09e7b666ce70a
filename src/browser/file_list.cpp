#include "browser/file_list.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "browser/display.h"
#include "platform/cdrom_network.h"
#include "platform/dir_search.h"
#include "platform/dos_files.h"
#include "platform/drives.h"
#include "sauce/sauce.h"
#include "state/globals.h"
#include "state/settings.h"

namespace zentil {

FileListRecord FileList;

namespace {

template <size_t N>
PString<N> Padded(std::string_view text, char pad) {
  PString<N> s(text);
  s.PadTo(N, pad);
  return s;
}

bool Contains(const PString<kNameWidth>& name, std::string_view part) {
  return std::string_view(name.chars.data(), name.chars.size()).find(part) !=
         std::string_view::npos;
}

// The current directory followed by `mask`, with a "\" in between unless the directory already
// ends in one, as a NUL-terminated DOS path.
void SearchPath(std::string_view mask, std::array<char, 256>& out) {
  ShortString path = currentDirectory;
  if (path.length == 0 || path[path.length - 1u] != '\\')
    path.Append("\\");
  path.Append(mask);
  ToZ(out.data(), path);
}

int PresentDrives(const DriveTable& drives) {
  return static_cast<int>(
      std::count_if(drives.begin(), drives.end(), [](const DriveInfo& d) { return d.present; }));
}

// Appends `entry` while there is room below `limit`; counts it as dropped otherwise.
void AppendWithin(FileListRecord& list, int limit, const FileEntry& entry) {
  if (list.count >= limit) {
    ++list.dropped;
    return;
  }
  list.entries[list.count] = entry;
  ++list.count;
}

FileEntry DirectoryEntry(std::string_view dosName) {
  FileEntry e;
  e.name = Padded<kNameWidth>(dosName == "." ? std::string_view("/") : dosName, '\0');
  e.title = Padded<kTitleWidth>("", ' ');
  if (e.name[0] == '/') {
    e.author = Padded<kAuthorWidth>("Root Directory", ' ');
    e.kind = kKindRootOrParent;
  } else if (e.name[0] == '.') {
    e.author = Padded<kAuthorWidth>("Previous Directory", ' ');
    e.kind = kKindRootOrParent;
  } else {
    e.author = Padded<kAuthorWidth>("", ' ');
    e.kind = kKindDirectory;
  }
  return e;
}

FileEntry PlainFileEntry(std::string_view dosName) {
  FileEntry e;
  e.name = Padded<kNameWidth>(dosName, '\0');
  e.title = Padded<kTitleWidth>("", ' ');
  e.author = Padded<kAuthorWidth>("", ' ');
  return e;
}

FileEntry DriveEntry(uint8_t drive, const DriveInfo& info, bool isFirstCdRom) {
  FileEntry e;
  const char label[2] = {static_cast<char>('A' + drive), ':'};
  e.name = Padded<kNameWidth>(std::string_view(label, 2), ' ');
  if (isFirstCdRom) {
    e.title = Padded<kTitleWidth>("CD-ROM drive", ' ');
    e.author = Padded<kAuthorWidth>("Removable", ' ');
  } else {
    e.title = Padded<kTitleWidth>(info.remote ? "Remote drive" : "Local drive", ' ');
    e.author = Padded<kAuthorWidth>(info.fixed ? "Fix'ed" : "Removable", ' ');
  }
  e.kind = kKindDrive;
  return e;
}

}  // namespace

bool NameLess(const PString<kNameWidth>& a, const PString<kNameWidth>& b) {
  for (size_t i = 0; i < kNameWidth; ++i) {
    const auto x = static_cast<uint8_t>(a.chars[i]);
    const auto y = static_cast<uint8_t>(b.chars[i]);
    if (x != y)
      return x < y;
  }
  return true;
}

void SortNames(FileListRecord& list, int first, int last) {
  for (int p = first; p <= last; ++p) {
    int smallest = p;
    for (int i = p + 1; i <= last; ++i) {
      if (NameLess(list.entries[i].name, list.entries[smallest].name))
        smallest = i;
    }
    const PString<kNameWidth> name = list.entries[smallest].name;
    for (int i = smallest; i > p; --i)
      list.entries[i].name = list.entries[i - 1].name;
    list.entries[p].name = name;
  }
}

uint16_t FilePictogram(const PString<kNameWidth>& name) {
  if (Contains(name, ".GIF"))
    return kKindPicture;
  if (Contains(name, ".ANS"))
    return kKindArt;
  if (Contains(name, ".BIN"))
    return kKindArt;
  // The VGA art formats with their own fonts and colours, and the two BBS colour-code texts.
  for (const char* extension : {".XB", ".ADF", ".IDF", ".TND", ".PCB", ".AVT"}) {
    if (Contains(name, extension))
      return kKindArt;
  }
  if (Contains(name, ".---"))
    return kKindDashes;
  if (Contains(name, ".PCX"))
    return kKindPicture;
  return kKindOther;
}

bool IsDriveEntry(const FileEntry& entry) {
  return entry.name.chars[1] == ':';
}

bool IsDirectoryEntry(const FileEntry& entry) {
  return entry.kind == kKindRootOrParent || entry.kind == kKindDirectory;
}

PString<kNameWidth> EntryPath(const FileEntry& entry) {
  const std::string_view stored = entry.name.View();
  return PString<kNameWidth>(stored.substr(0, stored.find('\0')));
}

FileEntry CutListMarker(uint32_t dropped) {
  FileEntry e = PlainFileEntry("");
  e.title = Padded<kTitleWidth>("... " + std::to_string(dropped) + " more not listed", ' ');
  e.kind = kKindDashes;
  return e;
}

FileEntry PackCutMarker(bool damaged, uint32_t unreached) {
  FileEntry e = PlainFileEntry("");
  e.title =
      Padded<kTitleWidth>(damaged ? std::string("... the rest of the pack is damaged")
                                  : "... " + std::to_string(unreached) + " past the pack's limit",
                          ' ');
  e.kind = kKindDashes;
  return e;
}

void BuildList() {
  FileListRecord& list = FileList;
  DriveTable drives;
  QueryDrives(drives);
  // Every present drive keeps its entry; directories and files share the rest.
  const int room = kFileListCapacity - PresentDrives(drives);
  list.dropped = 0;
  std::array<char, 256> path{};
  SearchRec rec;

  // Directory pass: plain directories only, so hidden and system ones stay out of the list.
  SearchPath("*.*", path);
  FindFirst(path.data(), kAttrDirectory, rec);
  while (dosError == 0) {
    if (rec.attr == kAttrDirectory)
      AppendWithin(list, room, DirectoryEntry(rec.name.View()));
    FindNext(rec);
  }

  // The root and parent entries stay on top in the order in which DOS gave them.
  int firstSortable = 0;
  if (list.count > 0 && list.entries[0].name[0] == '/')
    firstSortable = 1;
  if (list.count > 1 && list.entries[1].name[0] == '.')
    firstSortable = 2;
  if (Settings.sortMode == 1)
    SortNames(list, firstSortable, list.count - 1);

  // File pass: ordinary files that match the mask; the archive attribute leaves out hidden and
  // system files and directories.
  list.firstFile = list.count;
  SearchPath(Settings.fileMask.View(), path);
  FindFirst(path.data(), kAttrArchive, rec);
  while (dosError == 0) {
    AppendWithin(list, room, PlainFileEntry(rec.name.View()));
    FindNext(rec);
  }
  if (Settings.sortMode == 1)
    SortNames(list, list.firstFile, list.count - 1);
  // A folder of a pack whose listing stops short says so in a marker of its own.
  std::array<char, 256> folder{};
  ToZ(folder.data(), currentDirectory);
  const PackFolderInfo pack = QueryPackFolder(folder.data());
  const bool packCut = pack.state != PackListingState::kWhole;
  // A cut list gives its last places before the drives to the markers: the one that says how
  // many entries are missing takes the last file, or the last directory when no file fitted.
  auto markers = [&] { return (list.dropped > 0 ? 1 : 0) + (packCut ? 1 : 0); };
  while (list.count > 0 && list.count + markers() > room) {
    --list.count;
    ++list.dropped;
    list.firstFile = std::min(list.firstFile, list.count);
  }
  list.lastFile = static_cast<int16_t>(list.count - 1);

  // The pictograms go by the names, so they are given only after the sort.
  for (int i = list.firstFile; i <= list.lastFile; ++i)
    list.entries[i].kind = FilePictogram(list.entries[i].name);

  if (list.dropped > 0)
    AppendWithin(list, kFileListCapacity, CutListMarker(list.dropped));
  if (packCut) {
    AppendWithin(list, kFileListCapacity,
                 PackCutMarker(pack.state == PackListingState::kDamaged, pack.unreached));
  }

  // Drive pass. Only the first CD-ROM letter the redirector reports is labelled as one.
  const bool cdRom = CdRedirectorPresent() && CdDriveCount() > 0;
  const int cdDrive = cdRom ? CdFirstDrive() : -1;
  for (uint8_t d = 0; d < drives.size(); ++d) {
    if (drives[d].present)
      AppendWithin(list, kFileListCapacity, DriveEntry(d, drives[d], d == cdDrive));
  }

  list.sauceNext = list.firstFile;
  PaintFrame();
}

void FillNextSauce() {
  FileListRecord& list = FileList;
  if (list.sauceNext <= list.lastFile) {
    FileEntry& e = list.entries[list.sauceNext];
    char path[kNameWidth + 1];
    ToZ(path, EntryPath(e));
    ReadSauceTitleAndAuthor(path, e.title, e.author);
    ++list.sauceNext;
    if (list.sauceNext > list.lastFile)
      Settings.browserState = 0;
  } else {
    Settings.browserState = 0;
  }
}

void ScanStep() {
  if (FileList.count == 0)
    BuildList();
  FillNextSauce();
}

void ClearList() {
  FileList.count = 0;
  FileList.entries.fill(FileEntry{});
  FileList.dropped = 0;
  Settings.browserState = 2;
}

void RebuildListInPlace() {
  FileList.count = 0;
  Settings.browserState = 2;
}

}  // namespace zentil
