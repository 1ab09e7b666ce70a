#include "browser/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "numbered_name.h"
#include "platform/dir_search.h"
#include "platform/dos_files.h"

namespace zentil {
namespace {

using testing::BrowserSession;
using testing::Bytes;
using testing::ListedNames;
using testing::NameOf;
using testing::TempFolder;
using testing::WithSauce;

PString<13> Name(std::string_view text) {
  PString<13> n(text);
  n.PadTo(13, '\0');
  return n;
}

// Builds the list of the current directory and reads every SAUCE record, as the browser loop's
// scan steps do one after the other.
void ScanAll() {
  int steps = 0;
  do {
    ScanStep();
  } while (Settings.browserState == 2 && ++steps < 1000);
}

// --- The sort ---------------------------------------------------------------------------------

struct NameLessCase {
  const char* a;
  const char* b;
  bool less;
};

TEST(NameLess, ComparesTheNulPaddedNamesByteByByte) {
  const NameLessCase cases[] = {
      {"B", "B.OLD", true},      {"B.OLD", "B", false},  {"B.OLD", "BA", true},
      {"BA", "B.OLD", false},    {"AB", "AB.ANS", true}, {"AB.ANS", "ABC", true},
      {"SAME", "SAME", true},     // equal names compare as less, so the sort takes the later one
      {"A\x80", "A\x7F", false},  // unsigned bytes
      {"Z", "\xE9", true},
  };
  for (const NameLessCase& c : cases)
    EXPECT_EQ(NameLess(Name(c.a), Name(c.b)), c.less) << c.a << " < " << c.b;
}

TEST(SortNames, SortsTheRangeAndMovesOnlyTheNames) {
  FileListRecord list;
  const std::vector<std::string> names{"TOP", "BA", "B.OLD", "ZED", "B", "LAST"};
  for (size_t i = 0; i < names.size(); ++i) {
    list.entries[i].name = Name(names[i]);
    list.entries[i].title = PString<35>(std::to_string(i));
    list.entries[i].kind = static_cast<uint16_t>(i);
  }
  SortNames(list, 1, 4);
  std::vector<std::string> sorted;
  for (size_t i = 0; i < names.size(); ++i)
    sorted.push_back(NameOf(list.entries[i]));
  EXPECT_EQ(sorted, (std::vector<std::string>{"TOP", "B", "B.OLD", "BA", "ZED", "LAST"}));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(list.entries[i].title.Str(), std::to_string(i));
    EXPECT_EQ(list.entries[i].kind, i);
  }
}

TEST(SortNames, AnEmptyOrSingleRangeIsLeftAlone) {
  FileListRecord list;
  list.entries[0].name = Name("B");
  list.entries[1].name = Name("A");
  SortNames(list, 0, -1);
  SortNames(list, 1, 1);
  EXPECT_EQ(NameOf(list.entries[0]), "B");
  EXPECT_EQ(NameOf(list.entries[1]), "A");
}

// --- Pictograms -------------------------------------------------------------------------------

TEST(FilePictogram, FirstMatchingSubstringOfTheNameDecides) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"FOO.GIF", kKindPicture},   {"FOO.GI", kKindOther},  {"FOO.PCX", kKindPicture},
      {"ART.ANS", kKindArt},       {"ART.BIN", kKindArt},   {"ART.---", kKindDashes},
      {"README", kKindOther},      {"ART.ASC", kKindOther}, {"ANS", kKindOther},
      {"art.ans", kKindOther},  // case-sensitive; DOS names are upper case
      {"A.GIF.ANS", kKindPicture}, {"A.ANSI", kKindArt},
  };
  for (const auto& [name, kind] : cases)
    EXPECT_EQ(FilePictogram(Name(name)), kind) << name;
}

// --- The directory scan -----------------------------------------------------------------------

