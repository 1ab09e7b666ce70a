// The text display reached as a user reaches it: Enter on an art file in the browser, the view
// on the screen, keys in the viewer, and Esc back to the browser.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "machine/bios/bda.h"
#include "machine/keyboard/keyboard.h"
#include "machine/vga/vga.h"
#include "platform/fonts.h"
#include "platform/keyboard.h"
#include "platform/xms.h"
#include "viewer/scrollers.h"
#include "viewer/view_state.h"

namespace zentil {
namespace {

using testing::BrowserSession;
using testing::NameOf;
using testing::PointAt;
using testing::TempFolder;

constexpr uint32_t kWideRow = 164;

std::vector<uint8_t> Text(const std::string& s) {
  return {s.begin(), s.end()};
}

// A SAUCE record after `body`: character data of `dataType`/`fileType`, `width` columns.
std::vector<uint8_t> WithSauce(std::vector<uint8_t> body, uint8_t dataType, uint8_t fileType,
                               uint16_t width, uint8_t flags) {
  body.push_back(0x1A);
  std::vector<uint8_t> record(128, ' ');
  const std::string id = "SAUCE00";
  std::copy(id.begin(), id.end(), record.begin());
  for (size_t i = 82; i < 128; ++i)
    record[i] = 0;
  record[94] = dataType;
  record[95] = fileType;
  record[96] = static_cast<uint8_t>(width);
  record[97] = static_cast<uint8_t>(width >> 8);
  record[105] = flags;
  body.insert(body.end(), record.begin(), record.end());
  return body;
}

bool HoldsBrowserFont(BrowserSession& s) {
  const uint8_t* plane2 = s.pc().vga().Plane(2);
  for (int c = 192; c <= 202; ++c) {
    for (int line = 0; line < 16; ++line) {
      if (plane2[c * 32 + line] != BrowserFont[static_cast<size_t>(c * 16 + line)])
        return false;
    }
  }
  return true;
}

uint8_t ScreenCharacter(int row, int column, uint32_t rowBytes) {
  return PeekText(static_cast<uint32_t>(row) * rowBytes + static_cast<uint32_t>(column) * 2);
}

TEST(ViewFromBrowser, EnterShowsTheFileAndEscReturnsToTheBrowserInTwentyFiveRows) {
  TempFolder folder;
  // Red on black, then a second line.
  folder.Write("ART.ANS", Text("\x1B[31mHELLO\r\nWORLD\r\n"));
  BrowserSession s(folder);
  InstallKeyboardHook();
  InstallArrowHook();
  XmsInit();  // as start-up does
  s.UntilScanned()
      .Check([] {
        PointAt("ART.ANS");
        Settings.textMode = 3;  // VGA50
        Settings.videoMode = 0;
      })
      .Keys("Enter")
      .Wait(8)
      .Check([&] {
        EXPECT_EQ(s.pc().Read8(machine::bda::kRowsMinusOne) + 1, 50);
        EXPECT_EQ(s.pc().vga().crtc().offset.raw, 0x29);
        EXPECT_EQ(ScreenCharacter(0, 0, kWideRow), 'H');
        EXPECT_EQ(PeekText(1), 0x04);  // red on black
        EXPECT_EQ(ScreenCharacter(0, 4, kWideRow), 'O');
        EXPECT_EQ(ScreenCharacter(1, 0, kWideRow), 'W');
        EXPECT_TRUE(s.pc().vga().crtc().cursorStart.cursorDisabled());
      })
      .Keys("F3")  // VGA50 to EGA25: a new pass
      .Wait(10)
      .Check([&] {
        EXPECT_EQ(s.pc().Read8(machine::bda::kRowsMinusOne) + 1, 25);
        EXPECT_EQ(s.pc().Read16(machine::bda::kCharHeight), 14);
        EXPECT_EQ(ScreenCharacter(0, 0, kWideRow), 'H');
        EXPECT_EQ(ScreenCharacter(1, 4, kWideRow), 'D');
      })
      .Keys("Esc")
      .Wait(8)
      .Check([&] {
        EXPECT_EQ(s.pc().Read8(machine::bda::kRowsMinusOne) + 1, 25);
        EXPECT_EQ(s.pc().Read16(machine::bda::kCharHeight), 16);
        EXPECT_EQ(s.pc().vga().crtc().offset.raw, 0x28);
        EXPECT_TRUE(s.pc().vga().crtc().cursorStart.cursorDisabled());
        EXPECT_TRUE(HoldsBrowserFont(s));
        EXPECT_EQ(Settings.textMode, 0);  // the view's text mode, written back
      });
  s.Run();
}

TEST(ViewFromBrowser, AnSvgaSettingComesBackAsVga) {
  TempFolder folder;
  folder.Write("ART.ANS", Text("ART\r\n"));
  BrowserSession s(folder);
  InstallKeyboardHook();
  InstallArrowHook();
  XmsInit();  // as start-up does
  s.UntilScanned()
      .Check([] {
        PointAt("ART.ANS");
        Settings.videoMode = static_cast<int8_t>(Settings.svgaCode);
        Settings.paletteMode = 1;
      })
      .Keys("Enter")
      .Wait(8)
      .Keys("Esc")
      .Wait(8)
      .Check([&] {
        EXPECT_EQ(Settings.videoMode, Settings.vgaCode);
        EXPECT_EQ(Settings.paletteMode, 1);
        EXPECT_EQ(s.pc().Read8(machine::bda::kRowsMinusOne) + 1, 25);
        EXPECT_TRUE(HoldsBrowserFont(s));
      });
  s.Run();
}

TEST(ViewFromBrowser, AWideBinFileScrollsToItsLastColumnsWithBrightBackgrounds) {
  TempFolder folder;
  // 160 columns from the SAUCE record (data type 5, file type 80), 30 rows; the character of each
  // cell counts its column, and the iCE flag is set.
  std::vector<uint8_t> cells;
  for (int row = 0; row < 30; ++row) {
    for (int column = 0; column < 160; ++column) {
      cells.push_back(static_cast<uint8_t>(0x21 + column % 0xDE));
      cells.push_back(0x9F);
    }
  }
  folder.Write("WIDE.BIN", WithSauce(cells, 5, 80, 0, 0x01));
  BrowserSession s(folder);
  InstallKeyboardHook();
  InstallArrowHook();
  XmsInit();  // as start-up does
  s.UntilScanned()
      .Check([] {
        PointAt("WIDE.BIN");
        Settings.scroller = 4;  // MODEMulate: a BIN file is shown all the same
      })
      .Keys("Enter")
      .Wait(8)
      .Check([&] {
        EXPECT_FALSE(s.pc().vga().attribute().modeControl.blinkEnable());
        EXPECT_EQ(ScreenCharacter(0, 0, kWideRow), 0x21);
      })
      .Check([&] { s.pc().keyboard().Press(machine::PcKey::kRight); })
      .Wait(150)
      .Check([&] {
        s.pc().keyboard().Release(machine::PcKey::kRight);
        EXPECT_EQ(viewState.scrollX, RightEdge(160));
        EXPECT_EQ(ScreenCharacter(0, 0, kWideRow), 0x21 + 80);
        EXPECT_EQ(ScreenCharacter(4, 79, kWideRow), 0x21 + 159);
      })
      .Keys("Esc")
      .Wait(8)
      .Check([&] {
        EXPECT_TRUE(s.pc().vga().attribute().modeControl.blinkEnable());
        EXPECT_EQ(Settings.scroller, 4);
      });
  s.Run();
}

}  // namespace
}  // namespace zentil
