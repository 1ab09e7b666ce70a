#include "shell/browser_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "machine/vga/vga.h"
#include "numbered_name.h"
#include "platform/keyboard.h"

namespace zentil {
namespace {

using testing::AttributeAt;
using testing::BrowserSession;
using testing::Bytes;
using testing::ListedNames;
using testing::NameOf;
using testing::TempFolder;
using testing::TextAt;
using testing::WithSauce;

// --- Decisions --------------------------------------------------------------------------------

TEST(BrowserCommandFor, EachCodeStandsForItsKeyAndTheCharacterWithTheSameCode) {
  using C = BrowserCommand;
  const std::pair<uint8_t, C> cases[] = {
      {0x0D, C::kOpenEntry}, {0x3B, C::kHelp},     {0x41, C::kSauceInformation},
      {0x44, C::kSetup},     {0x48, C::kCursorUp}, {0x50, C::kCursorDown},
      {0x49, C::kPageUp},    {0x51, C::kPageDown}, {0x47, C::kHome},
      {0x4F, C::kEnd},       {0x1B, C::kSetting},  {0x2E, C::kSetting},
      {0x3D, C::kSetting},   {0x53, C::kSetting},  {0x2B, C::kSetting},
      {0x3C, C::kSetting},   {0x2D, C::kSetting},  {0x40, C::kSetting},
      {0x2A, C::kSetting},   {0x2F, C::kSetting},  {0x3E, C::kSetting},
      {0x3F, C::kSetting},   {0x42, C::kSetting},  {0x43, C::kSetting},
      {0x00, C::kDiscard},   {'h', C::kDiscard},   {'d', C::kDiscard},
      {'a', C::kDiscard},    {0x20, C::kDiscard},  {0xFF, C::kDiscard},
      {0x0A, C::kDiscard},   {0x1C, C::kDiscard},  {0x4B, C::kDiscard},  // Left: unassigned
      {0x06, C::kFind},  // Ctrl+F; no key of the browser had this code before
  };
  for (const auto& [code, command] : cases)
    EXPECT_EQ(BrowserCommandFor(code), command) << "code " << int{code};
}

TEST(MovedCursor, StepsOrJumpsBeforeTheRangeRules) {
  using C = BrowserCommand;
  struct Case {
    C command;
    int32_t cursor;
    uint16_t count;
    int32_t moved;
  };
  const Case cases[] = {
      {C::kCursorUp, 5, 30, 4}, {C::kCursorUp, 0, 30, -1}, {C::kCursorDown, 29, 30, 30},
      {C::kPageUp, 5, 30, -4},  {C::kPageDown, 0, 5, 9},   {C::kHome, 17, 30, 0},
      {C::kEnd, 3, 30, 30},     {C::kEnd, 3, 0, 0},        {C::kOpenEntry, 7, 30, 7},
      {C::kSetting, 7, 30, 7},  {C::kDiscard, 7, 30, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MovedCursor(c.command, c.cursor, c.count), c.moved)
        << static_cast<int>(c.command) << " from " << c.cursor;
}

TEST(KeepListPositionInRange, ClampsTheCursorAndMovesTheWindowJustEnoughToShowIt) {
  struct Case {
    ListPosition before;
    uint16_t count;
    ListPosition after;
  };
  const Case cases[] = {
      {{-1, 0}, 30, {0, 0}},     // above the first entry
      {{13, 0}, 30, {13, 0}},    // the last row of the window
      {{14, 0}, 30, {14, 1}},    // one below: the window moves by one
      {{30, 1}, 30, {29, 16}},   // End
      {{0, 16}, 30, {0, 0}},     // Home
      {{9, 0}, 5, {4, 0}},       // PgDn in a list of five
      {{15, 10}, 30, {15, 10}},  // inside the window: nothing moves
      {{9, 10}, 30, {9, 9}},     // above the window
      {{-9, 3}, 30, {0, 0}},     // PgUp near the top
      {{50, 0}, 0, {50, 37}},    // an empty list holds the cursor to nothing but 0
      {{5, 0}, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepListPositionInRange(c.before, c.count), c.after)
        << c.before.cursor << "/" << c.before.top << " of " << c.count;
  }
}

TEST(EntryActionFor, DrivesDirectoriesFilesAndEntriesWithoutAName) {
  auto entry = [](std::string_view name, char pad, uint16_t kind) {
    FileEntry e;
    e.name = PString<13>(name);
    e.name.PadTo(13, pad);
    e.kind = kind;
    return e;
  };
  EXPECT_EQ(EntryActionFor(entry("D:", ' ', kKindDrive)), EntryAction::kSelectDrive);
  EXPECT_EQ(EntryActionFor(entry("..", '\0', kKindRootOrParent)), EntryAction::kChangeDirectory);
  EXPECT_EQ(EntryActionFor(entry("ART", '\0', kKindDirectory)), EntryAction::kChangeDirectory);
  EXPECT_EQ(EntryActionFor(entry("ART.ANS", '\0', kKindArt)), EntryAction::kDispatchFile);
  EXPECT_EQ(EntryActionFor(entry("README", '\0', kKindOther)), EntryAction::kDispatchFile);
  EXPECT_EQ(EntryActionFor(CutListMarker(12)), EntryAction::kNothing);
  EXPECT_EQ(EntryActionFor(FileEntry{}), EntryAction::kNothing);
}

// --- The loop, end to end ---------------------------------------------------------------------

// 29 files and drive C:, 30 entries.
void ThirtyEntries(const TempFolder& folder) {
  for (int i = 0; i < 29; ++i)
    folder.Write(test::NumberedName("F", 10 + i, ".ANS"), Bytes(10));
}

ListPosition Position() {
  return {FileList.cursor, FileList.top};
}

TEST(RunBrowser, CursorAndWindowWalkThroughThirtyEntries) {
  TempFolder folder;
  ThirtyEntries(folder);
  BrowserSession session(folder);
  session.UntilScanned()
      .Check([] { ASSERT_EQ(FileList.count, 30); })
      .Keys("Down", 13)
      .Redrawn()
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{13, 0}));
        EXPECT_EQ(AttributeAt(21, 7), 0x1F);  // the bar on the last row
        EXPECT_EQ(TextAt(21, 7, 3), "F23");
      })
      .Keys("Down")
      .Redrawn()
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{14, 1}));
        EXPECT_EQ(TextAt(8, 7, 3), "F11");
      })
      .Keys("End")
      .Redrawn()
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{29, 16}));
        EXPECT_EQ(TextAt(21, 7, 2), "C:");
        EXPECT_EQ(AttributeAt(21, 7), 0x1F);
      })
      .Keys("Down")
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{29, 16}));
      })
      .Keys("PgUp")
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{20, 16}));
      })
      .Keys("Home")
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{0, 0}));
      })
      .Keys("Up")
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{0, 0}));
      })
      .Keys("PgDn", 2)
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{18, 5}));
      })
      // The letters with the same codes: "H" is Up, "P" Down, "G" Home, "O" End, "I" PgUp, "Q"
      // PgDn.
      .Type("HH")
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{16, 5}));
      })
      .Type("O")
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{29, 16}));
      })
      .Type("IG")
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{0, 0}));
      })
      .Type("QP")
      .Check([] {
        EXPECT_EQ(Position(), (ListPosition{10, 0}));
      })
      .Run();
}