TEST(BuildList, RootListsDirectoriesSortedThenFilesThenDrives) {
  TempFolder folder;
  folder.MakeFolder("BA");
  folder.MakeFolder("B.OLD");
  folder.MakeFolder("B");
  folder.Write("Z.ANS", Bytes(10));
  folder.Write("A.GIF", Bytes(10));
  BrowserSession session(folder);
  ScanStep();

  EXPECT_EQ(ListedNames(),
            (std::vector<std::string>{"B", "B.OLD", "BA", "A.GIF", "Z.ANS", "C:           "}));
  EXPECT_EQ(FileList.firstFile, 3);
  EXPECT_EQ(FileList.lastFile, 4);
  for (int i = 0; i < 3; ++i) {
    const FileEntry& e = FileList.entries[i];
    EXPECT_EQ(e.kind, kKindDirectory);
    EXPECT_EQ(e.title.Str(), std::string(35, ' '));
    EXPECT_EQ(e.author.Str(), std::string(20, ' '));
    EXPECT_EQ(e.name.length, 13);
  }
  EXPECT_EQ(FileList.entries[0].name.Str(), std::string("B") + std::string(12, '\0'));
  EXPECT_EQ(FileList.entries[3].kind, kKindPicture);
  EXPECT_EQ(FileList.entries[4].kind, kKindArt);
  const FileEntry& drive = FileList.entries[5];
  EXPECT_EQ(drive.kind, kKindDrive);
  EXPECT_EQ(drive.title.Str(), "Local drive" + std::string(24, ' '));
  EXPECT_EQ(drive.author.Str(), "Fix'ed" + std::string(14, ' '));
  // The frame is painted once the list is built.
  EXPECT_EQ(testing::TextAt(23, 4, 18), "Current Directory:");
}

TEST(BuildList, SubdirectoryStartsWithRootAndParentWhichTheSortLeavesOnTop) {
  TempFolder folder;
  folder.MakeFolder("ART/ZZ");
  folder.MakeFolder("ART/AA");
  BrowserSession session(folder, "ART");
  ScanStep();

  ASSERT_GE(FileList.count, 4);
  EXPECT_EQ(NameOf(FileList.entries[0]), "/");
  EXPECT_EQ(FileList.entries[0].author.Str(), "Root Directory      ");
  EXPECT_EQ(FileList.entries[0].kind, kKindRootOrParent);
  EXPECT_EQ(NameOf(FileList.entries[1]), "..");
  EXPECT_EQ(FileList.entries[1].author.Str(), "Previous Directory  ");
  EXPECT_EQ(FileList.entries[1].kind, kKindRootOrParent);
  EXPECT_EQ(NameOf(FileList.entries[2]), "AA");
  EXPECT_EQ(NameOf(FileList.entries[3]), "ZZ");
  EXPECT_EQ(FileList.entries[3].kind, kKindDirectory);
  EXPECT_EQ(FileList.firstFile, 4);
  EXPECT_EQ(FileList.lastFile, 3);  // no files
}

TEST(BuildList, WithoutSortingKeepsTheOrderOfTheDirectorySearch) {
  TempFolder folder;
  // DOS lists these as B.ANS, A.ANS, C.ANS (host order, upper case first).
  folder.Write("c.ans", Bytes(10));
  folder.Write("B.ANS", Bytes(10));
  folder.Write("a.ans", Bytes(10));
  BrowserSession session(folder);
  std::vector<std::string> dosOrder;
  SearchRec rec;
  FindFirst("C:\\*.*", kAttrArchive, rec);
  while (dosError == 0) {
    dosOrder.push_back(rec.name.Str());
    FindNext(rec);
  }
  ASSERT_EQ(dosOrder.size(), 3u);
  ASSERT_FALSE(std::is_sorted(dosOrder.begin(), dosOrder.end()))
      << "the test needs an unsorted order";

  Settings.sortMode = 0;
  ScanStep();
  std::vector<std::string> listed = ListedNames();
  listed.pop_back();  // the drive
  EXPECT_EQ(listed, dosOrder);

  for (const uint8_t mode : {uint8_t{1}, uint8_t{0}, uint8_t{7}}) {
    Settings.sortMode = mode;
    RebuildListInPlace();
    ScanStep();
    listed = ListedNames();
    listed.pop_back();
    if (mode == 1) {
      EXPECT_EQ(listed, (std::vector<std::string>{"A.ANS", "B.ANS", "C.ANS"}));
    } else {
      EXPECT_EQ(listed, dosOrder) << "sortMode " << int{mode};
    }
  }
}

