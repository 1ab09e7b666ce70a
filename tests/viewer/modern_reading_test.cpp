// The modern reading of ANSI (--modern) beside the classic one, byte for byte: private sequences,
// the iCE colours a piece turns on itself, 24-bit and 256 colours, and the SAUCE record of a file
// without an end-of-file mark. The classic column is the interpreter's own reading of the same
// bytes, which must not change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/vga/vga.h"
#include "state/art_reading.h"
#include "state/settings.h"
#include "viewer/ansi.h"
#include "viewer/load_session.h"
#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using testing::BytesOf;
using testing::LoadSession;

struct Reading {
  std::string text;   // the first cells of row 0, NUL as '.'
  uint8_t attribute;  // the attribute of the cell holding 'A'
  friend bool operator==(const Reading&, const Reading&) = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
  return out << "'" << r.text << "' in " << std::hex << int{r.attribute};
}

// Loads `bytes` (followed by a line end, which the loader keeps pending) in `reading`.
Reading Read(const std::string& bytes, AnsiReading reading, uint8_t* iceFlag = nullptr,
             uint8_t startIce = 0) {
  artReading.ansi = reading;
  LoadSession s;
  s.Open(80);
  View.canvas.iceFlag = startIce;
  s.Load(BytesOf(bytes + "\r\n"));
  const std::string row = s.TextAt(0, 0, 12);
  const size_t a = row.find('A');
  Reading r{row.substr(0, row.find_last_not_of('.') + 1),
            a == std::string::npos ? uint8_t{0} : s.AttributeAt(0, static_cast<int32_t>(a))};
  if (iceFlag != nullptr)
    *iceFlag = View.canvas.iceFlag;
  artReading = {};
  return r;
}

TEST(ModernReading, SequencesReadBesideTheClassicReadingOfTheSameBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    Reading classic;
    Reading modern;
  };
  const Case cases[] = {
      {"a private mode set", "\x1b[?7hA", {"7hA", 0x07}, {"A", 0x07}},
      {"a private mode reset", "\x1b[?25lA", {"25lA", 0x07}, {"A", 0x07}},
      {"two private sequences", "\x1b[?1049h\x1b[?7lA", {"1049h7lA", 0x07}, {"A", 0x07}},
      {"iCE colours on", "\x1b[?33hA", {"33hA", 0x07}, {"A", 0x07}},
      {"a private sequence with an intermediate byte", "\x1b[?5$pA", {"5$pA", 0x07}, {"A", 0x07}},
      // 24-bit colours take the nearest of the 16; the classic reading takes each number alone
      // (38, 2 and 255 mean nothing, 0 resets).
      {"24-bit foreground", "\x1b[38;2;255;0;0mA", {"A", 0x07}, {"A", 0x04}},
      {"24-bit background", "\x1b[48;2;0;0;170mA", {"A", 0x07}, {"A", 0x17}},
      {"both in one sequence of 10 parameters",
       "\x1b[38;2;255;255;85;48;2;0;170;0mA",
       {"A", 0x07},
       {"A", 0x2E}},
      {"a colour near grey", "\x1b[38;2;100;90;80mA", {"A", 0x07}, {"A", 0x08}},
      {"bold after a 24-bit colour brightens it",
       "\x1b[38;2;10;10;10;1mA",
       {"A", 0x0F},
       {"A", 0x08}},
      {"a component past 255 counts as 255", "\x1b[38;2;999;0;0mA", {"A", 0x07}, {"A", 0x04}},
      {"a 24-bit colour cut short", "\x1b[38;2;0;0mA", {"A", 0x07}, {"A", 0x00}},
      {"PabloDraw's foreground", "\x1b[1;255;85;85tA", {"A", 0x07}, {"A", 0x0C}},
      {"PabloDraw's background", "\x1b[0;170;0;170tA", {"A", 0x07}, {"A", 0x57}},
      {"PabloDraw's t with another first number", "\x1b[2;255;0;0tA", {"A", 0x07}, {"A", 0x07}},
      // The 256 colours of today's terminals: 196 is pure red; classically 5 blinks.
      {"256-colour foreground", "\x1b[38;5;196mA", {"A", 0x87}, {"A", 0x04}},
      {"256-colour grey background", "\x1b[48;5;244mA", {"A", 0x87}, {"A", 0x77}},
      // More than 10 parameters: the classic reading ignores the 11th.
      {"an 11th parameter", "\x1b[0;0;0;0;0;0;0;0;0;0;31mA", {"A", 0x07}, {"A", 0x04}},
      // What both readings agree on.
      {"an ordinary colour", "\x1b[1;33;44mA", {"A", 0x1E}, {"A", 0x1E}},
      {"38 alone means nothing in either", "\x1b[38;31mA", {"A", 0x04}, {"A", 0x04}},
      {"an unknown final", "\x1b[5zA", {"A", 0x07}, {"A", 0x07}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.bytes, AnsiReading::kClassic), c.classic) << "classic: " << c.what;
    EXPECT_EQ(Read(c.bytes, AnsiReading::kModern), c.modern) << "modern: " << c.what;
  }
}

