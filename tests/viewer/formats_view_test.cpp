// The art formats viewed end to end: Enter on the file in the browser, the view with the file's
// font in the character generator and its colours in the DAC, and the way back to the browser.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/file_list.h"
#include "machine/bios/bda.h"
#include "machine/vga/vga.h"
#include "platform/fonts.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/formats/art_view.h"
#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::TempFolder;
using testing::ViewerBrowser;

void Append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}

Bytes XBinFile(uint16_t width, uint16_t height, uint8_t fontHeight, uint8_t flags) {
  Bytes b{'X',
          'B',
          'I',
          'N',
          0x1A,
          static_cast<uint8_t>(width),
          static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(height),
          static_cast<uint8_t>(height >> 8),
          fontHeight,
          flags};
  return b;
}

// Colour i is (i, 2i, 63 - i).
Bytes TestPalette() {
  Bytes p;
  for (uint8_t i = 0; i < 16; ++i)
    Append(p, {i, static_cast<uint8_t>(2 * i), static_cast<uint8_t>(63 - i)});
  return p;
}

// Line l of glyph c is c + l + `salt`.
Bytes TestFont(uint32_t chars, uint8_t height, uint8_t salt = 0) {
  Bytes f;
  for (uint32_t c = 0; c < chars; ++c) {
    for (uint32_t l = 0; l < height; ++l)
      f.push_back(static_cast<uint8_t>(c + l + salt));
  }
  return f;
}

const machine::Vga& Card(ViewerBrowser& s) {
  return s.pc().vga();
}

// The DAC entry colour `i` of the text mode shows through the attribute palette registers.
machine::DacColour ShownColour(ViewerBrowser& s, uint8_t i) {
  return Card(s).dac().entries[Card(s).attribute().palette[i]];
}

uint8_t Glyph(ViewerBrowser& s, uint32_t block, uint8_t code, uint32_t line) {
  return Card(s).Plane(2)[block * 0x4000 + code * 32u + line];
}

// Opens the only file of `folder` (the entry the list starts on) and runs
// `check` while its view is shown, then leaves.
void ViewOnly(const TempFolder& folder, const std::function<void(ViewerBrowser&)>& check,
              const std::function<void()>& settings = {}) {
  ViewerBrowser session(folder);
  Settings.scroller = 2;  // Text Manual: text rows of 80 cells
  if (settings)
    settings();
  session.UntilScanned()
      .Keys("Enter")
      .Wait(40)
      .Check([&] { check(session); })
      .Keys("Esc")
      .Wait(20)
      .Check([&] {
        // Back in the browser: one 256-character set, the browser's font, 16 colours.
        EXPECT_EQ(Card(session).sequencer().characterMapSelect.raw, 0);
        EXPECT_EQ(Card(session).attribute().colorPlaneEnable.colorPlaneEnable(), 0x0F);
        EXPECT_EQ(Card(session).crtc().maximumScanLine.maximumScanLine(), 15);
        EXPECT_EQ(Glyph(session, 0, 192, 5), BrowserFont[192 * 16 + 5]);
        EXPECT_FALSE(IsArtView());
      })
      .Run();
}

TEST(ArtView, XBinWithAnEightLineFontShowsFiftyRowsInItsFontAndColours) {
  TempFolder folder;
  Bytes file = XBinFile(3, 2, 8, 0x01 | 0x02 | 0x04 | 0x08);
  Append(file, TestPalette());
  Append(file, TestFont(256, 8, 0x40));
  Append(file, {0xC2, 'A', 0x1E});  // 3 × 'A' yellow on blue
  Append(file, {0x02, 'x', 0x9C, 'y', 0x0A, 'z', 0x47});
  folder.Write("PIC.XB", file);
  ViewOnly(folder, [](ViewerBrowser& s) {
    EXPECT_TRUE(IsArtView());
    EXPECT_EQ(s.pc().Read8(machine::bda::kRowsMinusOne) + 1, 50);
    EXPECT_EQ(Card(s).crtc().maximumScanLine.maximumScanLine(), 7);
    EXPECT_EQ(Card(s).crtc().VerticalDisplayLines(), 400u);
    EXPECT_EQ(viewState.screenRows, 50);
    EXPECT_EQ(viewState.cellHeight, 8);
    for (uint32_t line = 0; line < 8; ++line)
      EXPECT_EQ(Glyph(s, 0, 'A', line), static_cast<uint8_t>('A' + line + 0x40));
    for (uint8_t i = 0; i < 16; ++i) {
      const machine::DacColour c = ShownColour(s, i);
      EXPECT_EQ(c.red, i);
      EXPECT_EQ(c.green, 2 * i);
      EXPECT_EQ(c.blue, 63 - i);
    }
    EXPECT_FALSE(Card(s).attribute().modeControl.blinkEnable()) << "the non-blink flag";
    EXPECT_EQ(View.canvas.width, 5) << "3 columns on the narrowest canvas";
    EXPECT_EQ(View.canvas.usedRows, 2);
    // The canvas and the screen hold the cells.
    std::array<uint8_t, 10> row{};
    XmsRead(10, View.canvas.handle, 10, row.data());
    EXPECT_EQ(row, (std::array<uint8_t, 10>{'x', 0x9C, 'y', 0x0A, 'z', 0x47, 0, 0, 0, 0}));
    EXPECT_EQ(testing::ScreenText(0, 0, 3), "AAA");
    EXPECT_EQ(testing::ScreenText(1, 0, 3), "xyz");
  });
}