TEST(BuildList, MaskSelectsFilesButEveryDirectoryAndDriveIsListed) {
  TempFolder folder;
  folder.MakeFolder("PICS");
  folder.MakeFolder("OLD.ANS");
  folder.Write("ONE.ANS", Bytes(10));
  folder.Write("TWO.BIN", Bytes(10));
  folder.Write("THREE.ANS", Bytes(10));
  folder.Write("README", Bytes(10));
  BrowserSession session(folder);
  Settings.fileMask = PString<13>("*.ANS");
  ScanStep();
  EXPECT_EQ(ListedNames(),
            (std::vector<std::string>{"OLD.ANS", "PICS", "ONE.ANS", "THREE.ANS", "C:           "}));
}

TEST(BuildList, HiddenAndSystemEntriesStayOut) {
  TempFolder folder;
  folder.MakeFolder(".hidden");
  folder.Write(".profile", Bytes(10));
  folder.Write("SHOWN.ANS", Bytes(10));
  BrowserSession session(folder);
  ScanStep();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"SHOWN.ANS", "C:           "}));
}

TEST(BuildList, LabelsTheFirstCdRomDriveAndTheOthersByTheDriveQuery) {
  TempFolder folder;
  TempFolder d, e, f, g;
  BrowserSession session(folder, "", [&](machine::MachineConfig& c) {
    c.extraDrives = {{'D', d.path().string(), machine::DriveKind::kRemovable},
                     {'E', e.path().string(), machine::DriveKind::kCdRom},
                     {'F', f.path().string(), machine::DriveKind::kCdRom},
                     {'G', g.path().string(), machine::DriveKind::kNetwork}};
  });
  ScanStep();
  struct Label {
    std::string name, title, author;
  };
  std::vector<Label> labels;
  for (int i = FileList.lastFile + 1; i < FileList.count; ++i) {
    const FileEntry& entry = FileList.entries[i];
    EXPECT_EQ(entry.kind, kKindDrive);
    labels.push_back({entry.name.Str(), entry.title.Str(), entry.author.Str()});
  }
  auto pad = [](std::string s, size_t n) { return s + std::string(n - s.size(), ' '); };
  const std::vector<std::vector<std::string>> expected{
      {"C:", "Local drive", "Fix'ed"},     {"D:", "Local drive", "Removable"},
      {"E:", "CD-ROM drive", "Removable"},  // the first letter the CD-ROM extensions report
      {"F:", "Remote drive", "Fix'ed"},     // a further one, as the drive query labels it
      {"G:", "Remote drive", "Fix'ed"},
  };
  ASSERT_EQ(labels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(labels[i].name, pad(expected[i][0], 13));
    EXPECT_EQ(labels[i].title, pad(expected[i][1], 35));
    EXPECT_EQ(labels[i].author, pad(expected[i][2], 20));
  }
}

TEST(BuildList, AnEmptyRootListsOnlyTheDrivesAndEndsTheScanWithoutReadingThem) {
  TempFolder folder;
  BrowserSession session(folder);
  ScanStep();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"C:           "}));
  EXPECT_EQ(FileList.firstFile, 0);
  EXPECT_EQ(FileList.lastFile, -1);
  EXPECT_EQ(Settings.browserState, 0);
  EXPECT_EQ(FileList.entries[0].title.Str(), "Local drive" + std::string(24, ' '));
}

