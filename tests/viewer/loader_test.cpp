// The loading loop over whole documents: where it ends, the byte pending at its end, BIN pairs,
// the row buffer's discipline, the zeroing rules, the padding of the row count, the end of the
// extended-memory block, and files that are empty, short, huge or cut while they are read.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "numbered_name.h"
#include "state/art_reading.h"
#include "viewer/load_session.h"

namespace zentil {
namespace {

using testing::BytesOf;
using testing::kMcgaKind;
using testing::kTextKind;
using testing::kVgaKind;
using testing::LoadSession;
using testing::Repeated;

std::vector<uint8_t> operator+(std::vector<uint8_t> a, std::string_view b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr ViewParameters kBinary{kTextKind, 0, 0, 1};

// --- The end of the document
// ----------------------------------------------------------------------

TEST(LoadingLoop, EndsAtTheFirstByte26AndPlacesItOneLineDownWhereItStaysInTheRowBuffer) {
  LoadSession s;
  s.Open(80);
  s.Load(
      "AB\x1a"
      "CD");
  EXPECT_EQ(s.TextAt(0, 0, 4), "AB..");
  EXPECT_EQ(s.TextAt(1, 0, 4), "....");
  EXPECT_EQ(s.canvas().usedRows, 1);
  EXPECT_EQ(s.canvas().rowCount, 25);
}

TEST(LoadingLoop, WithoutAByte26TheLastByteIsPendingAndNotInterpreted) {
  LoadSession s;
  s.Open(80);
  s.Load("A\r\nB\r\n");
  EXPECT_EQ(s.TextAt(0, 0, 2), "A.");
  EXPECT_EQ(s.TextAt(1, 0, 2), "B.");
  // The final line feed was not acted upon: the count ends one row below B, not two.
  EXPECT_EQ(s.canvas().usedRows, 2);
}

TEST(LoadingLoop, APendingByteThatWrapsTheLineReachesTheCanvas) {
  LoadSession s;
  s.Open(80);
  s.Load(Repeated("a", 78) + "\x1a");
  // One row down and one column on, at the last column: the wrap after it writes its row.
  EXPECT_EQ(s.TextAt(1, 78, 2), ".\x1a");
  EXPECT_EQ(s.canvas().usedRows, 2);
}

TEST(LoadingLoop, AByte26InsideAnEscapeSequenceEndsTheSequenceNotTheDocument) {
  LoadSession s;
  s.Open(80);
  s.Load(
      "\x1b[3\x1a"
      "1mX\x1a");
  EXPECT_EQ(s.TextAt(0, 0, 4), "1mX.");
  EXPECT_EQ(s.AttributeAt(0, 0), 0x07);
}

TEST(LoadingLoop, AFileWithoutAByte26IsReadToItsEndSauceRecordIncluded) {
  LoadSession s;
  s.Open(80);
  std::vector<uint8_t> doc = BytesOf("AB");
  std::vector<uint8_t> record(128, ' ');
  const std::string id = "SAUCE00Title";
  std::copy(id.begin(), id.end(), record.begin());
  doc.insert(doc.end(), record.begin(), record.end());
  s.Load(doc);
  EXPECT_EQ(s.TextAt(0, 0, 14), "ABSAUCE00Title");
}

TEST(LoadingLoop, ASequenceCutOffByTheEndOfTheFileIsDropped) {
  LoadSession s;
  s.Open(80);
  s.Load("AB\x1b[3");
  EXPECT_EQ(s.TextAt(0, 0, 4), "AB..");
  EXPECT_EQ(s.TextAt(1, 0, 4), "....");
}

TEST(LoadingLoop, NoByteFromPastTheEndOfTheFileIsEverShown) {
  LoadSession s;
  s.Open(80);
  // The reader's buffer still holds the first document's bytes when the second one is read.
  s.Load(Repeated("Z", 4000));
  // The sequence takes the last bytes: there is no pending byte, and nothing lands where one
  // would have been written out by its wrap, at the last column of the next row.
  s.Load(Repeated("a", 78) + "\x1b[0m");
  EXPECT_EQ(s.TextAt(0, 76, 4), "aa..");
  EXPECT_EQ(s.TextAt(1, 78, 2), "..");
  // A one-byte file: the byte is interpreted and nothing follows it.
  s.Load("Q");
  EXPECT_EQ(s.TextAt(0, 0, 3), "Q..");
  EXPECT_EQ(s.TextAt(1, 0, 3), "...");
}

TEST(LoadingLoop, AnEmptyFileGivesAnEmptyCanvasOfOneScreen) {
  LoadSession s;
  s.Open(80);
  s.Load(Repeated("Z", 300));
  s.Load("");
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(s.TextAt(row, 0, 80), std::string(80, '.')) << row;
  EXPECT_EQ(s.canvas().rowCount, 25);
}

TEST(LoadingLoop, TheRowLastWrittenReachesTheCanvasWhenTheDocumentEndsALineAboveIt) {
  LoadSession s;
  s.Open(80);
  s.Load("AB\r\nCD\x1b[A\x1a");
  EXPECT_EQ(s.TextAt(0, 0, 3), "AB.");
  EXPECT_EQ(s.TextAt(1, 0, 3), "CD.");
}

// --- BIN files
// ------------------------------------------------------------------------------------

TEST(BinaryFiles, EachPairIsACellUntilAByte26InEitherPlace) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* row0;
  };
  const Case cases[] = {
      {BytesOf("A\x07"
               "B\x1a"
               "C\x07"),
       "A..."},  // the attribute 26 ends at its pair
      {BytesOf("A\x07\x1a\x07"
               "C\x07"),
       "A..."},  // so does a character 26
      {BytesOf("A\x07\r\x07\n\x07\x1b\x07\t\x07"
               "B"),
       "A\r\n\x1b\t"},  // no control codes
      {BytesOf("A\x07"
               "B"),
       "A..."},  // the last character is pending, one line down
  };
  for (const Case& c : cases) {
    LoadSession s;
    s.Open(80, kBinary);
    s.Load(c.bytes);
    const std::string row0 = c.row0;
    EXPECT_EQ(s.TextAt(0, 0, static_cast<int32_t>(row0.size())), row0);
    EXPECT_EQ(s.TextAt(1, 0, 4), "....");
  }
}

TEST(BinaryFiles, TheAttributeByteGivesForegroundAndBackgroundAndPairsWrapAtTheWidth) {
  LoadSession s;
  s.Open(5, kBinary);
  s.Load(BytesOf("a\x1f"
                 "b\xc4"
                 "c\x07"
                 "d\x07"
                 "e\x07"
                 "f\x9e"
                 "g\x07") +
         "\x1a");
  EXPECT_EQ(s.TextAt(0, 0, 5), "abcde");
  EXPECT_EQ(s.TextAt(1, 0, 3), "fg.");
  EXPECT_EQ(s.AttributeAt(0, 0), 0x1F);
  EXPECT_EQ(s.AttributeAt(0, 1), 0xC4);
  EXPECT_EQ(s.AttributeAt(1, 0), 0x9E);
}

// --- The row buffer and the zeroing rules --------------------------------------------------------

TEST(RowBuffer, ARowTheCursorComesBackToKeepsWhatWasDrawnOnIt) {
  struct Case {
    const char* doc;
    const char* row0;
    const char* row1;
  };
  const Case cases[] = {
      // Down and back up without placing anything below: the row never left the buffer.
      {"X\x1b[B\x1b[A\x1b[4CY\x1a", "X....Y", "......"},
      // Something placed on the lower row wrote row 0 to the canvas; back on it, the X is there.
      {"X\x1b[2;1HZ\x1b[1;6HY\x1a", "X....Y", "Z....."},
      // A restore of a saved position acts the same.
      {"\x1b[sX\r\nZ\x1b[u\x1b[3CY\x1a", "X..Y..", "Z....."},
      // A cell placed again replaces the one there.
      {"ABC\r\nZ\x1b[AQ\x1a", "AQC...", "Z....."},
      // An erase reaches the canvas row: come back to, the row starts from what the erase left.
      {"ABC\r\nZ\x1b[A\x1b[KQ\x1a", ".Q....", "Z....."},
  };
  for (const Case& c : cases) {
    LoadSession s;
    s.Open(80);
    s.Load(c.doc);
    EXPECT_EQ(s.TextAt(0, 0, 6), c.row0) << c.doc;
    EXPECT_EQ(s.TextAt(1, 0, 6), c.row1) << c.doc;
  }
}

// --- One picture drawn in different orders
//
// A grid of cells in varied characters and colours, as a document that draws it row by row from
// the top, and as documents that come back to rows already written: column by column, from the
// bottom row up, and around a saved cursor. Every order must give the same canvas. Each document
// ends by moving the cursor below the grid, so that the end of loading writes nothing into it.

constexpr int kGridRows = 4;
constexpr int kGridColumns = 14;

std::string Position(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The colour sequence and the character of cell (row, column): letters, the shading and block
// characters, and the vertical bars, which the block layout leaves as the row holds them.
std::string GridCell(int row, int column) {
  static constexpr std::string_view kCharacters = "A\xb0\xb1\xb2\xdb\xdc\xdf|\xb3/.Sx ";
  const int foreground = (row * 5 + column * 3) % 8;
  const int background = (row + 2 * column + 1) % 8;
  std::string cell = "\x1b[0;";
  if ((row + column) % 3 == 0)
    cell += "1;";
  cell += std::to_string(30 + foreground) + ";" + std::to_string(40 + background) + "m";
  cell += kCharacters[static_cast<size_t>(row * 3 + column) % kCharacters.size()];
  return cell;
}

std::string GridEnd() {
  return Position(kGridRows + 2, 0) + "\x1a";
}

std::string RowsFromTheTop() {
  std::string doc;
  for (int row = 0; row < kGridRows; ++row) {
    doc += Position(row, 0);
    for (int column = 0; column < kGridColumns; ++column)
      doc += GridCell(row, column);
  }
  return doc + GridEnd();
}

// Each column from the top down, every cell placed at its position: the cursor goes back up to
// row 0 at each new column.
std::string ColumnByColumn() {
  std::string doc;
  for (int column = 0; column < kGridColumns; ++column) {
    for (int row = 0; row < kGridRows; ++row)
      doc += Position(row, column) + GridCell(row, column);
  }
  return doc + GridEnd();
}

// Each column from the bottom up, by cursor up and back after every cell.
std::string ColumnsFromTheBottom() {
  std::string doc;
  for (int column = 0; column < kGridColumns; ++column) {
    doc += Position(kGridRows - 1, column);
    for (int row = kGridRows - 1; row >= 0; --row)
      doc += GridCell(row, column) + "\x1b[A\x1b[D";
  }
  return doc + GridEnd();
}

// The bottom row first, then each row above it by a carriage return and cursor up.
std::string RowsFromTheBottom() {
  std::string doc = Position(kGridRows - 1, 0);
  for (int row = kGridRows - 1; row >= 0; --row) {
    for (int column = 0; column < kGridColumns; ++column)
      doc += GridCell(row, column);
    doc += "\r\x1b[A";
  }
  return doc + GridEnd();
}

// Half of row 0, the cursor saved, the rows below drawn on line by line, the cursor restored and
// the rest of row 0 drawn.
std::string AroundASavedCursor() {
  constexpr int kHalf = kGridColumns / 2;
  std::string doc;
  for (int column = 0; column < kHalf; ++column)
    doc += GridCell(0, column);
  doc += "\x1b[s";
  for (int row = 1; row < kGridRows; ++row) {
    doc += "\r\n";
    for (int column = 0; column < kGridColumns; ++column)
      doc += GridCell(row, column);
  }
  doc += "\x1b[u";
  for (int column = kHalf; column < kGridColumns; ++column)
    doc += GridCell(0, column);
  return doc + GridEnd();
}

// The canvas rows that hold the grid and the two below it, as what is seen: the bytes of the text
// and block layouts, and in the pixel layout each pixel's colour, since its registers are
// allocated in the order the blends first appear.
std::vector<uint8_t> SeenGrid(const LoadSession& s) {
  const Canvas& c = s.canvas();
  const int32_t rows = (kGridRows + 2) * View.lineStep;
  std::vector<uint8_t> seen;
  for (int32_t row = 0; row < rows; ++row) {
    const std::vector<uint8_t> bytes = s.CanvasRow(row);
    if (c.layout != CanvasLayout::pixelLayout) {
      seen.insert(seen.end(), bytes.begin(), bytes.end());
      continue;
    }
    for (const uint8_t reg : bytes) {
      std::array<uint8_t, 3> rgb{};
      ReadDacEntry(reg, rgb[0], rgb[1], rgb[2]);
      seen.insert(seen.end(), rgb.begin(), rgb.end());
    }
  }
  return seen;
}

std::vector<uint8_t> SeenAfterLoading(const ViewParameters& view, const std::string& doc) {
  LoadSession s;
  s.Open(80, view);
  s.Load(doc);
  return SeenGrid(s);
}

const ViewParameters kGridLayouts[] = {
    {kTextKind, 0, 1, 0}, {kVgaKind, 0, 1, 0}, {kMcgaKind, 0, 1, 0},  // two pixel rows a line
};

TEST(RowBuffer, APictureDrawnInAnyOrderGivesTheCanvasItGivesDrawnRowByRow) {
  const std::pair<const char*, std::string> orders[] = {
      {"column by column", ColumnByColumn()},
      {"columns from the bottom", ColumnsFromTheBottom()},
      {"rows from the bottom", RowsFromTheBottom()},
      {"around a saved cursor", AroundASavedCursor()},
  };
  for (const ViewParameters& view : kGridLayouts) {
    const std::vector<uint8_t> expected = SeenAfterLoading(view, RowsFromTheTop());
    for (const auto& [name, doc] : orders)
      EXPECT_EQ(SeenAfterLoading(view, doc), expected) << name << ", kind " << view.displayKind;
  }
}

TEST(RowBuffer, InThePixelLayoutAtOnePixelRowALineTheRowBelowShowsTheLineWrittenLastAboveIt) {
  const ViewParameters view{kMcgaKind, 0, 3, 0};
  const std::vector<uint8_t> expected = SeenAfterLoading(view, RowsFromTheTop());
  // Each line's cells also go into the pixel row below it, which the next line down replaces:
  // drawn top down in every column, nothing of the picture is lost.
  EXPECT_EQ(SeenAfterLoading(view, ColumnByColumn()), expected);
  // Around the saved cursor, the second half of row 0 comes last and shows in row 1 too. All
  // else is kept, the first half of row 0 included.
  const std::vector<uint8_t> saved = SeenAfterLoading(view, AroundASavedCursor());
  ASSERT_EQ(saved.size(), expected.size());
  constexpr size_t kRowBytes = 80 * 3;
  constexpr size_t kHalfBytes = kGridColumns / 2 * 3;
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t row = i / kRowBytes;
    const size_t column = i % kRowBytes;
    if (row == 1 && column >= kHalfBytes && column < kGridColumns * 3)
      EXPECT_EQ(saved[i], expected[i - kRowBytes]) << "pixel row 1, byte " << column;
    else
      EXPECT_EQ(saved[i], expected[i]) << "pixel row " << row << ", byte " << column;
  }
}

TEST(RowBuffer, ARowPastEveryRowWrittenStartsEmpty) {
  // At one pixel row a line, the row below a line already holds that line's pixels when the
  // cursor first comes to it: a shorter line there keeps nothing of the longer one above.
  LoadSession s;
  s.Open(80, {kMcgaKind, 0, 3, 0});
  s.Load("\x1b[44m" + std::string(40, ' ') + "\r\n\x1b[41mab\x1b[3;1H\x1a");
  EXPECT_EQ(s.PixelAt(0, 39), 1);
  EXPECT_NE(s.PixelAt(1, 1), 0);
  for (int column = 2; column < 40; ++column)
    EXPECT_EQ(s.PixelAt(1, column), 0) << column;
  // A row jumped to past every row written starts empty, and so does a row above it that nothing
  // was written on when the cursor comes back up to it.
  LoadSession t;
  t.Open(80);
  t.Load("AB\x1b[6;1HX\x1b[4;3HY\x1a");
  EXPECT_EQ(t.TextAt(0, 0, 4), "AB..");
  EXPECT_EQ(t.TextAt(3, 0, 4), "..Y.");
  EXPECT_EQ(t.TextAt(5, 0, 4), "X...");
}

TEST(Zeroing, ALineFeedErases480BytesFromTheStartOfTheNewRow) {
  LoadSession s;
  s.Open(80);
  // Rows 0 to 3, then a line feed from row 0: 480 bytes are three rows of 80 cells. Row 3 is
  // still in the row buffer, which reaches the canvas at the end.
  s.Load("A\r\nB\r\nC\r\nD\x1b[H\n\x1a");
  EXPECT_EQ(s.TextAt(0, 0, 1), "A");
  EXPECT_EQ(s.TextAt(1, 0, 1), ".");
  EXPECT_EQ(s.TextAt(2, 0, 1), ".");
  EXPECT_EQ(s.TextAt(3, 0, 1), "D");
}

TEST(Zeroing, CursorDownErasesTheStartOfEachLinePassedOverAndLandedOn) {
  LoadSession s;
  s.Open(80);
  std::string doc;
  for (int i = 0; i < 10; ++i)
    doc += test::NumberedName("L", i, "\r\n");
  // From row 2 down three lines, each erasing 480 bytes: rows 3 to 7.
  doc += "\x1b[3;1H\x1b[3B\x1b[H\x1a";
  s.Load(doc);
  for (int row = 0; row < 10; ++row) {
    const bool erased = row >= 3 && row <= 7;
    EXPECT_EQ(s.TextAt(row, 0, 2), erased ? ".." : test::NumberedName("L", row)) << row;
  }
}

TEST(Zeroing, RowsTheCursorJumpsOverReadAsZeroInEveryPassOnTheSameBlock) {
  LoadSession s;
  s.Open(80);
  // Row 200 of the text layout lies past the 16,640 bytes every pass zeroes first.
  const std::vector<uint8_t> doc = BytesOf("A\x1b[201;1HB\x1a");
  s.Load(doc);
  EXPECT_EQ(s.TextAt(200, 0, 1), "B");
  // The same document again in the block layout: its rows are four times as long, and the
  // bytes where the text row 200 stood now belong to block row 50, which nothing writes.
  s.Restart({kVgaKind, 0, 0, 0}, doc);
  EXPECT_EQ(s.canvas().rowCount, 201);
  EXPECT_EQ(s.BlockAt(50, 0), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(s.CanvasRow(50), std::vector<uint8_t>(640, 0));
  EXPECT_NE(s.BlockAt(200, 0), std::vector<uint8_t>(8, 0));
  // And back: the text row 50 is empty, row 200 holds the B again.
  s.Restart({kTextKind, 0, 0, 0}, doc);
  EXPECT_EQ(s.TextAt(50, 0, 1), ".");
  EXPECT_EQ(s.TextAt(200, 0, 1), "B");
  for (int row = 1; row < 200; ++row)
    ASSERT_EQ(s.CanvasRow(row), std::vector<uint8_t>(160, 0)) << row;
}

TEST(Zeroing, AnEarlierPassThatEndedOnAnOddByteIsZeroedToItsEnd) {
  LoadSession s;
  s.Open(81, {kMcgaKind, 0, 3, 0});  // one pixel row a line, 81 bytes a row
  // Row 301 of the pixel layout ends its flush at the odd offset 301 x 81 + 162.
  const std::vector<uint8_t> doc = BytesOf("A\x1b[302;1HB\x1a");
  s.Load(doc);
  EXPECT_NE(s.PixelAt(301, 0), 0);
  s.Restart({kTextKind, 0, 3, 0}, doc);
  EXPECT_EQ(s.CanvasRow(150), std::vector<uint8_t>(162, 0));
  EXPECT_EQ(s.CanvasRow(151), std::vector<uint8_t>(162, 0));
  EXPECT_EQ(s.TextAt(301, 0, 1), "B");
}

// --- Row counts
// -----------------------------------------------------------------------------------

TEST(RowCount, IsPaddedToOneScreenOfTheLayoutAndUsedRowsKeepsTheDocumentsOwn) {
  struct Case {
    ViewParameters view;
    int lines;
    int32_t rowCount;
    uint16_t usedRows;
  };
  const Case cases[] = {
      {{kTextKind, 0, 0, 0}, 3, 25, 3},     {{kTextKind, 0, 0, 0}, 300, 300, 300},
      {{kVgaKind, 0, 0, 0}, 100, 120, 100}, {{kVgaKind, 0, 0, 0}, 130, 130, 130},
      {{kMcgaKind, 0, 0, 0}, 10, 200, 19},  // two canvas rows a line in a 25-row mode
      {{kMcgaKind, 0, 3, 0}, 10, 200, 10},  {{kMcgaKind, 0, 1, 0}, 150, 299, 299},
  };
  for (const Case& c : cases) {
    LoadSession s;
    s.Open(80, c.view);
    std::string doc;
    for (int i = 0; i < c.lines; ++i)
      doc += i + 1 < c.lines ? "line\r\n" : "line\x1a";
    s.Load(doc);
    EXPECT_EQ(s.canvas().rowCount, c.rowCount) << c.lines << " lines";
    EXPECT_EQ(s.canvas().usedRows, c.usedRows) << c.lines << " lines";
  }
}

// --- The end of the block, and unusual files -----------------------------------------------------

TEST(CanvasBlock, RowsPastTheEndOfTheBlockAreLostAndNotCounted) {
  LoadSession s;
  s.Open(80, {}, 8);  // 8,192 bytes: 51 rows of 160, and part of a 52nd
  std::string doc;
  for (int i = 0; i < 60; ++i)
    doc += test::NumberedName("L", i, "\r\n");
  s.Load(doc + "\x1a");
  EXPECT_EQ(s.TextAt(50, 0, 3), "L50");
  EXPECT_EQ(s.canvas().usedRows, 51);
  EXPECT_EQ(s.canvas().rowCount, 51);
  EXPECT_EQ(s.CanvasBytes(8160, 32), std::vector<uint8_t>(32, 0));  // the partial row
}

TEST(CanvasBlock, A64MegabyteFileIntoA64KilobyteBlockEndsWithTheRowsThatFit) {
  LoadSession s(64);
  s.Open(80);
  const auto path = s.folder().path() / "HUGE.ANS";
  { std::ofstream(path, std::ios::binary).put('x'); }
  std::filesystem::resize_file(path, uint64_t{64} << 20);  // zeros: 64 M cells of code 0
  ASSERT_TRUE(StartPass("HUGE.ANS", {}));
  LoadDocument();
  EXPECT_EQ(s.canvas().rowCount, 65536 / 160);
  EXPECT_EQ(s.TextAt(0, 0, 2), "x.");
  EXPECT_EQ(s.AttributeAt(408, 79), 0x07);
}

TEST(Reader, AFileCutShortWhileItIsReadEndsWhereItsBytesEnd) {
  LoadSession s;
  s.Open(80);
  const std::vector<uint8_t> doc = Repeated("A", 4000) + std::string(6000, 'B');
  s.Load(doc, [&] { std::filesystem::resize_file(s.folder().path() / "DOC.ANS", 5000); });
  // 5,000 cells: 62 full rows and 40 cells, the last of them pending.
  EXPECT_EQ(s.TextAt(49, 78, 2), "AA");
  EXPECT_EQ(s.TextAt(50, 0, 2), "BB");
  EXPECT_EQ(s.TextAt(62, 0, 40), std::string(39, 'B') + ".");
  EXPECT_EQ(s.TextAt(63, 0, 2), "..");
  EXPECT_EQ(s.canvas().usedRows, 63);
}

TEST(Reader, TextRunsAcrossBlocksRowsAndTheEndOfTheFileKeepEveryByteInPlace) {
  LoadSession s;
  s.Open(80);
  // 8,001 letters: two whole blocks and one byte, which is pending.
  std::vector<uint8_t> doc;
  for (int i = 0; i < 8001; ++i)
    doc.push_back(static_cast<uint8_t>('a' + i % 26));
  s.Load(doc);
  for (int row = 0; row < 100; ++row) {
    std::string expected;
    for (int column = 0; column < 80; ++column)
      expected += static_cast<char>('a' + (row * 80 + column) % 26);
    ASSERT_EQ(s.TextAt(row, 0, 80), expected) << "row " << row;
  }
  EXPECT_EQ(s.TextAt(100, 0, 2), "..");
  EXPECT_EQ(s.canvas().usedRows, 101);
}

// A long document of everything the interpreter knows, in random order: runs of cells, line
// ends, tabs, colour sequences of up to four parameters, cursor moves, saves and restores, erases,
// sequences too long to keep (more than ten parameters), with unknown finals or a NUL as final,
// and an ESC before something other than "[".
std::vector<uint8_t> EverythingDocument(uint32_t seed, size_t size) {
  std::mt19937 random(seed);
  const auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  std::string doc;
  while (doc.size() < size) {
    switch (below(13)) {
      case 0:
      case 1:
      case 2:
        for (uint32_t n = 1 + below(6); n > 0; --n) {
          const auto b = static_cast<char>(32 + below(224));
          doc += b == 27 ? 'x' : b;
        }
        break;
      case 3:
        doc += below(4) == 0 ? "\r\n" : below(2) == 0 ? "\r" : "\t";
        break;
      case 4:
      case 5:
      case 6: {
        static constexpr int kCommon[] = {0, 1, 4, 5, 7, 8, 30, 33, 37, 40, 44, 47, 31, 46};
        doc += "\x1b[";
        for (uint32_t n = 1 + below(4), k = 0; k < n; ++k) {
          if (k > 0)
            doc += ';';
          doc += std::to_string(below(8) == 0 ? below(100000) : kCommon[below(14)]);
        }
        doc += 'm';
        break;
      }
      case 7:
        doc += "\x1b[" + std::to_string(below(12)) + "ABCD"[below(4)];
        break;
      case 8:
        doc += "\x1b[" + std::to_string(1 + below(40)) + ";" + std::to_string(1 + below(90)) +
               (below(2) == 0 ? 'H' : 'f');
        break;
      case 9:
        doc += below(2) == 0 ? "\x1b[s" : "\x1b[u";
        break;
      case 10:
        doc += below(8) == 0 ? "\x1b[2J" : "\x1b[K";
        break;
      case 11:
        // Today's colour sequences, which only the modern reading reads as colours.
        switch (below(4)) {
          case 0:
            doc += "\x1b[38;5;" + std::to_string(below(256)) + "m";
            break;
          case 1:
            doc += "\x1b[48;2;" + std::to_string(below(256)) + ";" + std::to_string(below(256)) +
                   ";" + std::to_string(below(256)) + "m";
            break;
          case 2:
            doc += "\x1b[1;" + std::to_string(below(256)) + ";9;200t";
            break;
          default:
            doc += below(2) == 0 ? "\x1b[?33h" : "\x1b[?33l";
            break;
        }
        break;
      default: {
        const uint32_t kind = below(4);
        if (kind == 0) {
          doc += "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;31m";  // past the ten slots
        } else if (kind == 1) {
          doc += "\x1b[?7h";
        } else if (kind == 2) {
          doc += std::string("\x1b[5", 3) + '\0';
        } else {
          doc += "\x1bx";
        }
        break;
      }
    }
  }
  return BytesOf(doc);
}

// Runs `test` in the classic and in the modern reading of ANSI.
void InBothReadings(const std::function<void()>& test) {
  const ArtReading before = artReading;
  for (const AnsiReading reading : {AnsiReading::kClassic, AnsiReading::kModern}) {
    SCOPED_TRACE(reading == AnsiReading::kModern ? "modern reading" : "classic reading");
    artReading.ansi = reading;
    test();
  }
  artReading = before;
}

TEST(Reader, ADocumentLoadsTheSameWhereverTheBlocksFallInIt) {
  InBothReadings([&] {
    // Carriage returns in front of a document change nothing it shows, but move every byte of it
    // to another place in the reader's blocks: control sequences and runs of cells that lay in one
    // block run across two, and the other way round.
    const std::vector<uint8_t> doc = EverythingDocument(7, 14000);
    const ViewParameters layouts[] = {
        {kTextKind, 0, 1, 0}, {kVgaKind, 0, 1, 0}, {kMcgaKind, 0, 1, 0}, {kMcgaKind, 0, 3, 0}};
    for (const ViewParameters& view : layouts) {
      SCOPED_TRACE("kind " + std::to_string(view.displayKind) + " mode " +
                   std::to_string(view.textMode));
      std::vector<uint8_t> first;
      for (const size_t shift : {0u, 1u, 2u, 3u, 5u, 7u, 8u, 11u, 15u, 16u, 17u, 29u, 1999u}) {
        LoadSession s(4096);
        s.Open(80, view);
        std::vector<uint8_t> shifted(shift, '\r');
        shifted.insert(shifted.end(), doc.begin(), doc.end());
        s.Load(shifted);
        std::vector<uint8_t> canvas;
        for (int32_t row = 0; row < s.canvas().rowCount; ++row) {
          const std::vector<uint8_t> bytes = s.CanvasRow(row);
          canvas.insert(canvas.end(), bytes.begin(), bytes.end());
        }
        const CursorState& c = s.cursor();
        for (const int32_t value :
             {c.column, c.row, int32_t{c.foreground}, int32_t{c.background}, s.canvas().rowCount})
          canvas.push_back(static_cast<uint8_t>(value));
        if (shift == 0)
          first = canvas;
        else
          EXPECT_EQ(canvas, first) << "shifted by " << shift;
      }
    }
  });
}

TEST(Reader, ADocumentLoadsAsItsBytesInterpretedOneByOne) {
  InBothReadings([&] {
    // The loading loop takes what it can in runs straight from the reader's buffer; handed to the
    // interpreter a byte at a time, the same document gives the same canvas.
    for (const uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(seed);
      std::vector<uint8_t> doc = EverythingDocument(seed, 9000);
      const std::string away = "\x1b[900;1H";
      doc.insert(doc.end(), away.begin(), away.end());
      // One session after the other: the view they work on is the program's one.
      std::vector<std::vector<uint8_t>> rows;
      {
        LoadSession loaded;
        loaded.Open(80);
        loaded.Load(doc + "\x1a");
        for (int32_t row = 0; row < 899; ++row)
          rows.push_back(loaded.CanvasRow(row));
      }
      LoadSession pushed;
      pushed.Open(80);
      pushed.Push(doc + "Z");  // a cell on row 899, so that the rows above reach the canvas
      for (int32_t row = 0; row < 899; ++row)
        ASSERT_EQ(pushed.CanvasRow(row), rows[static_cast<size_t>(row)]) << "row " << row;
    }
  });
}

TEST(Reader, ColourSequencesTakeTheColoursTheRenditionRulesGiveWhereverTheyRepeat) {
  // Thousands of different colour sequences, each met again and again from other colours and
  // with bold and blink on or off, each followed by a cell whose attribute shows the outcome.
  std::mt19937 random(11);
  std::string doc;
  std::vector<uint8_t> expected;
  Rendition r;
  for (int i = 0; i < 3000; ++i) {
    ControlSequence s;
    s.count = static_cast<uint8_t>(1 + random() % 3);
    doc += "\x1b[";
    for (uint8_t k = 0; k < s.count; ++k) {
      static constexpr int16_t kParameters[] = {0,  1,  5,  4,  7,  8,  30, 31, 32, 33, 34, 35,
                                                36, 37, 40, 41, 42, 43, 44, 45, 46, 47, 9};
      // A few hundred kinds of sequence, so that each comes back often.
      s.params[k] = kParameters[(random() % 7 + (i % 97) * 3 + k * 5) % 23];
      if (k > 0)
        doc += ';';
      doc += std::to_string(s.params[k]);
    }
    doc += "mX";
    r = SelectGraphicRendition(r, s);
    expected.push_back(static_cast<uint8_t>(r.foreground + 16 * r.background));
    if (i % 70 == 69)
      doc += "\r\n";
  }
  // More sequences than can be kept at once, all alike in their first eight bytes: the ones kept
  // give way to others, and none is taken for another.
  for (int i = 0; i < 3000; ++i) {
    ControlSequence s;
    s.count = 6;
    s.params = {
        0, 0, 1, 5, static_cast<int16_t>(30 + i % 8), static_cast<int16_t>(10 + (i / 8 * 7) % 90)};
    doc += "\x1b[0;0;1;5;" + std::to_string(s.params[4]) + ";" + std::to_string(s.params[5]) + "mX";
    r = SelectGraphicRendition(r, s);
    expected.push_back(static_cast<uint8_t>(r.foreground + 16 * r.background));
    if (expected.size() % 70 == 0)
      doc += "\r\n";
  }
  LoadSession session;
  session.Open(80);
  session.Load(doc + "\x1a");
  size_t cell = 0;
  for (int32_t row = 0; cell < expected.size(); ++row) {
    for (int32_t column = 0; column < 70 && cell < expected.size(); ++column, ++cell)
      ASSERT_EQ(session.AttributeAt(row, column), expected[cell]) << "cell " << cell;
  }
}

TEST(Reader, ReadsInBlocksOf4000BytesAndClosesTheFile) {
  LoadSession s;
  s.Open(80);
  s.Load(Repeated("x", 9000));
  EXPECT_EQ(Consumed(View.reader), 9000);
  EXPECT_EQ(View.reader.index, 1000u);  // the third block
  EXPECT_EQ(View.reader.open, 0);
  // Every handle is back: the next open gets the lowest one again.
  uint16_t first = 0, second = 0;
  ASSERT_TRUE(OpenReader(View.reader, "DOC.ANS"));
  first = View.reader.file;
  CloseReader(View.reader);
  ASSERT_TRUE(OpenReader(View.reader, "DOC.ANS"));
  second = View.reader.file;
  CloseReader(View.reader);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace zentil
