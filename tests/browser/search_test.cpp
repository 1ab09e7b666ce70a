// Finding art in a collection, end to end: the browser loop on a headless machine over a
// temporary folder, Ctrl+F and the text typed through the keyboard controller, the walk through
// folders and packs frame by frame, and the results used as the user uses them.
#include "browser/search.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "machine/dos_fixture.h"
#include "machine/pack_writer.h"
#include "numbered_name.h"
#include "state/start_entry.h"
#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using testing::BrowserSession;
using testing::ListedNames;
using testing::NameOf;
using testing::ScreenText;
using testing::TempFolder;
using testing::TextAt;
using testing::ViewerBrowser;
using zentil::testing::MakePack;

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// An ANSI piece whose SAUCE record holds `title`, `author` and `group`.
std::string Piece(const std::string& body, const std::string& title, const std::string& author,
                  const std::string& group = "") {
  std::string record(128, ' ');
  record.replace(0, 7, "SAUCE00");
  record.replace(7, title.size(), title);
  record.replace(42, author.size(), author);
  record.replace(62, group.size(), group);
  record.replace(82, 8, "19960101");
  record[94] = 1;
  record[95] = 1;
  record[96] = 80;
  record[97] = 0;
  std::fill(record.begin() + 98, record.end(), '\0');
  return body + "\x1A" + record;
}

bool SearchOver() {
  return FileSearch.phase == SearchPhase::kShown && Settings.browserState == 0;
}

// The results in the list as "FOLDER\NAME", the folder as DOS names it.
std::set<std::string> Results() {
  std::set<std::string> found;
  for (int i = 0; i < FileList.count; ++i) {
    if (const SearchResult* r = ListedResult(i))
      found.insert(r->folder + "\\" + NameOf(r->entry));
  }
  return found;
}