TEST(RunBrowser, PageDownInAListOfFiveStopsOnTheLastEntry) {
  TempFolder folder;
  for (const char* name : {"A.ANS", "B.ANS", "C.ANS", "D.ANS"})
    folder.Write(name, Bytes(10));
  BrowserSession session(folder);
  session.UntilScanned()
      .Keys("PgDn")
      .Check([] {
        EXPECT_EQ(FileList.count, 5);
        EXPECT_EQ(Position(), (ListPosition{4, 0}));
      })
      .Run();
}

TEST(RunBrowser, AnUnassignedKeyThrowsAwayTheKeysTypedAheadOfIt) {
  TempFolder folder;
  ThirtyEntries(folder);
  BrowserSession session(folder);
  session.UntilScanned()
      .TypedAhead("Down Down")  // both wait when the loop looks: both count
      .Check([] { EXPECT_EQ(FileList.cursor, 2); })
      .TypedAhead("h Down Down")  // a small h means nothing and takes the rest with it
      .Check([] { EXPECT_EQ(FileList.cursor, 2); })
      .TypedAhead("Left Down")  // as does a cursor key without a command
      .Check([] { EXPECT_EQ(FileList.cursor, 2); })
      .Keys("Down")
      .Check([] { EXPECT_EQ(FileList.cursor, 3); })
      .Run();
}