// More than 400 entries: the drives keep their places, the surplus files are dropped and one
// last line before the drives says how many.
TEST(BuildList, ACutListKeepsTheDrivesAndSaysHowManyAreMissing) {
  TempFolder folder;
  TempFolder d;
  for (int i = 0; i < 10; ++i)
    folder.MakeFolder(test::NumberedName("DIR", i));
  for (int i = 0; i < 420; ++i)
    folder.Write(test::NumberedName("F", 1000 + i, ".ANS"), Bytes(4));
  BrowserSession session(folder, "", [&](machine::MachineConfig& c) {
    c.extraDrives = {{'D', d.path().string(), machine::DriveKind::kRemovable}};
  });
  ScanAll();

  ASSERT_EQ(FileList.count, kFileListCapacity);
  EXPECT_EQ(FileList.firstFile, 10);
  EXPECT_EQ(FileList.lastFile, 396);  // 397 directories and files in all
  EXPECT_EQ(FileList.dropped, 430 - 397);
  const FileEntry& marker = FileList.entries[397];
  EXPECT_EQ(marker.name.Str(), std::string(13, '\0'));
  EXPECT_EQ(marker.title.Str(), "... 33 more not listed" + std::string(13, ' '));
  EXPECT_EQ(marker.kind, kKindDashes);
  EXPECT_EQ(NameOf(FileList.entries[398]), "C:           ");
  EXPECT_EQ(NameOf(FileList.entries[399]), "D:           ");
  EXPECT_EQ(Settings.browserState, 0);
}

TEST(BuildList, ExactlyFullNeedsNoMarker) {
  TempFolder folder;
  for (int i = 0; i < 399; ++i)
    folder.Write(test::NumberedName("F", 1000 + i), Bytes(4));
  BrowserSession session(folder);
  ScanStep();
  EXPECT_EQ(FileList.count, kFileListCapacity);
  EXPECT_EQ(FileList.dropped, 0);
  EXPECT_EQ(FileList.lastFile, 398);
  EXPECT_EQ(NameOf(FileList.entries[398]), "F1398");
  EXPECT_EQ(NameOf(FileList.entries[399]), "C:           ");
}

TEST(BuildList, DirectoriesThatFillTheListLeaveNoPlaceForFiles) {
  TempFolder folder;
  for (int i = 0; i < 401; ++i)
    folder.MakeFolder(test::NumberedName("D", 1000 + i));
  folder.Write("A.ANS", Bytes(4));
  BrowserSession session(folder);
  ScanAll();
  ASSERT_EQ(FileList.count, kFileListCapacity);
  EXPECT_EQ(FileList.firstFile, 398);
  EXPECT_EQ(FileList.lastFile, 397);  // no files
  EXPECT_EQ(FileList.dropped, 4);     // three directories and the file
  EXPECT_EQ(NameOf(FileList.entries[397]), "D1397");
  EXPECT_EQ(FileList.entries[397].kind, kKindDirectory);
  EXPECT_EQ(FileList.entries[398].title.Str(), "... 4 more not listed" + std::string(14, ' '));
  EXPECT_EQ(NameOf(FileList.entries[399]), "C:           ");
  EXPECT_EQ(Settings.browserState, 0);
}