std::string StatusField() {
  std::string text = ScreenText(23, 23, 46);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

int IndexOf(const std::string& name) {
  for (int i = 0; i < FileList.count; ++i) {
    if (NameOf(FileList.entries[i]) == name)
      return i;
  }
  return -1;
}

// Gives the permissions back at the end, so that the folder can be removed.
struct LockedFolder {
  std::filesystem::path path;
  explicit LockedFolder(std::filesystem::path p) : path(std::move(p)) { chmod(path.c_str(), 0); }
  ~LockedFolder() { chmod(path.c_str(), 0755); }
};

// A collection with the text "acid" in each of the places a search looks, and in places it must
// not find.
struct Collection {
  explicit Collection(const TempFolder& folder) {
    // Found: by the long host name alone (its alias is THEACI~1.ANS), by the 8.3 alias alone (the
    // long name has dots between the letters), by the title, the author and the group, a piece
    // inside a ZIP inside a ZIP, and a pack by its name.
    folder.Write("ART/the acid trip.ans", Bytes("long name\r\n"));
    folder.Write("ART/a.c.i.d.ans", Bytes("alias\r\n"));
    folder.Write("ART/TITLE.ANS", Bytes(Piece("title\r\n", "Acid Rain", "Someone")));
    folder.Write("ART/GROUPS/AUTHOR.ANS", Bytes(Piece("author\r\n", "Untitled", "acidic")));
    folder.Write("ART/GROUPS/GROUP.BIN", Bytes(Piece("group\r\n", "Logo", "Nobody", "ACiD Prod")));
    const std::string inner =
        MakePack({{"DEEP.ANS", Piece("\x1B[1mDEEP INSIDE\r\n", "deep aCId", "Nest")},
                  {"OTHER.ANS", Piece("other\r\n", "Other", "Nest")}});
    folder.Write("ART/OUTER.ZIP",
                 Bytes(MakePack({{"INNER.ZIP", inner}, {"README.TXT", "nothing here"}})));
    folder.Write("ART/ACIDPACK.ZIP", Bytes(MakePack({{"PLAIN2.ANS", "plain"}})));
    // Not found: a program, a folder, a hidden file, a piece without the text, a piece in a
    // folder that cannot be read; and a pack that cannot be read.
    folder.Write("ART/ACID.EXE", Bytes("MZ"));
    folder.Write("ART/ACIDDIR/NOPE.ANS", Bytes(Piece("nope\r\n", "Nope", "Nope")));
    folder.Write("ART/.acid.ans", Bytes("hidden\r\n"));
    folder.Write("ART/PLAIN.ANS", Bytes(Piece("plain\r\n", "Plain", "Plain", "Plain")));
    folder.Write("ART/LOCKED/SECRET.ANS", Bytes(Piece("secret\r\n", "acid", "acid")));
    folder.Write("ART/BROKEN.ZIP", Bytes("not a pack at all"));
  }
  const std::set<std::string> found{
      "C:\\ART\\THEACI~1.ANS",
      "C:\\ART\\ACID~2.ANS",  // ".acid.ans", hidden, has ACID~1.ANS
      "C:\\ART\\TITLE.ANS",         "C:\\ART\\GROUPS\\AUTHOR.ANS",
      "C:\\ART\\GROUPS\\GROUP.BIN", "C:\\ART\\OUTER.ZIP\\INNER.ZIP\\DEEP.ANS",
      "C:\\ART\\ACIDPACK.ZIP",
  };
};

// Every file and folder below `root` with its size and time, to tell that nothing was written.
std::set<std::string> Snapshot(const std::filesystem::path& root) {
  std::set<std::string> entries;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    lstat(it->path().c_str(), &st);
    entries.insert(it->path().string() + " " + std::to_string(st.st_size) + " " +
                   std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
  }
  return entries;
}

TEST(Search, FindsExactlyTheEntriesWithTheText) {
  TempFolder folder;
  const Collection collection(folder);
  const LockedFolder locked(folder.path() / "ART" / "LOCKED");
  // Without the capabilities that let root read any folder, so that the lock counts here too.
  zentil::machine::testing::WithoutFilePrivileges ordinaryUser;
  const std::set<std::string> before = Snapshot(folder.path());
  DIR* probe = opendir((folder.path() / "ART" / "LOCKED").c_str());
  const bool lockHolds = probe == nullptr;
  if (probe != nullptr)
    closedir(probe);
  std::set<std::string> expected = collection.found;
  if (!lockHolds)
    expected.insert("C:\\ART\\LOCKED\\SECRET.ANS");
  const std::string notRead = lockHolds ? "2 not read" : "1 not read";

  BrowserSession s(folder, "ART");
  s.UntilScanned()
      .Keys("Ctrl+F")
      .Type("acid")
      .Keys("Enter")
      .Until(SearchOver)
      .Redrawn()
      .Check([&] {
        EXPECT_EQ(Results(), expected);
        EXPECT_EQ(FileSearch.found, expected.size());
        EXPECT_EQ(StatusField(),
                  "Search: acid (" + std::to_string(expected.size()) + " found, " + notRead + ")");
        EXPECT_EQ(NameOf(FileList.entries[0]), "..");
        // As a folder lists them: pictograms, titles and authors.
        const int deep = IndexOf("DEEP.ANS");
        ASSERT_GE(deep, 0);
        EXPECT_EQ(FileList.entries[deep].kind, kKindArt);
        EXPECT_EQ(FileList.entries[deep].title.Str().substr(0, 9), "deep aCId");
        EXPECT_EQ(FileList.entries[deep].author.Str().substr(0, 4), "Nest");
        EXPECT_EQ(FileList.entries[IndexOf("ACIDPACK.ZIP")].kind, kKindDirectory);
        // Sorted by name after "..", as File Sort says.
        const std::vector<std::string> names = ListedNames();
        EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end())) << names.size();
        EXPECT_EQ(currentDirectory.Str(), "C:\\ART") << "DOS stays where the search began";
      })
      .Keys("Esc")  // out of the results, so that the last Esc ends the program
      .Run();
  EXPECT_EQ(Snapshot(folder.path()), before) << "nothing was written";
}

// The text is matched in any case, the letters of code page 437 too: "école" finds "ÉCOLE".
// The search is the one `--find` starts with.
TEST(Search, IgnoresCaseInCodePage437AndStartsFromTheCommandLine) {
  TempFolder folder;
  folder.Write("ART/ECOLE.ANS", Bytes(Piece("x\r\n",
                                            "\x90"
                                            "COLE DE NUIT",
                                            "x")));
  folder.Write("ART/ECOLE2.ANS", Bytes(Piece("x\r\n", "ECOLE", "x")));  // no accent: not found
  folder.Write("ART/SIGMA.ANS", Bytes(Piece("x\r\n", "x",
                                            "\xE4"
                                            "IGMA")));
  BrowserSession s(folder, "ART");
  startSearch = PString<30>(
      "\x82"
      "cole");
  s.Until(SearchOver)
      .Redrawn()
      .Check([] {
        EXPECT_EQ(Results(), (std::set<std::string>{"C:\\ART\\ECOLE.ANS"}));
        EXPECT_EQ(startSearch.length, 0) << "searched once";
        EXPECT_EQ(StatusField(),
                  "Search: \x82"
                  "cole (1 found)");
        StartSearch(
            "\xE5"
            "igma");  // σ finds Σ
      })
      .Until(SearchOver)
      .Check([] { EXPECT_EQ(Results(), (std::set<std::string>{"C:\\ART\\SIGMA.ANS"})); })
      .Keys("Esc")  // out of the results, so that the last Esc ends the program
      .Run();
}