TEST(RunBrowser, SettingsKeysChangeTheSettingsAndWrap) {
  TempFolder folder;
  BrowserSession session(folder);
  Settings.iceColour = 1;  // turned off before the first pass
  session.Check([] { EXPECT_EQ(Settings.iceColour, 0); })
      .Type("S")
      .Keys("Del")
      .Type(".")
      .Check([] { EXPECT_EQ(Settings.textMode, 3); })
      .Keys("F3")
      .Check([] { EXPECT_EQ(Settings.textMode, 0); })
      .Type("-")
      .Check([] { EXPECT_EQ(Settings.videoMode, 3); })
      .Keys("F2")
      .Check([] { EXPECT_EQ(Settings.videoMode, 0); })
      .Type("????")
      .Check([] { EXPECT_EQ(Settings.defaultWidth, 1); })
      .Type("*")
      .Check([] { EXPECT_EQ(Settings.paletteMode, 1); })
      .Type("/")
      .Check([] { EXPECT_EQ(Settings.paletteMode, 2); })
      .Type("/")
      .Check([] { EXPECT_EQ(Settings.paletteMode, 0); })
      .Keys("F4")
      .Check([] { EXPECT_EQ(Settings.iceColour, 1); })
      .Keys("F8")
      .Type("B")
      .Check([] { EXPECT_EQ(Settings.scroller, 2); })
      .Run();
  EXPECT_EQ(Settings.quitRequested, 1);
}

TEST(RunBrowser, F9TwiceRebuildsInDirectoryOrderAndBackWithTheCursorOnItsIndex) {
  TempFolder folder;
  const testing::OutOfOrderFiles files(folder);
  const std::vector<std::string>& sorted = files.sorted;
  const std::vector<std::string>& unsorted = files.unsorted;
  BrowserSession session(folder);
  session.UntilScanned()
      .Keys("Down")
      .Check([&] {
        EXPECT_EQ(ListedNames(), sorted);
        EXPECT_EQ(FileList.cursor, 1);
      })
      .Keys("F9")
      .Check([&] {
        EXPECT_EQ(Settings.sortMode, 0);
        EXPECT_EQ(ListedNames(), unsorted);
        EXPECT_EQ(FileList.cursor, 1);  // the same index, now another entry
      })
      .UntilScanned()
      .Redrawn()
      .Check([] {
        EXPECT_EQ(TextAt(9, 7, 5), "A.ANS");
        EXPECT_EQ(TextAt(9, 20, 2), "Ay");
        EXPECT_EQ(AttributeAt(9, 7), 0x1F);
      })
      .Type("C")  // the same code as F9
      .Check([&] {
        EXPECT_EQ(Settings.sortMode, 1);
        EXPECT_EQ(ListedNames(), sorted);
        EXPECT_EQ(FileList.cursor, 1);
      })
      .UntilScanned()
      .Redrawn()
      .Check([] { EXPECT_EQ(TextAt(9, 20, 3), "Bee"); })
      .Run();
}

