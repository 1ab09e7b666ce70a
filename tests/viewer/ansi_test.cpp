#include "viewer/ansi.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/load_session.h"

namespace zentil {
namespace {

using testing::BytesOf;
using testing::kMcgaKind;
using testing::kTextKind;
using testing::LoadSession;
using testing::Repeated;

// --- Graphic rendition --------------------------------------------------------------------------

TEST(Sgr, ColoursBoldAndBlinkAsTheSequencesSetThem) {
  struct Case {
    const char* bytes;
    Rendition start;
    Rendition expected;
  };
  const Rendition plain{};
  const Case cases[] = {
      {"\x1b[0;1;31m", plain, {12, 0, 1, 0}},
      {"\x1b[0;1;31m\x1b[32m", plain, {10, 0, 1, 0}},  // bold stays on
      {"\x1b[0;1;31m\x1b[0m", plain, {7, 0, 0, 0}},
      {"\x1b[5;44m", plain, {7, 9, 0, 1}},
      {"\x1b[44;5m", plain, {7, 9, 0, 1}},  // the blink rule brightens what is there
      {"\x1b[1m", {14, 0, 0, 0}, {14, 0, 1, 0}},
      {"\x1b[33;44m\x1b[7m", plain, {0, 7, 0, 0}},  // black on white, not an exchange
      {"\x1b[1;7m", plain, {8, 7, 1, 0}},
      {"\x1b[4m", plain, {1, 0, 0, 0}},  // underline shows as blue
      {"\x1b[1;4m", plain, {9, 0, 1, 0}},
      {"\x1b[5;4m", plain, {1, 8, 0, 1}},
      {"\x1b[8m", {12, 3, 0, 0}, {0, 0, 0, 0}},
      {"\x1b[1;5;8m", plain, {8, 8, 1, 1}},
      {"\x1b[m", {12, 9, 1, 1}, {7, 0, 0, 0}},
      {"\x1b[31;m", plain, {7, 0, 0, 0}},                      // the empty parameter is 0
      {"\x1b[1;37;40m", plain, {15, 0, 1, 0}},                 // bold 37 is white
      {"\x1b[36;46m", {7, 0, 1, 1}, {11, 11, 1, 1}},           // both bright
      {"\x1b[38;5;200m", plain, {7, 8, 0, 1}},                 // 38 and 200 mean nothing; 5 blinks
      {"\x1b[65566m", plain, {0, 0, 0, 0}},                    // 16 bits: 65,566 wraps to 30
      {"\x1b[1;2;3;4;5;6;7;8;9;10;31m", plain, {8, 8, 1, 1}},  // the 11th is ignored
      {"\x1b[32;1m", plain, {10, 0, 1, 0}},
      {"\x1b[31M", plain, plain},  // finals are case-sensitive
  };
  LoadSession s;
  s.Open(80);
  for (const Case& c : cases) {
    View.cursor.foreground = c.start.foreground;
    View.cursor.background = c.start.background;
    Settings.boldOn = c.start.boldOn;
    Settings.blinkOn = c.start.blinkOn;
    s.Push(c.bytes);
    const Rendition got{s.cursor().foreground, s.cursor().background, Settings.boldOn,
                        Settings.blinkOn};
    EXPECT_EQ(got, c.expected) << "after " << std::string(c.bytes + 1);
  }
}

// Each rendition parameter's effect, written out as the rules state it: the colour numbers with
// the bold rule (a foreground below 8 gets 8 more while bold is on) and the blink rule (the same
// for the background while blink is on).
Rendition RuledParameter(Rendition r, int p) {
  const auto boldRule = [&r] {
    if (r.foreground < 8 && r.boldOn == 1)
      r.foreground = static_cast<uint8_t>(r.foreground + 8);
  };
  const auto blinkRule = [&r] {
    if (r.background < 8 && r.blinkOn == 1)
      r.background = static_cast<uint8_t>(r.background + 8);
  };
  if (p >= 30 && p <= 37) {
    r.foreground = AnsiToPcColour[p - 30];
    boldRule();
  } else if (p >= 40 && p <= 47) {
    r.background = AnsiToPcColour[p - 40];
    blinkRule();
  } else if (p == 0) {
    r = Rendition{};
  } else if (p == 1) {
    r.boldOn = 1;
    boldRule();
  } else if (p == 4) {
    r.foreground = 1;
    boldRule();
    blinkRule();
  } else if (p == 5) {
    r.blinkOn = 1;
    blinkRule();
  } else if (p == 7 || p == 8) {
    r.foreground = 0;
    r.background = p == 7 ? 7 : 0;
    boldRule();
    blinkRule();
  }
  return r;
}

TEST(Sgr, EveryParameterFromEveryRenditionAsTheRulesStateIt) {
  for (int p = -2; p <= 300; ++p) {
    for (int start = 0; start < 16 * 16 * 4; ++start) {
      const Rendition r{static_cast<uint8_t>(start & 15), static_cast<uint8_t>((start >> 4) & 15),
                        static_cast<uint8_t>((start >> 8) & 1),
                        static_cast<uint8_t>((start >> 9) & 1)};
      ControlSequence s;
      s.params[0] = static_cast<int16_t>(p);
      ASSERT_EQ(SelectGraphicRendition(r, s), RuledParameter(r, p))
          << "parameter " << p << " from " << int{r.foreground} << "/" << int{r.background} << "/"
          << int{r.boldOn} << "/" << int{r.blinkOn};
    }
  }
}

// --- Cursor movement
// ------------------------------------------------------------------------------

struct Position {
  int32_t column;
  int32_t row;
  friend bool operator==(const Position&, const Position&) = default;
};

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "column " << p.column << ", row " << p.row;
}

Position CursorOf(const LoadSession& s) {
  return {s.cursor().column, s.cursor().row};
}

struct MoveCase {
  Position from;
  const char* bytes;
  Position to;
};

void ExpectMoves(LoadSession& s, std::initializer_list<MoveCase> cases) {
  for (const MoveCase& c : cases) {
    View.cursor.column = c.from.column;
    View.cursor.row = c.from.row;
    s.Push(c.bytes);
    EXPECT_EQ(CursorOf(s), c.to) << "from " << c.from << " after " << std::string(c.bytes);
  }
}

TEST(CursorMoves, RelativeMovesCountTheLowEightBitsAndStopAtTheTopAndTheLeft) {
  LoadSession s;
  s.Open(320);
  ExpectMoves(s, {
                     {{300, 0}, "\x1b[255D", {0, 0}},  // 255 goes to the left edge
                     {{300, 0}, "\x1b[511D", {0, 0}},  // so do 511 and 767: low bits 255
                     {{300, 0}, "\x1b[254D", {46, 0}},
                     {{3, 0}, "\x1b[10D", {0, 0}},
                     {{3, 0}, "\x1b[D", {2, 0}},
                     {{0, 0}, "\x1b[256C", {1, 0}},  // n = 0 means 1
                     {{0, 0}, "\x1b[300C", {44, 0}},
                     {{0, 0}, "\x1b[0C", {1, 0}},
                     {{310, 0}, "\x1b[20C", {330, 0}},  // no right limit
                     {{5, 10}, "\x1b[3A", {5, 7}},
                     {{5, 2}, "\x1b[5A", {5, 0}},
                     {{5, 0}, "\x1b[A", {5, 0}},
                     {{5, 0}, "\x1b[B", {5, 1}},
                     {{5, 0}, "\x1b[0B", {5, 1}},
                     {{5, 0}, "\x1b[40B", {5, 40}},  // no lower limit
                 });
}

TEST(CursorMoves, PositionsCountFromOneAndValuesBelowOneCountAsOne) {
  LoadSession s;
  s.Open(80);
  ExpectMoves(s, {
                     {{30, 7}, "\x1b[H", {0, 0}},
                     {{30, 7}, "\x1b[0;0H", {0, 0}},
                     {{30, 7}, "\x1b[5H", {0, 4}},
                     {{30, 7}, "\x1b[;5H", {4, 0}},
                     {{30, 7}, "\x1b[5;10f", {9, 4}},
                     {{30, 7}, "\x1b[32768H", {0, 0}},  // -32,768 as a signed 16-bit number
                     {{30, 7}, "\x1b[32767;200H", {199, 32766}},  // used unchanged
                     {{30, 7}, "\x1b[65537;2H", {1, 0}},          // wraps to 1
                 });
}

TEST(CursorMoves, InThePixelLayoutOfA25RowModeALineIsTwoCanvasRows) {
  LoadSession s;
  s.Open(80, {kMcgaKind, 0, 1, 0});
  ExpectMoves(s, {
                     {{0, 0}, "\x1b[3;1H", {0, 4}},
                     {{0, 4}, "\x1b[2A", {0, 0}},
                     {{0, 10}, "\x1b[2A", {0, 6}},
                     {{0, 10}, "\x1b[2B", {0, 14}},
                     {{7, 10}, "\n", {0, 12}},
                     {{7, 10}, "\x1b\r", {0, 12}},  // ESC before CR or LF starts a line here
                     {{7, 10}, "\x1b\n", {0, 12}},
                 });
}

TEST(CursorMoves, InThePixelLayoutOfA50RowModeALineIsOneCanvasRow) {
  LoadSession s;
  s.Open(80, {kMcgaKind, 0, 3, 0});
  ExpectMoves(s, {
                     {{0, 0}, "\x1b[3;1H", {0, 2}},
                     {{0, 10}, "\x1b[2A", {0, 8}},
                     {{7, 10}, "\n", {0, 11}},
                 });
}

TEST(ControlCharacters, CarriageReturnLineFeedAndTabMoveTheCursor) {
  LoadSession s;
  s.Open(80);
  ExpectMoves(s, {
                     {{5, 3}, "\r", {0, 3}},  // the row stays
                     {{5, 3}, "\n", {0, 4}},  // a line feed also returns to column 0
                     {{0, 3}, "\t", {8, 3}},
                     {{7, 3}, "\t", {8, 3}},
                     {{8, 3}, "\t", {16, 3}},
                     {{79, 3}, "\t", {80, 3}},
                     {{0, 3}, "\t\t\t", {24, 3}},
                 });
}

TEST(ControlCharacters, BellBackspaceFormFeedAndOtherControlCodesAreShownAsGlyphs) {
  LoadSession s;
  s.Open(80);
  s.Push("\x07\x08\x0c\x01\x7f");
  EXPECT_EQ(CursorOf(s), (Position{5, 0}));
  const auto& row = View.rowBuffer.bytes;
  EXPECT_EQ(row[0], 7);
  EXPECT_EQ(row[2], 8);
  EXPECT_EQ(row[4], 12);
  EXPECT_EQ(row[6], 1);
  EXPECT_EQ(row[8], 0x7F);
}

TEST(EscapeSequences, AnEscNotFollowedByABracketIsDroppedAndTheByteShown) {
  LoadSession s;
  s.Open(80);
  s.Push(
      "\x1b"
      "A\x1b\r\x1b\n\x1b\t\x1b\x1a");
  // In the text layout even CR, LF, TAB and 26 after an ESC are glyphs.
  EXPECT_EQ(CursorOf(s), (Position{5, 0}));
  const auto& row = View.rowBuffer.bytes;
  EXPECT_EQ(std::string({char(row[0]), char(row[2]), char(row[4]), char(row[6]), char(row[8])}),
            std::string("A\r\n\t\x1a"));
}

TEST(EscapeSequences, AnUnknownFinalIsConsumedAndTheBytesAfterItAreText) {
  LoadSession s;
  s.Open(80);
  s.Push("\x1b[?7h");  // "?" is the final: "7h" is text
  EXPECT_EQ(CursorOf(s), (Position{2, 0}));
  EXPECT_EQ(View.rowBuffer.bytes[0], '7');
  EXPECT_EQ(View.rowBuffer.bytes[2], 'h');
}

TEST(EscapeSequences, SaveAndRestoreKeepThePositionAcrossDocuments) {
  LoadSession s;
  s.Open(80);
  s.Push("\x1b[5;10H\x1b[s\x1b[H");
  EXPECT_EQ(CursorOf(s), (Position{0, 0}));
  s.Push("\x1b[u");
  EXPECT_EQ(CursorOf(s), (Position{9, 4}));
  // The next document restores without saving: the position saved by the one before.
  s.Start(BytesOf(""));
  EXPECT_EQ(CursorOf(s), (Position{0, 0}));
  s.Push("\x1b[u");
  EXPECT_EQ(CursorOf(s), (Position{9, 4}));
}

// --- Erasing
// --------------------------------------------------------------------------------------

TEST(EraseInDisplay, HomesTheCursorAndKeepsTheLineBeingWritten) {
  LoadSession s;
  s.Open(80);
  s.Load("AAA\r\nBBB\x1b[2JC\x1a");
  // Row 0 was in the canvas and is erased; the row buffer takes it up as the erase left it, and
  // the C goes into it.
  // Row 1 was still in the row buffer and reached the canvas at the next flush.
  EXPECT_EQ(s.TextAt(0, 0, 4), "C...");
  EXPECT_EQ(s.TextAt(1, 0, 4), "BBB.");
}

TEST(EraseInDisplay, ZeroesTheStartOfEveryRowDownToTheCursorWhateverItsParameter) {
  for (const char* erase : {"\x1b[J", "\x1b[1J", "\x1b[2J"}) {
    LoadSession s;
    s.Open(100);
    // Three full rows of 100 cells, then the cursor on row 4: the erase reaches 80 cells of
    // each row above it, not the last 20.
    std::vector<uint8_t> doc = Repeated("x", 300);
    doc.push_back('\n');
    const std::string rest = std::string(erase) + "\x1a";
    doc.insert(doc.end(), rest.begin(), rest.end());
    s.Load(doc);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(s.TextAt(row, 0, 80), std::string(80, '.')) << erase << " row " << row;
      EXPECT_EQ(s.TextAt(row, 80, 20), std::string(20, 'x')) << erase << " row " << row;
    }
  }
}

TEST(EraseInLine, ZeroesTheCanvasRowButNotTheRowBuffer) {
  LoadSession s;
  s.Open(80);
  s.Load("AB\r\nCD\x1b[A\x1b[K\x1b[B\x1b[K\x1a");
  // Row 0 is in the canvas and loses its cells; row 1 is still buffered and keeps them.
  EXPECT_EQ(s.TextAt(0, 0, 3), "...");
  EXPECT_EQ(s.TextAt(1, 0, 3), "CD.");
}

TEST(EraseInLine, ZeroesWholeBlocksInTheBlockLayout) {
  LoadSession s;
  s.Open(200, {testing::kVgaKind, 0, 0, 0});
  // 200 blocks on row 0, the cursor back on it: the erase takes 1,280 bytes, 160 blocks.
  std::vector<uint8_t> doc = Repeated("\xdb", 200);
  const std::string rest = "\x1b[A\x1b[K\x1a";
  doc.insert(doc.end(), rest.begin(), rest.end());
  s.Load(doc);
  EXPECT_EQ(s.BlockAt(0, 159), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(s.BlockAt(0, 160), std::vector<uint8_t>(8, 7));
}

}  // namespace
}  // namespace zentil