// A tree of 4,000 matching pieces takes the walk a good number of frames. While it runs the
// busy light is on, the count on the status line grows frame by frame and the list shows what has
// been found; Esc ends it there, with what it has found kept and the walk not going on.
TEST(Search, EscStopsALongSearchAndKeepsWhatWasFound) {
  TempFolder folder;
  for (int f = 0; f < 40; ++f) {
    for (int i = 0; i < 100; ++i) {
      std::string name = "ART/";
      name.append(test::NumberedName("F", f, "")).append("/");
      name.append(test::NumberedName("P", i, ".ANS"));
      folder.Write(name, Bytes(Piece("x\r\n", "match", "x")));
    }
  }
  BrowserSession s(folder, "ART");
  std::vector<uint32_t> counts;
  uint32_t foundAtEsc = 0;
  s.UntilScanned()
      .Keys("Ctrl+F")
      .Type("MATCH")
      .Keys("Enter")
      .Until([] { return SearchWalking(); })
      .Check([&] {
        s.EachFrame([&] {
          if (SearchWalking())
            counts.push_back(FileSearch.found);
        });
      })
      .Wait(6)
      .Check([] {
        EXPECT_TRUE(SearchWalking());
        EXPECT_EQ(Settings.browserState, 2) << "the busy light rises";
        EXPECT_GT(FileList.count, 1) << "the results so far are listed";
        EXPECT_EQ(StatusField().rfind("Searching: MATCH (", 0), 0u) << StatusField();
      })
      .Keys("Esc")
      .Check([&] {
        foundAtEsc = FileSearch.found;
        EXPECT_EQ(FileSearch.phase, SearchPhase::kShown);
      })
      .Wait(20)
      .Check([&] {
        EXPECT_EQ(FileSearch.found, foundAtEsc) << "the walk has ended";
        EXPECT_GT(foundAtEsc, 0u);
        EXPECT_LT(foundAtEsc, 4000u);
        EXPECT_TRUE(FileSearch.stopped);
        EXPECT_EQ(Settings.browserState, 0);
        EXPECT_EQ(StatusField(),
                  "Search: MATCH (" + std::to_string(foundAtEsc) + " found, stopped)");
        EXPECT_EQ(FileList.count, foundAtEsc < kFileListCapacity ? foundAtEsc + 1 : 400u);
      })
      .Keys("Esc")  // out of the results, so that the last Esc ends the program
      .Run();
  // The count moved while the walk ran: never back, and up in most frames.
  ASSERT_GE(counts.size(), 6u);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  size_t moved = 0;
  for (size_t i = 1; i < counts.size(); ++i)
    moved += counts[i] > counts[i - 1] ? 1 : 0;
  EXPECT_GE(moved * 4, (counts.size() - 1) * 3) << "the count grows in most frames";
}

// Enter on a result inside a ZIP inside a ZIP shows it in the viewer, from its own pack; Esc
// comes back to the results with the cursor on it, and DOS back in the folder the search began
// in. F7 shows the result's own SAUCE record, read in its folder.
TEST(Search, OpensAResultFromItsPackAndComesBackToTheResults) {
  TempFolder folder;
  const Collection collection(folder);
  ViewerBrowser s(folder, "ART");
  int deep = -1;
  s.UntilScanned()
      .Keys("Ctrl+F")
      .Type("acid")
      .Keys("Enter")
      .Until(SearchOver)
      .Check([&] {
        deep = IndexOf("DEEP.ANS");
        ASSERT_GE(deep, 0);
        FileList.cursor = deep;
      })
      .Keys("Enter")
      .Wait(10)
      .Until(testing::Viewing)
      .Check([] { EXPECT_EQ(ScreenText(0, 0, 11), "DEEP INSIDE"); })
      .Keys("Esc")
      .Until([] { return StatusField().rfind("Search: acid (", 0) == 0; })
      .Check([&] {
        EXPECT_TRUE(SearchActive());
        EXPECT_EQ(FileList.cursor, deep);
        EXPECT_EQ(NameOf(FileList.entries[deep]), "DEEP.ANS");
        EXPECT_EQ(GetCurrentDirectory().Str(), "C:\\ART");
        FileList.cursor = IndexOf("GROUP.BIN");
      })
      .Keys("F7")
      .Wait(60)
      .Check([] {
        bool groupShown = false;
        for (int row = 0; row < 25; ++row)
          groupShown = groupShown || ScreenText(row, 0, 80).find("ACiD Prod") != std::string::npos;
        EXPECT_TRUE(groupShown) << "the information screen shows the result's group";
      })
      .Keys("Esc")
      .Wait(150)
      .Check([] {
        EXPECT_TRUE(SearchActive());
        EXPECT_EQ(GetCurrentDirectory().Str(), "C:\\ART");
      })
      .Keys("Esc")  // out of the results, so that the last Esc ends the program
      .Run();
}

