// The look a SAUCE record asks for, end to end: Enter on the file in the browser, the font its
// name chooses in the character generator in each text mode's cell height, the 9-pixel letters
// in the sequencer's and attribute controller's registers and in the frame, the same in the block
// layout and the modem replay, and the browser's font and 8-pixel cells back after Esc.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "machine/vga/vga.h"
#include "platform/font_designs.h"
#include "platform/fonts.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "state/art_reading.h"
#include "state/settings.h"
#include "viewer/renderer.h"
#include "viewer/sauce_look.h"
#include "viewer/scrollers.h"
#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::TempFolder;
using testing::ViewerBrowser;

// `body`, the end-of-file mark and a SAUCE record naming `font`, `width` cells wide, with
// `tFlags`.
Bytes WithFont(const Bytes& body, std::string_view font, uint8_t tFlags = 0, uint16_t width = 80) {
  Bytes file = testing::WithSauce(body, "Title", "Author");
  uint8_t* record = &file[file.size() - 128];
  record[96] = static_cast<uint8_t>(width);
  record[97] = static_cast<uint8_t>(width >> 8);
  record[105] = tFlags;
  for (size_t i = 0; i < 22; ++i)
    record[106 + i] = i < font.size() ? static_cast<uint8_t>(font[i]) : 0;
  return file;
}

const machine::Vga& Card(ViewerBrowser& s) {
  return s.pc().vga();
}

// Glyph `code` of font block 0 as plane 2 holds it: `height` lines of its 32.
Bytes PlaneGlyph(ViewerBrowser& s, uint8_t code, uint8_t height) {
  const uint8_t* glyph = Card(s).Plane(2) + code * 32u;
  return {glyph, glyph + height};
}

Bytes FontGlyph(const std::vector<uint8_t>& font, uint8_t code, uint8_t height) {
  return {font.begin() + code * height, font.begin() + (code + 1) * height};
}

FontDesign Cp866() {
  return {FontDesignKind::kCodePage, FindCodePageDesign("866").value()};
}

// Opens the only file of `folder` and runs `check` while its view is shown, then leaves and
// checks that the browser has its own font and 8-pixel cells again.
void ViewOnly(const TempFolder& folder, const std::function<void(ViewerBrowser&)>& check,
              const std::function<void()>& settings = {}) {
  ViewerBrowser session(folder);
  Settings.scroller = 2;  // Text Manual: the screen stands still
  if (settings)
    settings();
  machine::Frame frame;
  session.UntilScanned()
      .Keys("Enter")
      .Wait(40)
      .Check([&] { check(session); })
      .Keys("Esc")
      .Wait(20)
      .Capture(&frame)
      .Wait(2)
      .Check([&] {
        EXPECT_EQ(PlaneGlyph(session, 192, 16),
                  FontGlyph(std::vector<uint8_t>(BrowserFont.begin(), BrowserFont.end()), 192, 16));
        EXPECT_TRUE(Card(session).sequencer().clockingMode.eightDotChars());
        EXPECT_EQ(frame.width, 640);
        EXPECT_EQ(ViewLook(), SauceLook{}) << "the view's look ends with it";
      })
      .Run();
  artReading = {};
}

struct Mode {
  uint8_t textMode;
  uint8_t cellHeight;
  uint16_t rows;
};

