// The replay as a user meets it: the browser on a headless machine over a temporary folder, a
// file opened with Enter while the scroller is MODEMulate (or an ANSI animation whatever the
// scroller), keys through the keyboard controller while it plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pit.h"
#include "modem/modem.h"
#include "state/settings.h"
#include "viewer/viewer_browser.h"

namespace zentil::testing {
namespace {

std::vector<uint8_t> Letters(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>('a' + i % 26);
  return bytes;
}

TEST(ReplayFromBrowser, AnotherKeyChangesNothingEscStopsAndTheViewerWaitsForOneMoreKey) {
  TempFolder folder;
  folder.Write("AAA.ANS", Letters(10));
  folder.Write("LONG.ANS", Letters(30000));
  ViewerBrowser session(folder);
  Settings.scroller = 4;
  Settings.dumpSpeed = 7;  // 38,400 bit/s: about 68 characters a frame
  uint32_t shownAtSpace = 0;
  session.UntilScanned()
      .Check([] { PointAt("LONG.ANS"); })
      .Keys("Enter")
      .Until([] { return modemTerminal.charsShown > 500; })
      .Check([&] {
        EXPECT_EQ(session.pc().pit().Channel0PeriodTicks(), 248u);
        shownAtSpace = modemTerminal.charsShown;
      })
      .Keys("Space")
      .Wait(4)
      .Check([&] {
        // Taken and ignored: the replay goes on.
        EXPECT_EQ(modemTerminal.endOfPlayback, 0);
        EXPECT_GT(modemTerminal.charsShown, shownAtSpace + 200);
      })
      .Keys("Esc")
      .Wait(4)
      .Check([] {
        EXPECT_EQ(modemTerminal.endOfPlayback, 1);
        EXPECT_EQ(modemTerminal.result, kStoppedWithEsc);
        EXPECT_LT(modemTerminal.charsShown, 29999u);
      })
      .Wait(30)
      .Check([&] {
        // The replay's screen stays: the viewer waits for a key, with the timer restored.
        EXPECT_EQ(ScreenText(0, 0, 5), "abcde");
        EXPECT_EQ(session.pc().pit().Channel0PeriodTicks(), 65535u);
      })
      .Keys("Space")
      .Wait(10)
      .Check([] {
        // Back in the browser, on the file that was replayed.
        EXPECT_EQ(ScreenText(0, 0, 20), FrameText(0, 0, 20));
        EXPECT_EQ(NameOf(FileList.entries[FileList.cursor]), "LONG.ANS");
      });
  session.Run();
}

TEST(ReplayFromBrowser, AnEmptyFileShowsABlankScreenUntilAKey) {
  TempFolder folder;
  folder.Write("EMPTY.ANS", {});
  ViewerBrowser session(folder);
  Settings.scroller = 4;
  session.UntilScanned()
      .Keys("Enter")
      .Wait(10)
      .Check([&] {
        EXPECT_EQ(ScreenText(0, 0, 20), std::string(20, ' '));
        EXPECT_EQ(modemTerminal.charsShown, 0u);
        // The timer was never touched.
        EXPECT_EQ(session.pc().pit().Channel0PeriodTicks(), 65536u);
      })
      .Keys("Space")
      .Wait(10)
      .Check([] { EXPECT_EQ(ScreenText(0, 0, 20), FrameText(0, 0, 20)); });
  session.Run();
}

TEST(ReplayFromBrowser, AnAnimationPlaysInTheGreyPaletteWhateverTheScroller) {
  TempFolder folder;
  std::string art = "\x1b[1;31;44mA\x1b[0;32mB\x1b[34mC.";
  std::vector<uint8_t> bytes(art.begin(), art.end());
  bytes.push_back(0x1A);
  // A SAUCE record of an ANSiMation: data type 1 (character), file type 2.
  std::vector<uint8_t> record(128, ' ');
  const std::string id = "SAUCE00";
  std::copy(id.begin(), id.end(), record.begin());
  record[94] = 1;
  record[95] = 2;
  record[96] = 80;
  record[97] = 0;
  for (size_t i = 98; i < 128; ++i)
    record[i] = 0;
  bytes.insert(bytes.end(), record.begin(), record.end());
  folder.Write("ANIM.ANS", bytes);
  ViewerBrowser session(folder);
  Settings.paletteMode = 1;  // Grey
  session.UntilScanned()
      .Keys("Enter")
      .Wait(10)
      .Check([] {
        EXPECT_EQ(modemTerminal.terminalPaletteMode, 1);
        EXPECT_EQ(ScreenText(0, 0, 5), "ABC. ");  // the record behind the end is not shown
        EXPECT_EQ(AttributeAt(0, 0), 0x7F);       // bold colour: white on light grey
        EXPECT_EQ(AttributeAt(0, 1), 0x07);
        EXPECT_EQ(AttributeAt(0, 2), 0x07);
      })
      .Keys("Space")
      .Wait(10);
  session.Run();
}

}  // namespace
}  // namespace zentil::testing