// ".." and Esc in the results both lead back to the folder the search began in, with its list
// as it was and the cursor where it was.
TEST(Search, DotDotAndEscLeadBackToTheStart) {
  for (const char* way : {"Enter", "Esc"}) {
    TempFolder folder;
    const Collection collection(folder);
    BrowserSession s(folder, "ART");
    std::vector<std::string> before;
    s.UntilScanned()
        .Check([&] {
          before = ListedNames();
          FileList.cursor = 4;
        })
        .Keys("Ctrl+F")
        .Type("acid")
        .Keys("Enter")
        .Until(SearchOver)
        .Keys("Home")
        .Keys(way)
        .Redrawn()
        .Check([&] {
          EXPECT_FALSE(SearchActive()) << way;
          EXPECT_EQ(ListedNames(), before) << way;
          EXPECT_EQ(FileList.cursor, 4) << way;
          EXPECT_EQ(currentDirectory.Str(), "C:\\ART") << way;
          EXPECT_EQ(ScreenText(23, 23, 7), "C:\\ART ") << way;
          EXPECT_EQ(Settings.quitRequested, 0) << way;
        })
        .Run();
  }
}

// More results than the list holds: ".." and 398 results, then the marker of a cut list with
// the rest, the status line counting them all.
TEST(Search, ACutListEndsWithItsMarker) {
  TempFolder folder;
  for (int i = 0; i < 450; ++i)
    folder.Write(test::NumberedName("ART/CUT", 1000 + i, ".ANS"), Bytes("x"));
  BrowserSession s(folder, "ART");
  s.UntilScanned()
      .Keys("Ctrl+F")
      .Type("cut")
      .Keys("Enter")
      .Until(SearchOver)
      .Redrawn()
      .Check([] {
        EXPECT_EQ(FileList.count, kFileListCapacity);
        EXPECT_EQ(NameOf(FileList.entries[1]), "CUT1000.ANS");
        EXPECT_EQ(NameOf(FileList.entries[398]), "CUT1397.ANS");
        const FileEntry& marker = FileList.entries[399];
        EXPECT_EQ(NameOf(marker), "");
        EXPECT_EQ(marker.title.Str().substr(0, 24), "... 52 more not listed  ");
        EXPECT_EQ(ListedResult(399), nullptr);
        EXPECT_EQ(StatusField(), "Search: cut (450 found)");
      })
      .Keys("End")
      .Keys("Enter")
      .Check([] { EXPECT_TRUE(SearchActive()) << "the marker opens nothing"; })
      .Keys("Esc")  // out of the results, so that the last Esc ends the program
      .Run();
}

// F9 in the results orders them as found, and back by name; the cursor keeps its index.
TEST(Search, TheResultsFollowFileSort) {
  TempFolder folder;
  folder.Write("ART/ZED.ANS", Bytes(Piece("x\r\n", "acid", "x")));
  folder.Write("ART/B/A.ANS", Bytes(Piece("x\r\n", "acid", "x")));
  folder.Write("ART/B/MID.ANS", Bytes(Piece("x\r\n", "acid", "x")));
  BrowserSession s(folder, "ART");
  s.UntilScanned()
      .Keys("Ctrl+F")
      .Type("acid")
      .Keys("Enter")
      .Until(SearchOver)
      .Check([] {
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"..", "A.ANS", "MID.ANS", "ZED.ANS"}));
        FileList.cursor = 2;
      })
      .Keys("F9")
      .Check([] {
        // As found: the start folder's files, then its folders' in turn.
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"..", "ZED.ANS", "A.ANS", "MID.ANS"}));
        EXPECT_EQ(FileList.cursor, 2);
        EXPECT_EQ(Settings.sortMode, 0);
      })
      .Keys("Esc")  // out of the results, so that the last Esc ends the program
      .Run();
}