TEST(RunBrowser, EnterOnParentAndRootEntriesChangesDirectoryWithTheCursorOnTop) {
  TempFolder folder;
  folder.MakeFolder("ART/NEW");
  folder.Write("ART/NEW/X.ANS", Bytes(10));
  folder.Write("ART/Y.ANS", Bytes(10));
  folder.Write("TOP.ANS", Bytes(10));
  BrowserSession session(folder, "ART/NEW");
  session.UntilScanned()
      .Redrawn()
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\ART\\NEW");
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"/", "..", "X.ANS", "C:           "}));
        EXPECT_EQ(TextAt(23, 23, 10), "C:\\ART\\NEW");
      })
      .Keys("Down")
      .Keys("Enter")  // ".."
      .Redrawn()
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\ART");
        EXPECT_EQ(ListedNames(),
                  (std::vector<std::string>{"/", "..", "NEW", "Y.ANS", "C:           "}));
        EXPECT_EQ(Position(), (ListPosition{0, 0}));
        // The repainted frame cleared the longer path from the field.
        EXPECT_EQ(TextAt(23, 23, 10), "C:\\ART" + std::string(4, ' '));
      })
      .Keys("Down", 2)
      .Keys("Enter")  // "NEW"
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\ART\\NEW");
        EXPECT_EQ(FileList.cursor, 0);
      })
      .Keys("Enter")  // "/"
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\");
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ART", "TOP.ANS", "C:           "}));
        EXPECT_EQ(Position(), (ListPosition{0, 0}));
      })
      .Run();
}

TEST(RunBrowser, FewerEntriesAfterADirectoryChangeLeaveBlankRows) {
  TempFolder folder;
  ThirtyEntries(folder);
  folder.MakeFolder("EMPTY");
  BrowserSession session(folder);
  session.UntilScanned()
      .Check([] { ASSERT_EQ(NameOf(FileList.entries[0]), "EMPTY"); })
      .Keys("Enter")
      .UntilScanned()
      .Redrawn()
      .Check([] {
        EXPECT_EQ(FileList.count, 3);  // "/", ".." and C:
        for (int r = 11; r <= 21; ++r) {
          EXPECT_EQ(TextAt(r, 4, 71), std::string(2, '\0') + " " + std::string(68, '\0')) << r;
          EXPECT_EQ(AttributeAt(r, 78), 0x00) << r;
        }
      })
      .Run();
}

TEST(RunBrowser, EnterOnADriveListsThatDrivesCurrentDirectory) {
  TempFolder folder;
  TempFolder other;
  other.Write("ON_D.ANS", Bytes(10));
  BrowserSession session(folder, "", [&](machine::MachineConfig& c) {
    c.extraDrives = {{'D', other.path().string(), machine::DriveKind::kRemovable}};
  });
  session.UntilScanned()
      .Keys("End")
      .Keys("Enter")
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "D:\\");
        EXPECT_EQ(ListedNames(),
                  (std::vector<std::string>{"ON_D.ANS", "C:           ", "D:           "}));
        EXPECT_EQ(Position(), (ListPosition{0, 0}));
      })
      .Run();
}

TEST(RunBrowser, ADriveThatCanNoLongerBeSelectedListsTheCurrentDirectoryAgain) {
  TempFolder folder;
  ThirtyEntries(folder);
  BrowserSession session(folder);
  session.UntilScanned()
      .Keys("End")
      .Check([] {
        // As if drive Q: had been listed and then disconnected.
        FileList.entries[29].name = PString<13>("Q:");
        FileList.entries[29].name.PadTo(13, ' ');
      })
      .Keys("Enter")
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\");
        EXPECT_EQ(Position(), (ListPosition{0, 0}));
        EXPECT_EQ(FileList.count, 30);
        EXPECT_EQ(NameOf(FileList.entries[29]), "C:           ");
      })
      .Run();
}