TEST(ArtView, ATwoLineFontIsShownInCellsOfThreeAndKeepsThemAcrossARestart) {
  TempFolder folder;
  Bytes file = XBinFile(1, 1, 2, 0x02);
  Append(file, TestFont(256, 2, 9));
  Append(file, {'t', 0x07});
  folder.Write("TINY.XB", file);
  ViewerBrowser session(folder);
  Settings.scroller = 2;
  const auto check = [&] {
    EXPECT_EQ(Card(session).crtc().maximumScanLine.maximumScanLine(), 2);
    EXPECT_EQ(session.pc().Read8(machine::bda::kRowsMinusOne) + 1, 133);
    EXPECT_EQ(viewState.screenRows, 133);
    EXPECT_EQ(viewState.cellHeight, 3);
    EXPECT_EQ(Glyph(session, 0, 't', 0), static_cast<uint8_t>('t' + 9));
    EXPECT_EQ(Glyph(session, 0, 't', 1), static_cast<uint8_t>('t' + 10));
    EXPECT_EQ(Glyph(session, 0, 't', 2), 0) << "the third line of the cell is blank";
  };
  session.UntilScanned().Keys("Enter").Wait(40).Check(check);
  // The text-mode key restarts the view; the font still decides the rows.
  session.Keys(".").Wait(40).Check(check).Check([] { EXPECT_EQ(Settings.textMode, 0); });
  session.Keys("Esc").Wait(20).Check([] { EXPECT_EQ(Settings.textMode, 1); }).Run();
}

TEST(ArtView, FiveHundredTwelveCharactersShowBothSetsInEightColours) {
  TempFolder folder;
  Bytes file = XBinFile(3, 1, 16, 0x02 | 0x10);
  Bytes font(256 * 16, 0x00);               // the first set: every glyph empty
  font.insert(font.end(), 256 * 16, 0xFF);  // the second: every glyph solid
  Append(file, font);
  // Light red on black in the second set; black on red in the first; red on black in the first.
  Append(file, {'M', 0x0C, 'M', 0x40, 'M', 0x04, 0});
  folder.Write("TWO.XB", file);
  machine::Frame frame;
  ViewerBrowser session(folder);
  Settings.scroller = 2;  // Text Manual: rows of 80 cells, no panning
  session.UntilScanned().Keys("Enter").Wait(40).Capture(&frame).Check([&] {
    EXPECT_EQ(Card(session).sequencer().characterMapSelect.mapB(), 0);
    EXPECT_EQ(Card(session).sequencer().characterMapSelect.mapA(), 1);
    EXPECT_EQ(Card(session).attribute().colorPlaneEnable.colorPlaneEnable(), 0x07);
    EXPECT_EQ(Glyph(session, 1, 'M', 3), 0xFF);
    EXPECT_EQ(Glyph(session, 0, 'M', 3), 0x00);
  });
  session.Keys("Esc").Wait(20).Run();
  // Cell 0 shows the solid glyph of the second set in colour 4 (bit 3 chose the set, not the
  // colour), as cell 1's red background; cell 2 shows the empty glyph of the first set.
  const uint32_t black = frame.At(20, 4);
  for (uint32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(frame.At(x, 4), frame.At(8 + x, 4)) << x;
    EXPECT_EQ(frame.At(16 + x, 4), black) << x;
  }
  EXPECT_NE(frame.At(0, 4), black);
}

TEST(ArtView, AdfColoursGoToTheRegistersThePaletteRegistersSelect) {
  TempFolder folder;
  Bytes file{1};
  for (uint8_t i = 0; i < 64; ++i)
    Append(file, {i, static_cast<uint8_t>(63 - i), 7});
  Append(file, TestFont(256, 16, 3));
  Append(file, {'h', 0x6F, 'i', 0x8E});
  folder.Write("PIC.ADF", file);
  ViewOnly(folder, [](ViewerBrowser& s) {
    EXPECT_EQ(s.pc().Read8(machine::bda::kRowsMinusOne) + 1, 25);
    EXPECT_EQ(Card(s).crtc().maximumScanLine.maximumScanLine(), 15);
    EXPECT_EQ(Glyph(s, 0, 'h', 2), static_cast<uint8_t>('h' + 2 + 3));
    EXPECT_EQ(ShownColour(s, 6).red, 20) << "brown shows EGA colour 20";
    EXPECT_EQ(ShownColour(s, 8).red, 56);
    EXPECT_EQ(ShownColour(s, 15).green, 0);
    EXPECT_FALSE(Card(s).attribute().modeControl.blinkEnable());
    EXPECT_EQ(testing::ScreenText(0, 0, 2), "hi");
  });
}