// A symbolic link back up the tree, and one to the folder itself: the walk reads each folder
// once and ends.
TEST(Search, SymbolicLinksDoNotLeadTheWalkRound) {
  TempFolder folder;
  folder.Write("ART/SUB/PIECE.ANS", Bytes(Piece("x\r\n", "acid", "x")));
  std::filesystem::create_symlink("..", folder.path() / "ART" / "SUB" / "UP");
  std::filesystem::create_symlink(".", folder.path() / "ART" / "SUB" / "SELF");
  std::filesystem::create_symlink("SUB", folder.path() / "ART" / "AGAIN");
  BrowserSession s(folder, "ART");
  s.UntilScanned()
      .Keys("Ctrl+F")
      .Type("acid")
      .Keys("Enter")
      .Until(SearchOver, 200)
      .Check([] {
        EXPECT_EQ(FileSearch.found, 1u);
        EXPECT_EQ(Results().size(), 1u);
        EXPECT_EQ(FileSearch.notRead, 0u);
      })
      .Keys("Esc")  // out of the results, so that the last Esc ends the program
      .Run();
}

// A folder deeper than DOS's longest current directory (242 characters) is one the browser
// cannot show and a result could not be opened from: passed over and counted.
TEST(Search, AFolderTooDeepForDosIsPassedOverAndCounted) {
  TempFolder folder;
  std::string deep = "ART";
  for (int i = 0; i < 26; ++i)
    deep.append("/").append(test::NumberedName("LEVEL", 100 + i));
  // C:\ART and 26 levels of 9 characters: 240.
  folder.Write(deep + "/FITS.ANS", Bytes(Piece("x\r\n", "acid", "x")));
  folder.Write(deep + "/LEVEL999/DEEPER.ANS", Bytes(Piece("x\r\n", "acid", "x")));
  BrowserSession s(folder, "ART");
  s.UntilScanned()
      .Keys("Ctrl+F")
      .Type("acid")
      .Keys("Enter")
      .Until(SearchOver)
      .Check([] {
        ASSERT_EQ(Results().size(), 1u);
        EXPECT_EQ(Results().begin()->size(), 240u + 1 + 8);
        EXPECT_EQ(FileSearch.notRead, 1u);
      })
      .Keys("Esc")  // out of the results, so that the last Esc ends the program
      .Run();
}

// The field: the browser's colours on the status line, characters added up to 30, Backspace,
// keys without a character doing nothing, and Esc leaving everything as it was.
TEST(Search, TheFieldIsEditedLikeTheMask) {
  TempFolder folder;
  folder.Write("ART/A.ANS", Bytes("x"));
  BrowserSession s(folder, "ART");
  std::vector<std::string> before;
  s.UntilScanned()
      .Check([&] { before = ListedNames(); })
      .Keys("Ctrl+F")
      .Type("abc")
      .Keys("F1 Up Backspace")
      .Type("Z")
      .Check([] {
        EXPECT_EQ(ScreenText(23, 23, 9), "Find: abZ");
        EXPECT_EQ(testing::AttributeAt(23, 23), 0x2B) << "light cyan on green";
        EXPECT_EQ(testing::AttributeAt(23, 29), 0x1F) << "white on blue";
        EXPECT_EQ(testing::AttributeAt(23, 59), 0x1F) << "room for the cursor after 30";
        EXPECT_EQ(testing::AttributeAt(23, 60), 0x2B);
      })
      .Keys("Esc")
      .Redrawn()
      .Check([&] {
        EXPECT_FALSE(SearchActive());
        EXPECT_EQ(FileSearch.lastText.length, 0);
        EXPECT_EQ(ListedNames(), before);
        EXPECT_EQ(ScreenText(23, 23, 7), "C:\\ART ");
        EXPECT_EQ(Settings.quitRequested, 0) << "Esc closed the field, not the program";
      })
      .Keys("Ctrl+F")
      .Type("abcdefghijklmnopqrstuvwxyz0123456789")
      .Keys("Enter")
      .Until(SearchOver)
      .Check([] { EXPECT_EQ(FileSearch.text.Str(), "abcdefghijklmnopqrstuvwxyz0123"); })
      .Keys("Esc")
      .Keys("Ctrl+F")
      .Check([] { EXPECT_EQ(ScreenText(23, 23, 36), "Find: abcdefghijklmnopqrstuvwxyz0123"); })
      .Keys("Esc")
      .Run();
}

}  // namespace
}  // namespace zentil
