// The browser's file list: the root and parent entries, the subdirectories, the files that match
// the mask and the drives, each with a pictogram, a title and an author, and the scan that fills
// it in two phases (the whole list at once, then one file's SAUCE record per call).
#pragma once

#include <array>
#include <cstdint>

#include "platform/strings.h"

namespace zentil {

// Pictogram codes: the high byte is the left cell's character, the low byte the right cell's, in
// the browser font.
inline constexpr uint16_t kKindRootOrParent = 0xC2C3;  // open folder with a return arrow
inline constexpr uint16_t kKindDirectory = 0xC0C1;     // closed folder
inline constexpr uint16_t kKindDrive = 0xC7C8;         // disk drive
inline constexpr uint16_t kKindPicture = 0xC5C6;       // GIF and PCX
inline constexpr uint16_t kKindArt = 0xC9CA;           // ANS, BIN and the VGA art formats
inline constexpr uint16_t kKindDashes = 0x2D2D;        // "---" files
inline constexpr uint16_t kKindOther = 0xC420;         // dog-eared page and a blank

inline constexpr size_t kNameWidth = 13;
inline constexpr size_t kTitleWidth = 35;
inline constexpr size_t kAuthorWidth = 20;

struct FileEntry {
  PString<kNameWidth> name;  // NUL-padded DOS name, "/" root, ".." parent, "X:" space-padded drive
  PString<kTitleWidth> title;    // always 35 characters
  PString<kAuthorWidth> author;  // always 20 characters
  uint16_t kind = 0;
};

inline constexpr int kFileListCapacity = 400;

struct FileListRecord {
  std::array<FileEntry, kFileListCapacity> entries{};
  uint16_t count = 0;  // 0: the next scan step builds the list
  int32_t cursor = 0;  // the selected entry
  int32_t top = 0;     // the entry on the first row of the list window
  uint16_t firstFile = 0;
  int16_t lastFile = -1;  // firstFile - 1 when there are no files, which is -1 in a root
  uint16_t sauceNext = 0;
  // Directories and files that did not fit. A cut list ends its files with one marker entry that
  // says how many are missing.
  uint32_t dropped = 0;
};

// The one list, read and written directly by the browser and the screens it opens.
extern FileListRecord FileList;

// Byte-wise comparison of two 13-character names; true also when they are equal, so that the
// sort takes the later of two equal names.
bool NameLess(const PString<kNameWidth>& a, const PString<kNameWidth>& b);

// Selection sort of the names of entries first..last; only the names move, which is enough
// because every entry of such a range has the same title, author and kind when it is sorted.
void SortNames(FileListRecord& list, int first, int last);

// The pictogram of a file entry by the substrings of its 13-character name.
uint16_t FilePictogram(const PString<kNameWidth>& name);

// How the browser tells the entries apart: a drive has ":" as its second character, a directory
// one of the two folder pictograms; anything else is a file.
bool IsDriveEntry(const FileEntry& entry);
bool IsDirectoryEntry(const FileEntry& entry);

// The name with its NUL padding cut off: the DOS name relative to the current directory.
PString<kNameWidth> EntryPath(const FileEntry& entry);

// The marker entry of a cut list: blank name, dashes, and "... N more not listed" as its title.
FileEntry CutListMarker(uint32_t dropped);
// The marker entry of a folder of a pack whose listing stops short: "... N past the pack's limit"
// when it stopped at its bound, "... the rest of the pack is damaged" when it stopped at damage.
FileEntry PackCutMarker(bool damaged, uint32_t unreached);

// Builds the whole list from `currentDirectory` and the drives, then paints the browser frame.
void BuildList();
// Reads the SAUCE record of the next file, or ends the scan.
void FillNextSauce();
// One step of the scan: builds the list when it is empty, then reads one SAUCE record.
void ScanStep();
// Empties the list, every entry zero, and asks for a new scan.
void ClearList();
// Asks for the same directory to be read again; the entries are overwritten one for one.
void RebuildListInPlace();

}  // namespace zentil