TEST(RunBrowser, ADirectoryRemovedAfterTheScanListsTheCurrentDirectoryAgain) {
  TempFolder folder;
  folder.MakeFolder("GONE");
  folder.MakeFolder("STAYS");
  folder.Write("A.ANS", Bytes(10));
  BrowserSession session(folder);
  session.UntilScanned()
      .Check([&] {
        ASSERT_EQ(NameOf(FileList.entries[0]), "GONE");
        std::filesystem::remove(folder.path() / "GONE");
      })
      .Keys("Enter")
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\");
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"STAYS", "A.ANS", "C:           "}));
        EXPECT_EQ(Position(), (ListPosition{0, 0}));
      })
      // The loop goes on as before.
      .Keys("Enter")
      .Check([] { EXPECT_EQ(currentDirectory.Str(), "C:\\STAYS"); })
      .Run();
  EXPECT_EQ(Settings.quitRequested, 1);
}

TEST(RunBrowser, EnterOnAFileKeepsTheCursorAndTheScanGoesOnWhereItWas) {
  TempFolder folder;
  for (int i = 0; i < 40; ++i)
    folder.Write(test::NumberedName("F", 10 + i, ".ANS"), WithSauce(Bytes(10), "T", "A"));
  BrowserSession session(folder);
  InstallKeyboardHook();  // the viewer reads its keys through the hook, as after start-up
  uint16_t before = 0;
  session.Until([] { return FileList.sauceNext > 3; })
      .Keys("Down", 2)
      .Check([&] { before = FileList.sauceNext; })
      .Keys("Enter")
      .Wait(10)
      .Keys("Esc")  // leaves the view of the file
      .Until([&] { return FileList.sauceNext > before; })
      .Check([&] {
        EXPECT_EQ(Position(), (ListPosition{2, 0}));
        EXPECT_EQ(FileList.count, 41);
      })
      .UntilScanned()
      .Check([] {
        for (int i = 0; i < 40; ++i)
          EXPECT_EQ(FileList.entries[i].title.Str(), "T" + std::string(34, ' ')) << i;
      })
      .Run();
}

TEST(RunBrowser, PreparesTheScreenBeforeTheFirstScanAndHidesTheCursor) {
  TempFolder folder;
  folder.Write("A.ANS", Bytes(10));
  BrowserSession session(folder);
  // What the start-up report left on the screen.
  PokeText(0, 'Z');
  machine::Machine& pc = session.pc();
  session
      .Check([&] {
        EXPECT_EQ(PeekText(0), 'Z');  // the frame is not painted yet
        EXPECT_EQ(TextAt(23, 23, 3), "C:\\");
        EXPECT_EQ(AttributeAt(23, 23), 0x2B);
        EXPECT_EQ(TextAt(8, 1, 3), "\xDD  ");
        EXPECT_EQ(AttributeAt(8, 7), 0x1F);
        EXPECT_TRUE(pc.vga().crtc().cursorStart.cursorDisabled());
      })
      .Wait(1)
      .Check([] {
        EXPECT_EQ(PeekText(0), BrowserFrame[0]);
        EXPECT_EQ(FileList.count, 2);
      })
      .Run();
}

TEST(RunBrowser, EscEndsTheLoopAfterFinishingItsPass) {
  TempFolder folder;
  for (int i = 0; i < 40; ++i)
    folder.Write(test::NumberedName("F", 10 + i, ".ANS"), Bytes(10));
  BrowserSession session(folder);
  uint16_t before = 0;
  session.Until([] { return FileList.count > 0; }).Check([&] { before = FileList.sauceNext; });
  session.Run();
  EXPECT_EQ(Settings.quitRequested, 1);
  // The scan took its step in the pass that read Esc as well.
  EXPECT_LE(session.frames(), 6u);
  EXPECT_EQ(FileList.sauceNext, before + static_cast<int>(session.frames()) - 1);
}

}  // namespace
}  // namespace zentil