TEST(SauceFontView, TheCodePageIsLoadedInTheCellHeightOfEveryTextMode) {
  TempFolder folder;
  folder.Write("RU.ANS", WithFont({0x80, 0xAF, 'A', 0xC4}, "IBM VGA 866"));
  for (const Mode mode : {Mode{0, 14, 25}, Mode{1, 16, 25}, Mode{2, 8, 43}, Mode{3, 8, 50}}) {
    ViewOnly(
        folder,
        [&](ViewerBrowser& s) {
          const uint8_t h = mode.cellHeight;
          EXPECT_EQ(Card(s).crtc().maximumScanLine.maximumScanLine() + 1u, h);
          EXPECT_EQ(viewState.screenRows, mode.rows) << "the text mode keeps its rows";
          const std::vector<uint8_t> design = ViewerGlyphs(Cp866(), h);
          const std::vector<uint8_t> viewer = ViewerGlyphs({}, h);
          for (const uint8_t code : {uint8_t{0x80}, uint8_t{0xAF}}) {  // А and п
            EXPECT_EQ(PlaneGlyph(s, code, h), FontGlyph(design, code, h)) << int{code};
            EXPECT_NE(PlaneGlyph(s, code, h), FontGlyph(viewer, code, h)) << int{code};
          }
          for (const uint8_t code : {uint8_t{'A'}, uint8_t{0xC4}})  // the same as in 437
            EXPECT_EQ(PlaneGlyph(s, code, h), FontGlyph(viewer, code, h)) << int{code};
          EXPECT_EQ(testing::ScreenText(0, 0, 4),
                    "\x80\xAF"
                    "A\xC4")
              << "text memory as stored";
        },
        [&] { Settings.textMode = mode.textMode; });
  }
}

TEST(SauceFontView, AmigaNamesShowTopazWithEachRowOnTwoLinesOfTheVgaCell) {
  TempFolder folder;
  folder.Write("AMIGA.ANS", WithFont({'A', 'g'}, "Amiga MicroKnight+"));
  ViewOnly(
      folder,
      [](ViewerBrowser& s) {
        const std::vector<uint8_t> topaz = ViewerGlyphs({FontDesignKind::kAmiga, 0}, 16);
        EXPECT_EQ(PlaneGlyph(s, 'A', 16), FontGlyph(topaz, 'A', 16));
        EXPECT_EQ(PlaneGlyph(s, 'g', 16), FontGlyph(topaz, 'g', 16));
        EXPECT_EQ(PlaneGlyph(s, 'A', 2), (Bytes{0x18, 0x18})) << "Topaz's A, row 0 twice";
        EXPECT_EQ(PlaneGlyph(s, 0xC4, 16), FontGlyph(topaz, 0xC4, 16)) << "C4h is Ä, not ─";
        EXPECT_NE(PlaneGlyph(s, 0xC4, 16),
                  Bytes(ViewerFont.begin() + 0xC4 * 16, ViewerFont.begin() + 0xC5 * 16));
      },
      [] { Settings.textMode = 1; });
}

TEST(SauceFontView, FontsVgaShowsThePieceInTheViewerFont) {
  TempFolder folder;
  folder.Write("RU.ANS", WithFont({0x80, 0xC4, 0xDB}, "IBM VGA 866", 0x04));
  ViewOnly(
      folder,
      [](ViewerBrowser& s) {
        EXPECT_EQ(PlaneGlyph(s, 0x80, 16),
                  Bytes(ViewerFont.begin() + 0x80 * 16, ViewerFont.begin() + 0x81 * 16));
        EXPECT_TRUE(Card(s).sequencer().clockingMode.eightDotChars());
        EXPECT_EQ(LookCellDots(), 8);
      },
      [] {
        Settings.textMode = 1;
        artReading.fonts = SauceFonts::kVga;
      });
}

// The ninth dot of a cell in `frame`: cell `column` of the top text row, on scan line `line`.
uint32_t NinthDot(const machine::Frame& frame, int column, int line) {
  return frame.rgba[static_cast<size_t>(line * frame.width + column * 9 + 8)];
}
uint32_t EighthDot(const machine::Frame& frame, int column, int line) {
  return frame.rgba[static_cast<size_t>(line * frame.width + column * 9 + 7)];
}