TEST(ModernReading, ThePiecesOwnModeThirtyThreeTurnsItsIceColoursOnAndOff) {
  struct Case {
    std::string bytes;
    uint8_t startIce;  // the SAUCE flag
    uint8_t classic;
    uint8_t modern;
  };
  const Case cases[] = {
      {"\x1b[?33hA", 0, 0, 1},     {"\x1b[?33lA", 1, 1, 0},
      {"\x1b[?7;33hA", 0, 0, 1},   {"\x1b[?33h\x1b[?33lA", 0, 0, 0},
      {"\x1b[?34hA", 0, 0, 0},     {"\x1b[33hA", 0, 0, 0},  // not private: a screen mode
      {"\x1b[?33mA", 0, 0, 0},     {"\x1b[?33", 0, 0, 0},   // cut off by the end of the file
      {"\x1b[?33\x01hA", 0, 0, 0},                          // a control code cuts it off
  };
  for (const Case& c : cases) {
    uint8_t ice = 0xEE;
    Read(c.bytes, AnsiReading::kClassic, &ice, c.startIce);
    EXPECT_EQ(ice, c.classic) << "classic: " << c.bytes.substr(1);
    Read(c.bytes, AnsiReading::kModern, &ice, c.startIce);
    EXPECT_EQ(ice, c.modern) << "modern: " << c.bytes.substr(1);
  }
}

// --- End to end ---------------------------------------------------------------------------------

// A file of `text` followed by a SAUCE record and no end-of-file mark.
std::vector<uint8_t> WithoutEndMark(const std::string& text) {
  std::vector<uint8_t> file = testing::WithSauce(BytesOf(text), "Title", "Author");
  file.erase(file.end() - 129);  // the 1Ah in front of the record
  return file;
}

TEST(ModernView, AFileWithoutTheEndOfFileMarkShowsItsSauceRecordOnlyInTheClassicReading) {
  for (const AnsiReading reading : {AnsiReading::kClassic, AnsiReading::kModern}) {
    testing::TempFolder folder;
    folder.Write("NOEOF.ANS", WithoutEndMark("first line\r\n"));
    testing::ViewerBrowser session(folder);
    Settings.scroller = 2;
    artReading.ansi = reading;
    session.UntilScanned()
        .Keys("Enter")
        .Wait(40)
        .Check([&] {
          EXPECT_EQ(testing::ScreenText(0, 0, 10), "first line");
          EXPECT_EQ(testing::ScreenText(1, 0, 5),
                    reading == AnsiReading::kClassic ? "SAUCE" : ".....");
        })
        .Keys("Esc")
        .Wait(20)
        .Run();
    artReading = {};
  }
}

TEST(ModernView, APieceThatTurnsIceColoursOnShowsBrightBackgrounds) {
  for (const AnsiReading reading : {AnsiReading::kClassic, AnsiReading::kModern}) {
    testing::TempFolder folder;
    folder.Write("ICE.ANS", BytesOf("\x1b[?33h\x1b[5;41mX\r\n"));
    testing::ViewerBrowser session(folder);
    Settings.scroller = 2;
    artReading.ansi = reading;
    session.UntilScanned()
        .Keys("Enter")
        .Wait(40)
        .Check([&] {
          EXPECT_EQ(session.pc().vga().attribute().modeControl.blinkEnable(),
                    reading == AnsiReading::kClassic);
        })
        // A restart keeps the piece's choice.
        .Keys("Ins")
        .Wait(40)
        .Check([&] {
          EXPECT_EQ(session.pc().vga().attribute().modeControl.blinkEnable(),
                    reading == AnsiReading::kClassic);
        })
        .Keys("Esc")
        .Wait(20)
        .Run();
    artReading = {};
  }
}

}  // namespace
}  // namespace zentil