TEST(FillNextSauce, ReadsOneFileAPassInListOrderAndKeepsBlanksWithoutARecord) {
  TempFolder folder;
  folder.MakeFolder("SUB");
  folder.Write("A.ANS", WithSauce(Bytes(300), "First title", "First author"));
  folder.Write("B.ANS", Bytes(100));  // right after a file with a record
  folder.Write("C.ANS", WithSauce(Bytes(10), "Third", "Someone"));
  folder.Write("D.ANS", Bytes(5));  // shorter than a record
  BrowserSession session(folder);

  ScanStep();  // builds the list and reads A.ANS
  EXPECT_EQ(FileList.sauceNext, 2);
  EXPECT_EQ(FileList.entries[1].title.Str(), "First title" + std::string(24, ' '));
  EXPECT_EQ(FileList.entries[1].author.Str(), "First author        ");
  EXPECT_EQ(FileList.entries[3].title.Str(), std::string(35, ' '));  // not read yet
  EXPECT_EQ(Settings.browserState, 2);

  ScanStep();
  ScanStep();
  EXPECT_EQ(FileList.entries[2].title.Str(), std::string(35, ' '));
  EXPECT_EQ(FileList.entries[2].author.Str(), std::string(20, ' '));
  EXPECT_EQ(FileList.entries[3].title.Str(), "Third" + std::string(30, ' '));
  EXPECT_EQ(Settings.browserState, 2);
  ScanStep();
  EXPECT_EQ(FileList.entries[4].title.Str(), std::string(35, ' '));
  EXPECT_EQ(Settings.browserState, 0);
  // Directories and drives keep their own texts.
  EXPECT_EQ(FileList.entries[0].author.Str(), std::string(20, ' '));
  EXPECT_EQ(FileList.entries[5].title.Str(), "Local drive" + std::string(24, ' '));
}

TEST(FillNextSauce, ASingleFileGetsItsRecordAndEndsTheScan) {
  TempFolder folder;
  folder.Write("ONLY.ANS", WithSauce(Bytes(40), "Alone", "Me"));
  BrowserSession session(folder);
  ScanStep();
  EXPECT_EQ(FileList.entries[0].title.Str(), "Alone" + std::string(30, ' '));
  EXPECT_EQ(FileList.entries[0].author.Str(), "Me" + std::string(18, ' '));
  EXPECT_EQ(Settings.browserState, 0);
}

TEST(FillNextSauce, LeavesNoFileOpen) {
  TempFolder folder;
  for (int i = 0; i < 30; ++i)
    folder.Write(test::NumberedName("F", i, ".ANS"), WithSauce(Bytes(10), "T", "A"));
  BrowserSession session(folder);
  ScanAll();
  // DOS has twenty handles; a scan that left files open would have run out of them.
  uint16_t handle = 0xFFFF;
  FileOpen("F0.ANS", 0, handle);
  EXPECT_EQ(dosError, 0);
  ASSERT_NE(handle, 0xFFFF);
  FileClose(handle);
  EXPECT_EQ(FileList.entries[29].title.Str(), "T" + std::string(34, ' '));
}

TEST(ClearList, ZeroesEveryEntryAndAsksForAScan) {
  TempFolder folder;
  folder.Write("A.ANS", Bytes(10));
  BrowserSession session(folder);
  ScanAll();
  ASSERT_EQ(Settings.browserState, 0);
  ClearList();
  EXPECT_EQ(FileList.count, 0);
  EXPECT_EQ(Settings.browserState, 2);
  const FileEntry zero{};
  for (const FileEntry& e : FileList.entries) {
    EXPECT_EQ(e.name.Str(), zero.name.Str());
    EXPECT_EQ(e.kind, 0);
  }
}

TEST(RebuildListInPlace, RereadsTheDirectoryOverTheOldEntries) {
  TempFolder folder;
  folder.Write("A.ANS", WithSauce(Bytes(10), "Title", "Author"));
  BrowserSession session(folder);
  ScanAll();
  FileList.cursor = 1;
  RebuildListInPlace();
  EXPECT_EQ(FileList.count, 0);
  EXPECT_EQ(Settings.browserState, 2);
  EXPECT_EQ(NameOf(FileList.entries[0]), "A.ANS");  // not cleared
  ScanAll();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A.ANS", "C:           "}));
  EXPECT_EQ(FileList.entries[0].title.Str(), "Title" + std::string(30, ' '));
  EXPECT_EQ(FileList.cursor, 1);
}

}  // namespace
}  // namespace zentil