TEST(SauceNinePixelView, TheCardDrawsNineDotCellsWhereLineGraphicsRepeatTheEighthDot) {
  TempFolder folder;
  // White on blue, so that a ninth dot shows which of the two it takes.
  const Bytes body = {0x1B, '[', '1', ';', '3', '7', ';', '4', '4', 'm', 0xC4, 0xDB, 0x41, 0xB2};
  folder.Write("NINE.ANS", WithFont(body, "IBM VGA", 0x04));
  for (const Mode mode : {Mode{1, 16, 25}, Mode{0, 14, 25}}) {
    ViewerBrowser session(folder);
    Settings.scroller = 2;
    Settings.textMode = mode.textMode;
    machine::Frame frame;
    session.UntilScanned()
        .Keys("Enter")
        .Wait(40)
        .Capture(&frame)
        .Wait(2)
        .Check([&] {
          const machine::Vga& card = Card(session);
          EXPECT_FALSE(card.sequencer().clockingMode.eightDotChars());
          EXPECT_EQ(card.miscOutput().clockSelect(), 1) << "the 28 MHz dot clock";
          EXPECT_TRUE(card.attribute().modeControl.lineGraphicsEnable());
          EXPECT_EQ(card.attribute().horizontalPixelPanning.pixelShift(), 8);
          EXPECT_NEAR(card.Timing().RefreshHz(), 70.0, 0.2);
          ASSERT_EQ(frame.width, 720);
          ASSERT_EQ(frame.height, mode.textMode == 1 ? 400 : 350);
          const uint32_t white = frame.rgba[static_cast<size_t>(1 * 9)];  // the █ at the top left
          const uint32_t blue = NinthDot(frame, 2, 0);                    // 'A' on its first line
          EXPECT_NE(white, blue);
          for (int line = 0; line < mode.cellHeight; ++line) {
            // ─ and █ repeat their eighth dot; A and ▓ leave the ninth in the background.
            EXPECT_EQ(NinthDot(frame, 0, line), EighthDot(frame, 0, line)) << "C4h " << line;
            EXPECT_EQ(NinthDot(frame, 1, line), white) << "DBh " << line;
            EXPECT_EQ(NinthDot(frame, 2, line), blue) << "41h " << line;
            EXPECT_EQ(NinthDot(frame, 3, line), blue) << "B2h " << line;
          }
          int lineRuns = 0;
          int shadeInk = 0;
          for (int line = 0; line < mode.cellHeight; ++line) {
            lineRuns += NinthDot(frame, 0, line) == white ? 1 : 0;
            shadeInk += EighthDot(frame, 3, line) == white ? 1 : 0;
          }
          EXPECT_GT(lineRuns, 0) << "the line of ─ runs on through the ninth dot";
          EXPECT_GT(shadeInk, 0) << "▓ has ink in its eighth column, which the ninth leaves";
        })
        .Keys("Esc")
        .Wait(20)
        .Capture(&frame)
        .Wait(2)
        .Check([&] {
          EXPECT_TRUE(Card(session).sequencer().clockingMode.eightDotChars());
          EXPECT_EQ(Card(session).miscOutput().clockSelect(), 0);
          EXPECT_EQ(frame.width, 640);
        })
        .Run();
  }
}

TEST(SauceNinePixelView, SmoothScrollingCountsNineDotsACellAndPansByThem) {
  TempFolder folder;
  Bytes body;
  for (int i = 0; i < 160; ++i)
    body.push_back(static_cast<uint8_t>('!' + i % 90));
  folder.Write("WIDE.ANS", WithFont(body, "", 0x04, 160));
  ViewerBrowser session(folder);
  Settings.textMode = 1;
  Settings.scroller = 0;  // Smooth Manual
  session.UntilScanned()
      .Keys("Enter")
      .Until([] { return testing::Viewing(); }, 200)
      .Hold("Right", 150)
      .Wait(5)
      .Check([&] {
        EXPECT_EQ(viewState.cellDots, 9);
        EXPECT_EQ(RightEdge(160, 9), 720);
        EXPECT_EQ(viewState.scrollX, 720) << "the last 80 columns fill the screen";
        EXPECT_EQ(Card(session).attribute().horizontalPixelPanning.pixelShift(), 8)
            << "a whole number of cells: no shift";
        EXPECT_EQ(testing::ScreenText(0, 0, 1), std::string(1, static_cast<char>('!' + 80)));
      })
      .Keys("Esc")
      .Wait(20)
      .Run();
}

