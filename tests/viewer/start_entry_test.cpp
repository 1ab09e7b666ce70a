// A run started on a file: the browser lists the file's folder, puts its cursor on the file and
// opens it at once; Esc from the viewer leaves the cursor there.
#include "state/start_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/dos/directory.h"
#include "numbered_name.h"
#include "viewer/viewer_browser.h"

namespace zentil::testing {
namespace {

std::vector<uint8_t> Text(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

class StartEntry : public ::testing::Test {
 protected:
  void TearDown() override { startEntry = PString<13>{}; }
};

TEST_F(StartEntry, OpensTheFileWithTheCursorOnItAndEscLeavesItThere) {
  TempFolder folder;
  for (int i = 0; i < 30; ++i)
    folder.Write(test::NumberedName("F", 10 + i, ".ANS"), Bytes(10));
  const std::string art = "THE START FILE";
  folder.Write("F33.ANS", Text(art + "\r\n"));
  ViewerBrowser session(folder);
  startEntry = PString<13>("F33.ANS");
  int32_t index = -1;
  session.Until(Viewing)
      .Check([&] { EXPECT_EQ(ScreenText(0, 0, static_cast<int>(art.size())), art); })
      .Check([&] {
        EXPECT_EQ(startEntry.length, 0);  // opened once only
        for (int32_t i = 0; i < FileList.count; ++i) {
          if (NameOf(FileList.entries[i]) == "F33.ANS")
            index = i;
        }
        EXPECT_EQ(FileList.cursor, index);
        EXPECT_GE(index, 14);  // past the first window: the window followed the cursor
      })
      .Keys("Esc")  // leaves the view of the file
      .Wait(10)
      .Check([&] {
        EXPECT_EQ(FileList.cursor, index);
        EXPECT_LE(FileList.top, index);
        EXPECT_GT(FileList.top + 14, index);
        EXPECT_EQ(PeekText(0), BrowserFrame[0]);  // the browser is back
        EXPECT_EQ(currentDirectory.Str(), "C:\\");
      })
      .Run();
  EXPECT_EQ(Settings.quitRequested, 1);
}

TEST_F(StartEntry, AFileTheListDoesNotShowIsOpenedByItsName) {
  TempFolder folder;
  folder.Write("A.ANS", Bytes(10));
  const std::string art = "HIDDEN ART";
  // A leading dot makes the file hidden: an ordinary search, and so the list, leaves it out.
  folder.Write(".hidden.ans", Text(art + "\r\n"));
  ViewerBrowser session(folder);
  machine::DirectoryCache cache;
  const auto names = cache.Names(folder.path().string());
  ASSERT_NE(names, nullptr);
  const std::string* dosName = names->FindDos(".hidden.ans");
  ASSERT_NE(dosName, nullptr);
  startEntry = PString<13>(*dosName);
  session.Until(Viewing)
      .Check([&] { EXPECT_EQ(ScreenText(0, 0, static_cast<int>(art.size())), art); })
      .Check([] { EXPECT_EQ(FileList.cursor, 0); })
      .Keys("Esc")
      .Wait(10)
      .Check([] { EXPECT_EQ(PeekText(0), BrowserFrame[0]); })
      .Run();
}

}  // namespace
}  // namespace zentil::testing
