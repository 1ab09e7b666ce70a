// Whole pieces as pictures: the size of the canvas at the text mode's cells, and the colours of a
// few cells, for the kinds of file and the settings a user exports with.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "platform/font_designs.h"
#include "platform/fonts.h"
#include "state/art_reading.h"

namespace zentil {
namespace {

using host::ExportOutcome;
using host::ExportSettings;
using testing::Art;
using testing::Colour;
using testing::ExportBytes;
using testing::Exported;
using testing::Text;
using testing::WithSauceRecord;

constexpr uint8_t kFullBlock = 0xDB;

template <typename Change>
ExportSettings With(Change change) {
  ExportSettings settings;
  change(settings);
  return settings;
}

// Every pixel of cell (row, column) shows `rgba`.
::testing::AssertionResult CellIs(const machine::Frame& f, int row, int column, int cellHeight,
                                  uint32_t rgba) {
  for (int y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
    for (int x = column * 8; x < column * 8 + 8; ++x) {
      if (f.At(x, y) != rgba) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " of cell " << row << "," << column << " is "
               << std::hex << f.At(x, y) << ", not " << rgba;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::string Blocks(int count) {
  return std::string(static_cast<size_t>(count), static_cast<char>(kFullBlock));
}

TEST(ExportPicture, AnEightyColumnPieceIsEveryCanvasRowInSixteenScanLines) {
  // 30 lines: more than a screen, so the picture is taller than any frame.
  std::string art = "\x1b[31m" + Blocks(1) + "\x1b[0;44m \x1b[0m\r\n";
  for (int i = 1; i < 29; ++i)
    art += "line\r\n";
  art += "\x1b[1;32m" + Blocks(3);
  const Exported e = ExportBytes("ART.ANS", Art(art));
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  EXPECT_EQ(e.picture.width, 640);
  EXPECT_EQ(e.picture.height, 30 * 16);
  EXPECT_TRUE(CellIs(e.picture, 0, 0, 16, Colour(4)));    // red block
  EXPECT_TRUE(CellIs(e.picture, 0, 1, 16, Colour(1)));    // a blank on blue
  EXPECT_TRUE(CellIs(e.picture, 29, 2, 16, Colour(10)));  // bright green, the last row
  EXPECT_TRUE(CellIs(e.picture, 29, 3, 16, Colour(0)));
  EXPECT_EQ(e.bitDepth, 4);  // black, red, blue, grey and bright green
}

TEST(ExportPicture, AShortPieceFillsAScreenAsTheViewerPadsIt) {
  const Exported e = ExportBytes("ONE.ANS", Text("\x1b[37mhi"));
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  EXPECT_EQ(e.picture.height, 25 * 16);
  EXPECT_EQ(e.bitDepth, 1);  // grey on black
}

TEST(ExportPicture, ASauceWidthOf160ColumnsMakesThePicture1280DotsWide) {
  const std::string art = std::string(150, ' ') + "\x1b[33m" + Blocks(1);
  const Exported e = ExportBytes("WIDE.ANS", WithSauceRecord(Text(art), 1, 1, 160, 0));
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  EXPECT_EQ(e.picture.width, 1280);
  EXPECT_EQ(e.picture.height, 400);
  EXPECT_TRUE(CellIs(e.picture, 0, 150, 16, Colour(6)));  // brown
  EXPECT_TRUE(CellIs(e.picture, 0, 149, 16, Colour(0)));
  EXPECT_EQ(e.bitDepth, 1);
}

TEST(ExportPicture, ABinFileIsPairsOfCharacterAndAttributeAtTheDefaultWidth) {
  std::vector<uint8_t> bin;
  for (int i = 0; i < 81; ++i) {
    bin.push_back(kFullBlock);
    bin.push_back(static_cast<uint8_t>(i == 80 ? 0x0E : 0x01));  // yellow, else blue
  }
  bin.push_back(' ');
  bin.push_back(0x20);  // a blank on green
  ExportSettings settings;
  settings.defaultWidth = 1;  // 80
  const Exported e = ExportBytes("PAIRS.BIN", bin, settings);
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  EXPECT_EQ(e.picture.width, 640);
  EXPECT_TRUE(CellIs(e.picture, 0, 79, 16, Colour(1)));
  EXPECT_TRUE(CellIs(e.picture, 1, 0, 16, Colour(14)));
  EXPECT_TRUE(CellIs(e.picture, 1, 1, 16, Colour(2)));
}

TEST(ExportPicture, TheDefaultWidthAppliesToFilesWithoutASauceWidth) {
  const Exported e =
      ExportBytes("NARROW.ANS", Text("x"), With([&](ExportSettings& s) { s.defaultWidth = 0; }));
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  EXPECT_EQ(e.picture.width, 320);
}

// Bit 7 of the attribute: a bright background with iCE colours, else blinking, where only three
// background bits count.
struct IceCase {
  const char* name;
  bool sauceFlag;
  uint8_t iceSetting;
  int background;
};

TEST(ExportPicture, BrightBackgroundsWhenTheSauceRecordOrTheSettingAsksForThem) {
  const IceCase cases[] = {
      {"blinking", false, 0, 1},
      {"SAUCE iCE flag", true, 0, 9},
      {"--ice on", false, 1, 9},
  };
  for (const IceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> body = Art("\x1b[5;44m \x1b[0;37m" + Blocks(1));
    const std::vector<uint8_t> file = c.sauceFlag ? WithSauceRecord(body, 1, 1, 80, 0x01) : body;
    const Exported e =
        ExportBytes("ICE.ANS", file, With([&](ExportSettings& s) { s.iceColour = c.iceSetting; }));
    ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
    EXPECT_TRUE(CellIs(e.picture, 0, 0, 16, Colour(c.background)));
    EXPECT_TRUE(CellIs(e.picture, 0, 1, 16, Colour(7)));
  }
}

TEST(ExportPicture, ABlinkingCharacterIsShownInTheHalfOfTheCycleThatShowsIt) {
  const Exported e = ExportBytes("BLINK.ANS", Art("\x1b[5;31m" + Blocks(1)));
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  EXPECT_TRUE(CellIs(e.picture, 0, 0, 16, Colour(4)));
}

TEST(ExportPicture, GreyTurnsTheColourRegistersToTheirMeanAndTextToGreyOnBlack) {
  const std::vector<uint8_t> art = Art("\x1b[31m" + Blocks(1) + "\x1b[1;34m" + Blocks(1));
  const Exported grey =
      ExportBytes("GREY.ANS", art, With([&](ExportSettings& s) { s.paletteMode = 1; }));
  ASSERT_EQ(grey.outcome.kind, ExportOutcome::Kind::kWritten) << grey.outcome.reason;
  EXPECT_TRUE(CellIs(grey.picture, 0, 0, 16, testing::Rgba(14, 14, 14)));  // (42 + 0 + 0) / 3
  EXPECT_TRUE(CellIs(grey.picture, 0, 1, 16, testing::Rgba(35, 35, 35)));  // (21 + 21 + 63) / 3

  const Exported text =
      ExportBytes("TEXT.ANS", art, With([&](ExportSettings& s) { s.paletteMode = 2; }));
  ASSERT_EQ(text.outcome.kind, ExportOutcome::Kind::kWritten) << text.outcome.reason;
  EXPECT_TRUE(CellIs(text.picture, 0, 0, 16, Colour(7)));
  EXPECT_TRUE(CellIs(text.picture, 0, 1, 16, Colour(7)));
  EXPECT_EQ(text.bitDepth, 1);
}

TEST(ExportPicture, EachTextModeHasItsCellHeight) {
  const int heights[] = {14, 16, 8, 8};
  for (uint8_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    const Exported e = ExportBytes("MODE.ANS", Art("\x1b[31m" + Blocks(1)),
                                   With([&](ExportSettings& s) { s.textMode = mode; }));
    ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
    EXPECT_EQ(e.picture.height, 25 * heights[mode]);
    EXPECT_TRUE(CellIs(e.picture, 0, 0, heights[mode], Colour(4)));
  }
}

TEST(ExportPicture, TheGraphicsKindsAreAPixelACellOrATwoByFourBlock) {
  struct KindCase {
    const char* name;
    uint8_t kind;
    int width;
    int height;
  };
  // The MCGA kind pads to 200 pixel rows, the VGA kind to 120 rows of blocks; an ASC file
  // exchanges the two kinds, as the dispatcher shows it.
  const KindCase cases[] = {
      {"ART.ANS", 1, 80, 200},
      {"ART.ANS", 2, 160, 480},
      {"ART.ASC", 1, 160, 480},
      {"ART.ASC", 2, 80, 200},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
    const Exported e = ExportBytes(c.name, Art("\x1b[31m" + Blocks(3)),
                                   With([&](ExportSettings& s) { s.displayKind = c.kind; }));
    ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
    EXPECT_EQ(e.picture.width, c.width);
    EXPECT_EQ(e.picture.height, c.height);
    EXPECT_EQ(e.picture.At(c.width - 1, c.height - 1), Colour(0));
  }
}

TEST(ExportPicture, ProgramsAndPicturesAreSkippedByTheDispatchersRules) {
  for (const char* name : {"TOOL.EXE", "TOOL.COM", "LOGO.GIF", "LOGO.PCX"}) {
    SCOPED_TRACE(name);
    const Exported e = ExportBytes(name, Text("MZ"));
    EXPECT_EQ(e.outcome.kind, ExportOutcome::Kind::kSkipped);
  }
  // Anything else is text to the dispatcher, an unknown extension or none.
  EXPECT_EQ(ExportBytes("README", Text("hello")).outcome.kind, ExportOutcome::Kind::kWritten);
}

TEST(ExportPicture, AnAnimationIsInterpretedIntoTheCanvasItEndsOn) {
  // SAUCE marks an ANSiMation (character data, file type 2): the viewer replays it; a picture
  // shows where the interpretation leaves the canvas.
  const std::vector<uint8_t> file =
      WithSauceRecord(Text("\x1b[31m" + Blocks(1) + "\x1b[1;1H\x1b[32m" + Blocks(1)), 1, 2, 80, 0);
  const Exported e = ExportBytes("ANIM.ANS", file);
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  EXPECT_TRUE(CellIs(e.picture, 0, 0, 16, Colour(2)));
}

TEST(ExportPicture, AnXBinIsDrawnInItsOwnFontCellHeightAndColours) {
  // Two cells of 8-line glyphs whose line l of character c is c + l, and colour i of the file's
  // palette (i, 2i, 63 - i): the picture must take both from the file, not from the ROM.
  constexpr uint8_t kFlags = 0x01 | 0x02 | 0x08;  // palette, font, bright backgrounds
  std::vector<uint8_t> file = {'X', 'B', 'I', 'N', 0x1A, 2, 0, 1, 0, 8, kFlags};
  for (uint8_t i = 0; i < 16; ++i)
    file.insert(file.end(), {i, static_cast<uint8_t>(2 * i), static_cast<uint8_t>(63 - i)});
  for (int c = 0; c < 256; ++c) {
    for (int line = 0; line < 8; ++line)
      file.push_back(static_cast<uint8_t>(c + line));
  }
  file.insert(file.end(), {0x41, 0x9E, 0x00, 0x0C});  // 'A' yellow on bright blue, NUL on red
  const auto fileColour = [](int i) {
    return testing::Rgba(static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i),
                         static_cast<uint8_t>(63 - i));
  };

  const Exported e = ExportBytes("OWN.XB", file);
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  // The viewer's canvas is at least five cells wide and 25 rows tall, here rows of 8 lines.
  EXPECT_EQ(e.picture.width, 5 * 8);
  EXPECT_EQ(e.picture.height, 25 * 8);
  for (int line = 0; line < 8; ++line) {
    for (int cell = 0; cell < 2; ++cell) {
      const int glyph = (cell == 0 ? 0x41 : 0x00) + line;
      const int foreground = cell == 0 ? 14 : 12;
      const int background = cell == 0 ? 9 : 0;
      for (int x = 0; x < 8; ++x) {
        const bool on = (glyph >> (7 - x)) & 1;
        EXPECT_EQ(e.picture.At(cell * 8 + x, line), fileColour(on ? foreground : background))
            << "cell " << cell << " line " << line << " dot " << x;
      }
    }
  }
  EXPECT_EQ(e.picture.At(0, 8), fileColour(0));  // the padding row
}

// `art` with a SAUCE record whose font name is `font` and TFlags `flags`.
std::vector<uint8_t> WithFontName(const std::string& art, std::string_view font, uint8_t flags) {
  std::vector<uint8_t> file = WithSauceRecord(Text(art), 1, 1, 80, flags);
  for (size_t i = 0; i < 22; ++i)
    file[file.size() - 22 + i] = i < font.size() ? static_cast<uint8_t>(font[i]) : 0;
  return file;
}

TEST(ExportPicture, NinePixelLettersMakeCellsNineDotsWideAsTheCardShowsThem) {
  // White on blue: ─ and █ repeat their eighth dot in the ninth, A and ▓ leave it blue.
  const std::string art = "\x1b[1;37;44m\xC4\xDB\x41\xB2";
  for (const uint8_t textMode : {uint8_t{1}, uint8_t{0}}) {
    ExportSettings settings;
    settings.textMode = textMode;
    const int height = textMode == 1 ? 16 : 14;
    const Exported e = ExportBytes("NINE.ANS", WithFontName(art, "IBM VGA", 0x04), settings);
    ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
    EXPECT_EQ(e.picture.width, 720);
    EXPECT_EQ(e.picture.height, 25 * height);
    int lineDots = 0;
    for (int line = 0; line < height; ++line) {
      EXPECT_EQ(e.picture.At(8, line), e.picture.At(7, line)) << "C4h, line " << line;
      lineDots += e.picture.At(8, line) == Colour(15) ? 1 : 0;
      EXPECT_EQ(e.picture.At(17, line), Colour(15)) << "DBh, line " << line;
      EXPECT_EQ(e.picture.At(26, line), Colour(1)) << "41h, line " << line;
      EXPECT_EQ(e.picture.At(35, line), Colour(1)) << "B2h, line " << line;
    }
    EXPECT_GT(lineDots, 0);
    // The letters themselves are the 8-dot glyphs, one dot further on for each cell before.
    EXPECT_EQ(e.picture.At(9, 0), Colour(15)) << "█ starts at dot 9";
  }
  // --fonts vga: 8 dots a cell, as before.
  ExportSettings vga;
  vga.reading.fonts = SauceFonts::kVga;
  const Exported e = ExportBytes("NINE.ANS", WithFontName(art, "IBM VGA", 0x04), vga);
  ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
  EXPECT_EQ(e.picture.width, 640);
}

TEST(ExportPicture, ASauceFontNameDrawsThePieceInItsDesign) {
  struct Case {
    const char* font;
    FontDesign design;
    uint8_t textMode;
    uint8_t height;
  };
  const Case cases[] = {
      {"IBM VGA 866", {FontDesignKind::kCodePage, FindCodePageDesign("866").value()}, 1, 16},
      {"ibm ega 737", {FontDesignKind::kCodePage, FindCodePageDesign("737").value()}, 0, 14},
      {"Amiga Topaz 2+", {FontDesignKind::kAmiga, 0}, 0, 14},
      {"Amiga P0T-NOoDLE", {FontDesignKind::kAmiga, 0}, 3, 8},
  };
  const std::string art =
      "\x1b[1;37m\x80\x98\xE0"
      "a";
  for (const Case& c : cases) {
    ExportSettings settings;
    settings.textMode = c.textMode;
    const Exported e = ExportBytes("FONT.ANS", WithFontName(art, c.font, 0), settings);
    ASSERT_EQ(e.outcome.kind, ExportOutcome::Kind::kWritten) << e.outcome.reason;
    const std::vector<uint8_t> glyphs = ViewerGlyphs(c.design, c.height);
    const uint8_t codes[] = {0x80, 0x98, 0xE0, 'a'};
    for (int cell = 0; cell < 4; ++cell) {
      for (int line = 0; line < c.height; ++line) {
        const uint8_t row = glyphs[size_t{codes[cell]} * c.height + static_cast<size_t>(line)];
        for (int x = 0; x < 8; ++x) {
          EXPECT_EQ(e.picture.At(cell * 8 + x, line), Colour((row << x) & 0x80 ? 15 : 0))
              << c.font << ", cell " << cell << " line " << line << " dot " << x;
        }
      }
    }
  }
}

TEST(ExportPicture, AFileThatNeedsMoreExtendedMemoryThanThereIsFailsWithoutAPicture) {
  std::string art;
  for (int i = 0; i < 400; ++i)
    art += "row\r\n";  // 400 rows of 160 bytes: 62.5 KB
  testing::TempFolder folder;
  folder.Write("LONG.ANS", Text(art));
  const auto out = folder.path() / "out" / "LONG.ANS.png";
  const ExportOutcome o = host::ExportFile(folder.path() / "LONG.ANS", "LONG.ANS", {out, nullptr},
                                           With([&](ExportSettings& s) { s.xmsKb = 32; }));
  EXPECT_EQ(o.kind, ExportOutcome::Kind::kFailed);
  EXPECT_NE(o.reason.find("needs more extended memory than the 32 KB there is"), std::string::npos)
      << o.reason;
  EXPECT_FALSE(std::filesystem::exists(out));

  const ExportOutcome none =
      host::ExportFile(folder.path() / "LONG.ANS", "LONG.ANS", {out, nullptr},
                       With([&](ExportSettings& s) { s.xmsKb = 0; }));
  EXPECT_EQ(none.kind, ExportOutcome::Kind::kFailed);
  EXPECT_NE(none.reason.find("there is no extended memory"), std::string::npos) << none.reason;
}

TEST(ExportPicture, AFileThatCannotBeOpenedSaysWhy) {
  testing::TempFolder folder;
  const auto out = folder.path() / "GONE.ANS.png";
  const ExportOutcome o =
      host::ExportFile(folder.path() / "GONE.ANS", "GONE.ANS", {out, nullptr}, {});
  EXPECT_EQ(o.kind, ExportOutcome::Kind::kFailed);
  EXPECT_NE(o.reason.find("file not found"), std::string::npos) << o.reason;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace zentil