TEST(SauceNinePixelView, EveryPanningValueShowsTheShiftOfItsPosition) {
  // With 9-dot cells the panning register counts 8 for no shift and 0-7 for one to eight dots.
  EXPECT_EQ(PanningFor(0, 9), 8);
  for (uint8_t dots = 1; dots <= 8; ++dots)
    EXPECT_EQ(PanningFor(dots, 9), dots - 1);
  for (uint8_t dots = 0; dots < 8; ++dots)
    EXPECT_EQ(PanningFor(dots, 8), dots);
}

TEST(SauceFontView, TheBlockLayoutSamplesTheDesign) {
  TempFolder folder;
  // The cp866 letters whose blocks differ from code page 437's letters at the same bytes.
  Bytes body;
  const Font cp866 = [] {
    Font f{};
    const std::vector<uint8_t> glyphs = ViewerGlyphs(Cp866(), 16);
    std::copy(glyphs.begin(), glyphs.end(), f.begin());
    return f;
  }();
  for (int code = 0x80; code < 0xB0; ++code) {
    std::array<uint8_t, 8> designBlock{};
    std::array<uint8_t, 8> viewerBlock{};
    BlockCell(static_cast<uint8_t>(code), 15, 1, cp866, designBlock);
    BlockCell(static_cast<uint8_t>(code), 15, 1, ViewerFont, viewerBlock);
    if (designBlock != viewerBlock)
      body.push_back(static_cast<uint8_t>(code));
  }
  ASSERT_GE(body.size(), 10u);
  const Bytes text = body;
  body.insert(body.begin(), {0x1B, '[', '1', ';', '3', '7', ';', '4', '4', 'm'});
  folder.Write("RU.ANS", WithFont(body, "IBM VGA 866"));
  ViewOnly(
      folder,
      [&](ViewerBrowser&) {
        ASSERT_EQ(View.canvas.layout, CanvasLayout::blockLayout);
        std::vector<uint8_t> canvas(text.size() * 8);
        XmsRead(0, View.canvas.handle, static_cast<uint16_t>(canvas.size()), canvas.data());
        for (size_t i = 0; i < text.size(); ++i) {
          std::array<uint8_t, 8> expected{};
          BlockCell(text[i], 15, 1, cp866, expected);
          EXPECT_EQ(std::vector<uint8_t>(canvas.begin() + static_cast<long>(8 * i),
                                         canvas.begin() + static_cast<long>(8 * i + 8)),
                    std::vector<uint8_t>(expected.begin(), expected.end()))
              << int{text[i]};
        }
      },
      [] { Settings.videoMode = static_cast<int8_t>(Settings.vgaCode); });
}

TEST(SauceFontView, TheModemReplayShowsTheFontAndLetterWidth) {
  TempFolder folder;
  folder.Write("RU.ANS", WithFont({'x', 0x80, 0xC4, 'y', 'z'}, "IBM VGA 866", 0x04));
  ViewerBrowser session(folder);
  Settings.scroller = 4;  // MODEMulate
  Settings.dumpSpeed = 7;
  machine::Frame frame;
  session.UntilScanned()
      .Keys("Enter")
      .Wait(30)
      .Capture(&frame)
      .Wait(2)
      .Check([&] {
        const std::vector<uint8_t> design = RomGlyphs(Cp866(), 16);
        EXPECT_EQ(PlaneGlyph(session, 0x80, 16), FontGlyph(design, 0x80, 16));
        EXPECT_EQ(frame.width, 720);
        EXPECT_EQ(testing::ScreenText(0, 0, 3), "x\x80\xC4");
      })
      .Keys("Space")
      .Wait(20)
      .Check([&] {
        EXPECT_EQ(PlaneGlyph(session, 192, 16),
                  Bytes(BrowserFont.begin() + 192 * 16, BrowserFont.begin() + 193 * 16));
      })
      .Run();
}

}  // namespace
}  // namespace zentil