TEST(ArtView, GreyActsOnTheFilesColours) {
  TempFolder folder;
  Bytes file = XBinFile(1, 1, 16, 0x01);
  Append(file, TestPalette());
  Append(file, {'g', 0x05});
  folder.Write("GREY.XB", file);
  ViewOnly(
      folder,
      [](ViewerBrowser& s) {
        const machine::DacColour c = ShownColour(s, 5);
        EXPECT_EQ(c.red, (5 + 10 + 58) / 3);
        EXPECT_EQ(c.green, c.red);
        EXPECT_EQ(c.blue, c.red);
        EXPECT_EQ(viewState.screenRows, 25) << "no font of its own: the text mode's rows";
      },
      [] {
        Settings.paletteMode = 1;
        Settings.textMode = 1;
      });
}

TEST(ArtView, TheBlockRenderingSamplesTheFilesFont) {
  TempFolder folder;
  Bytes file = XBinFile(2, 1, 8, 0x02);
  Bytes font(256 * 8, 0x00);  // every glyph empty: every block all background
  Append(file, font);
  Append(file, {'A', 0x1F, 'A', 0x2F});
  folder.Write("BLOCK.XB", file);
  ViewOnly(
      folder,
      [](ViewerBrowser& s) {
        ASSERT_EQ(View.canvas.layout, CanvasLayout::blockLayout);
        std::array<uint8_t, 16> blocks{};
        XmsRead(0, View.canvas.handle, 16, blocks.data());
        for (size_t k = 0; k < 8; ++k) {
          EXPECT_EQ(blocks[k], 1) << "the file's empty 'A', not the viewer's";
          EXPECT_EQ(blocks[8 + k], 2);
        }
        (void)s;
      },
      [] { Settings.videoMode = static_cast<int8_t>(Settings.vgaCode); });
}

TEST(ArtView, TheGraphicsKindsShowTheFilesColours) {
  for (const bool mcga : {false, true}) {
    TempFolder folder;
    Bytes file = XBinFile(2, 1, 16, 0x01);
    Append(file, TestPalette());
    Append(file, {0xDB, 0x03, 0xDB, 0x0C});
    folder.Write("COLOURS.XB", file);
    ViewOnly(
        folder,
        [&](ViewerBrowser& s) {
          EXPECT_EQ(View.canvas.layout,
                    mcga ? CanvasLayout::pixelLayout : CanvasLayout::blockLayout);
          for (uint8_t i = 0; i < 16; ++i) {
            const machine::DacColour c = ShownColour(s, i);
            EXPECT_EQ(c.red, i) << (mcga ? "MCGA " : "VGA ") << int{i};
            EXPECT_EQ(c.blue, 63 - i) << (mcga ? "MCGA " : "VGA ") << int{i};
          }
        },
        [&] {
          Settings.videoMode = static_cast<int8_t>(mcga ? Settings.mcgaCode : Settings.vgaCode);
        });
  }
}

TEST(ArtView, PcBoardAndAvatarAreReadAsTheirCodesSay) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
    uint8_t attribute;
  };
  const Case cases[] = {
      {"A.PCB", "noise@CLS@@X1Ehi", "hi", 0x1E},
      {"A.AVT", "noise\x0c\x16\x01\x2Fhi", "hi", 0x2F},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write(c.name, Bytes(c.bytes.begin(), c.bytes.end()));
    ViewOnly(folder, [&](ViewerBrowser&) {
      EXPECT_EQ(testing::ScreenText(0, 0, 3), c.shown + ".") << c.name;
      EXPECT_EQ(testing::AttributeAt(0, 0), c.attribute) << c.name;
    });
  }
}

TEST(ArtView, AFileWhoseHeaderDoesNotMatchIsViewedAsText) {
  TempFolder folder;
  folder.Write("NOT.XB", Bytes{'p', 'l', 'a', 'i', 'n', '\r', '\n'});
  ViewOnly(folder, [](ViewerBrowser&) {
    EXPECT_FALSE(IsArtView());
    EXPECT_EQ(testing::ScreenText(0, 0, 5), "plain");
  });
}

TEST(ArtView, TheBrowserGivesTheArtPictogram) {
  for (const char* name : {"A.XB", "A.ADF", "A.IDF", "A.TND", "A.PCB", "A.AVT"})
    EXPECT_EQ(FilePictogram(PString<kNameWidth>(name)), kKindArt) << name;
}

}  // namespace
}  // namespace zentil
