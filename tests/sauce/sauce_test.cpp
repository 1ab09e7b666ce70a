#include "sauce/sauce.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "corpus.h"
#include "platform/dos_files.h"
#include "shell/temp_machine.h"

namespace zentil {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::string_view_literals;

// The fields of a record to build; the rest of the 128 bytes are spaces.
struct RecordSpec {
  std::string id = "SAUCE";
  std::string version = "00";
  std::string title = "Title";
  std::string author = "Author";
  std::string group = "Group";
  std::string date = "19960704";
  uint32_t fileSize = 0;
  uint8_t dataType = 1;
  uint8_t fileType = 1;
  uint16_t tInfo1 = 80;
  uint16_t tInfo2 = 25;
  uint16_t tInfo3 = 0;
  uint16_t tInfo4 = 0;
  uint8_t comments = 0;
  uint8_t tFlags = 0;
  Bytes fontName;  // TInfoS, NUL-padded to 22 bytes
};

void Put(Bytes& b, size_t at, const std::string& text, size_t width) {
  for (size_t i = 0; i < width && i < text.size(); ++i)
    b[at + i] = static_cast<uint8_t>(text[i]);
}
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

Bytes Record(const RecordSpec& s) {
  Bytes b(128, ' ');
  Put(b, 0, s.id, 5);
  Put(b, 5, s.version, 2);
  Put(b, 7, s.title, 35);
  Put(b, 42, s.author, 20);
  Put(b, 62, s.group, 20);
  Put(b, 82, s.date, 8);
  Put16(b, 90, static_cast<uint16_t>(s.fileSize));
  Put16(b, 92, static_cast<uint16_t>(s.fileSize >> 16));
  b[94] = s.dataType;
  b[95] = s.fileType;
  Put16(b, 96, s.tInfo1);
  Put16(b, 98, s.tInfo2);
  Put16(b, 100, s.tInfo3);
  Put16(b, 102, s.tInfo4);
  b[104] = s.comments;
  b[105] = s.tFlags;
  for (size_t i = 106; i < 128; ++i)
    b[i] = i - 106 < s.fontName.size() ? s.fontName[i - 106] : 0;
  return b;
}

Bytes NameBytes(std::string_view name) {
  return {name.begin(), name.end()};
}

// A file: `body`, then `lines` comment lines (after a "COMNT" marker), then the record.
Bytes ArtFile(const std::string& body, const RecordSpec& spec, int lines = 0) {
  Bytes b(body.begin(), body.end());
  b.push_back(26);
  if (lines > 0) {
    for (char c : std::string("COMNT"))
      b.push_back(static_cast<uint8_t>(c));
    for (int i = 1; i <= lines; ++i) {
      std::string line = "comment line " + std::to_string(i);
      line.resize(64, ' ');
      b.insert(b.end(), line.begin(), line.end());
    }
  }
  const Bytes r = Record(spec);
  b.insert(b.end(), r.begin(), r.end());
  return b;
}

std::string Line(int n) {
  std::string line = "comment line " + std::to_string(n);
  line.resize(64, ' ');
  return line;
}

// --- The record as bytes -----------------------------------------------------------------------

TEST(SauceRecord, EveryFieldIsTakenAtItsOffsetAtFullWidth) {
  RecordSpec s;
  s.version = "01";
  s.title = "A title";
  s.author = "An author";
  s.group = "A group";
  s.fileSize = 0x12345678;
  s.dataType = 5;
  s.fileType = 80;
  s.tInfo1 = 0x0102;
  s.tInfo2 = 0x0304;
  s.tInfo3 = 0x0506;
  s.tInfo4 = 0x0708;
  s.comments = 3;
  s.tFlags = 0x11;
  Bytes bytes = Record(s);
  bytes[127] = 0xEE;
  const auto r = ParseSauceRecord(bytes);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->ID.View(), "SAUCE");
  EXPECT_EQ(r->Version.View(), "01");
  EXPECT_EQ(r->Title.View(), "A title                            ");
  EXPECT_EQ(r->Title.length, 35);
  EXPECT_EQ(r->Author.View(), "An author           ");
  EXPECT_EQ(r->Group.View(), "A group             ");
  EXPECT_EQ(r->Date.View(), "19960704");
  EXPECT_EQ(r->FileSize, 0x12345678u);
  EXPECT_EQ(r->DataType, 5);
  EXPECT_EQ(r->FileType, 80);
  EXPECT_EQ(r->TInfo1, 0x0102);
  EXPECT_EQ(r->TInfo2, 0x0304);
  EXPECT_EQ(r->TInfo3, 0x0506);
  EXPECT_EQ(r->TInfo4, 0x0708);
  EXPECT_EQ(r->Comments, 3);
  EXPECT_EQ(r->TFlags, 0x11);
  EXPECT_EQ(r->Filler[21], 0xEE);
}

TEST(SauceRecord, TextFieldsKeepSpacesAndNulBytesAsStored) {
  RecordSpec s;
  s.title = std::string(35, ' ');
  s.author = std::string("Ann\0\0\0", 6);
  Bytes bytes = Record(s);
  const auto r = ParseSauceRecord(bytes);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Title.length, 35);
  EXPECT_EQ(r->Title.View(), std::string(35, ' '));
  EXPECT_EQ(r->Author.length, 20);
  EXPECT_EQ(r->Author.View(), std::string("Ann\0\0\0", 6) + std::string(14, ' '));
}

TEST(SauceRecord, IsFoundByItsIdAloneInUpperCase) {
  struct Case {
    std::string id;
    std::string version;
    bool present;
  };
  const std::vector<Case> cases = {
      {"SAUCE", "00", true},  {"SAUCE", "99", true},  {"SAUCE", "\xFF\xFF", true},
      {"sauce", "00", false}, {"Sauce", "00", false}, {"SAUCe", "00", false},
      {"SAUC ", "00", false}, {"COMNT", "00", false}, {std::string("SAUC\0", 5), "00", false},
  };
  for (const Case& c : cases) {
    RecordSpec s;
    s.id = c.id;
    s.version = c.version;
    EXPECT_EQ(ParseSauceRecord(Record(s)).has_value(), c.present) << c.id << "/" << c.version;
    EXPECT_EQ(FindSauceRecord(ArtFile("art", s)).has_value(), c.present) << c.id;
  }
}

TEST(SauceRecord, NeedsTheWhole128BytesAtTheEnd) {
  const Bytes record = Record({});
  EXPECT_TRUE(FindSauceRecord(record).has_value());  // a file that is nothing but a record
  EXPECT_FALSE(ParseSauceRecord(std::span(record).first(127)).has_value());
  EXPECT_FALSE(FindSauceRecord(std::span(record).first(127)).has_value());
  EXPECT_FALSE(FindSauceRecord(std::span(record).first(5)).has_value());
  EXPECT_FALSE(FindSauceRecord({}).has_value());
  // "SAUCE" that is not 128 bytes from the end is not a record.
  Bytes shifted = record;
  shifted.push_back(' ');
  EXPECT_FALSE(FindSauceRecord(shifted).has_value());
  // A 100-byte file has none, whatever its bytes.
  Bytes hundred(record.begin(), record.begin() + 100);
  EXPECT_FALSE(FindSauceRecord(hundred).has_value());
}

TEST(SauceComments, StartAtAFixedDistanceFromTheEnd) {
  struct Case {
    uint32_t fileSize;
    uint8_t comments;
    std::optional<uint32_t> offset;
  };
  const std::vector<Case> cases = {
      {128, 0, 0u},
      {1000, 0, 872u},
      {1000, 1, 808u},
      {192, 1, 0u},
      {191, 1, std::nullopt},
      {1000, 12, 104u},
      {127, 0, std::nullopt},
      {0, 0, std::nullopt},
      {16455, 255, 7u},
      {16447, 255, std::nullopt},
      {UINT32_MAX, 255, UINT32_MAX - 128 - 255 * 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SauceCommentsOffset(c.fileSize, c.comments), c.offset)
        << c.fileSize << " " << int{c.comments};
  }
}

TEST(SauceComments, FromBytesTakeAtMostMaxLinesAndNothingFromOutside) {
  RecordSpec s;
  s.comments = 12;
  const Bytes file = ArtFile("art", s, 12);
  const auto r = FindSauceRecord(file);
  ASSERT_TRUE(r.has_value());
  const auto lines = FindSauceComments(file, *r, 8);
  ASSERT_EQ(lines.size(), 8u);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(lines[static_cast<size_t>(i)].View(), Line(i + 1));
  EXPECT_EQ(FindSauceComments(file, *r, 0).size(), 0u);

  // The record claims more lines than lie in front of it.
  SauceRecord greedy = *r;
  greedy.Comments = 200;
  EXPECT_TRUE(FindSauceComments(file, greedy, 8).empty());
}

// --- What the viewer takes ------------------------------------------------------------------

TEST(SauceViewer, WidthIceAndReplayFollowTheRecord) {
  struct Case {
    const char* what;
    bool present;
    bool isBinary;
    uint8_t dataType;
    uint8_t fileType;
    uint16_t tInfo1;
    uint8_t tFlags;
    uint16_t defaultWidth;
    uint16_t width;
    uint8_t ice;
    bool replay;
  };
  const std::vector<Case> cases = {
      {"no record keeps the default", false, false, 1, 2, 5, 1, 160, 160, 0, false},
      {"TInfo1 4 is too narrow", true, false, 1, 1, 4, 0, 80, 80, 0, false},
      {"TInfo1 5 is taken", true, false, 1, 1, 5, 0, 80, 5, 0, false},
      {"TInfo1 319 is taken", true, false, 1, 1, 319, 0, 80, 319, 0, false},
      {"TInfo1 320 is too wide", true, false, 1, 1, 320, 0, 40, 40, 0, false},
      {"TInfo1 0 gives the default", true, false, 1, 1, 0, 0, 320, 320, 0, false},
      {"TInfo1 65535 gives the default", true, false, 1, 1, 65535, 0, 80, 80, 0, false},
      {"BIN with Binary 80 is 160 wide", true, true, 5, 80, 0, 0, 80, 160, 0, false},
      {"BIN with Binary 80 beats TInfo1", true, true, 5, 80, 100, 0, 80, 160, 0, false},
      {"BIN with Binary 200: 400 is not used", true, true, 5, 200, 100, 0, 80, 100, 0, false},
      {"BIN with Binary 200 and no TInfo1", true, true, 5, 200, 0, 0, 40, 40, 0, false},
      {"BIN with Binary 2: 4 is too narrow", true, true, 5, 2, 0, 0, 80, 80, 0, false},
      {"BIN with Binary 3 is 6 wide", true, true, 5, 3, 0, 0, 80, 6, 0, false},
      {"BIN with Binary 159 is 318 wide", true, true, 5, 159, 0, 0, 80, 318, 0, false},
      {"BIN with Binary 160: 320 is too wide", true, true, 5, 160, 0, 0, 80, 80, 0, false},
      {"a text file ignores the BIN width", true, false, 5, 80, 0, 0, 80, 80, 0, false},
      {"BIN of another data type", true, true, 1, 80, 0, 0, 80, 80, 0, false},
      {"TFlags bit 0 asks for iCE", true, false, 1, 1, 80, 0x01, 80, 80, 1, false},
      {"other TFlags bits do not", true, false, 1, 1, 80, 0xFE, 80, 80, 0, false},
      {"ANSiMation is replayed", true, false, 1, 2, 80, 0, 80, 80, 0, true},
      {"ANSiMation BIN is replayed too", true, true, 1, 2, 80, 0, 80, 80, 0, true},
      {"plain ANSi is loaded", true, false, 1, 1, 80, 0, 80, 80, 0, false},
      {"type 2 of Graphics is loaded", true, false, 2, 2, 80, 0, 80, 80, 0, false},
  };
  for (const Case& c : cases) {
    std::optional<SauceRecord> record;
    if (c.present) {
      RecordSpec s;
      s.dataType = c.dataType;
      s.fileType = c.fileType;
      s.tInfo1 = c.tInfo1;
      s.tFlags = c.tFlags;
      record = ParseSauceRecord(Record(s));
      ASSERT_TRUE(record.has_value());
    }
    const ViewerSauce v = DecideViewerSauce(record, c.isBinary, c.defaultWidth);
    EXPECT_EQ(v.width, c.width) << c.what;
    EXPECT_EQ(v.iceFlag, c.ice) << c.what;
    EXPECT_EQ(v.modemReplay, c.replay) << c.what;
  }
}

// --- The look a record asks for ---------------------------------------------------------------

std::string DesignName(const FontDesign& design) {
  switch (design.kind) {
    case FontDesignKind::kViewer:
      return "viewer";
    case FontDesignKind::kAmiga:
      return "Amiga";
    case FontDesignKind::kCodePage:
      return std::string("cp").append(CodePageDesignName(design.codePage));
  }
  return "?";
}

TEST(SauceFontNames, ChooseTheirDesigns) {
  struct Case {
    std::string name;
    std::string design;
  };
  const Case cases[] = {
      // The IBM fonts of code page 437, with or without it, and anything unknown: the viewer's.
      {"IBM VGA", "viewer"},
      {"IBM VGA50", "viewer"},
      {"IBM VGA25G", "viewer"},
      {"IBM EGA", "viewer"},
      {"IBM EGA43", "viewer"},
      {"IBM VGA 437", "viewer"},
      {"IBM EGA43 437", "viewer"},
      {"", "viewer"},
      // The code pages of the font table, in every family, upper or lower case.
      {"IBM VGA 866", "cp866"},
      {"IBM EGA 850", "cp850"},
      {"IBM VGA50 737", "cp737"},
      {"IBM VGA25G 862", "cp862"},
      {"IBM EGA43 869", "cp869"},
      {"ibm vga 866", "cp866"},
      {"Ibm Vga Kam", "cpKAM"},
      {"IBM VGA MAZ", "cpMAZ"},
      {"IBM EGA MIK", "cpMIK"},
      {"IBM VGA 720", "cp720"},
      {"IBM VGA 864", "cp864"},
      {"IBM VGA 819", "cp819"},
      {"IBM VGA 872", "cp872"},
      // The Amiga fonts: all of them draw Topaz, the one design Debian has.
      {"Amiga Topaz 1", "Amiga"},
      {"Amiga Topaz 1+", "Amiga"},
      {"Amiga Topaz 2", "Amiga"},
      {"Amiga Topaz 2+", "Amiga"},
      {"Amiga P0T-NOoDLE", "Amiga"},
      {"Amiga MicroKnight", "Amiga"},
      {"Amiga MicroKnight+", "Amiga"},
      {"Amiga mOsOul", "Amiga"},
      {"AMIGA TOPAZ 2+", "Amiga"},
      // Names that are not quite one of them, and code pages nobody ships.
      {"IBM VGA 912", "viewer"},
      {"IBM VGA 8666", "viewer"},
      {"IBM VGA866", "viewer"},
      {"IBM VGA  866", "viewer"},
      {"IBM VGA 866 ", "viewer"},  // trailing spaces are the field reader's to drop
      {" IBM VGA 866", "viewer"},
      {"IBM VGA51", "viewer"},
      {"IBM", "viewer"},
      {"Amiga Topaz 3", "viewer"},
      {"Amiga Topaz", "viewer"},
      {"Atari ATASCII", "viewer"},
      {"C64 PETSCII unshifted", "viewer"},
      {"IBM VGA \x8E"
       "66",
       "viewer"},  // a byte above 7Fh where the 8 is
      {"IBM VGA \xB8\xB6\xB6", "viewer"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DesignName(FontDesignForName(c.name)), c.design) << "'" << c.name << "'";
}

TEST(SauceFontNames, AreTheBytesUpToTheFirstNulWithoutTrailingSpaces) {
  struct Case {
    Bytes field;
    std::string name;
  };
  const Case cases[] = {
      {NameBytes("IBM VGA 866"), "IBM VGA 866"},
      {NameBytes("IBM VGA 866   "), "IBM VGA 866"},
      {NameBytes("Amiga Topaz 2+\0junk"sv), "Amiga Topaz 2+"},
      {NameBytes("\0IBM VGA 866"sv), ""},
      {NameBytes("   "), ""},
      // All 22 bytes used, no NUL: the whole field is the name.
      {NameBytes("ABCDEFGHIJKLMNOPQRSTUV"), "ABCDEFGHIJKLMNOPQRSTUV"},
      {NameBytes("\xFF\xFE"), "\xFF\xFE"},
  };
  for (const Case& c : cases) {
    RecordSpec spec;
    spec.fontName = c.field;
    const auto record = ParseSauceRecord(Record(spec));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(SauceFontName(*record), c.name);
  }
}

TEST(SauceLetterSpacing, NinePixelsOnlyForBitsOneAndTwoEqualToTen) {
  struct Case {
    uint8_t tFlags;
    bool nine;
  };
  const Case cases[] = {
      {0x00, false}, {0x02, false}, {0x04, true},  {0x06, false},  // 00b, 01b, 10b, 11b
      {0x05, true},  {0x14, true},  {0x1C, true},  {0xFC, true},   // other bits do not matter
      {0xFF, false}, {0x01, false}, {0x13, false}, {0xFB, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AsksForNinePixelLetters(c.tFlags), c.nine) << int{c.tFlags};
}

TEST(SauceLook, ComesFromTheRecordOrIsTheViewersFontInEightPixelCells) {
  EXPECT_EQ(DecideSauceLook(std::nullopt), SauceLook{});
  RecordSpec spec;
  spec.fontName = NameBytes("IBM EGA 866");
  spec.tFlags = 0x05;
  const SauceLook look = DecideSauceLook(ParseSauceRecord(Record(spec)));
  EXPECT_EQ(DesignName(look.design), "cp866");
  EXPECT_TRUE(look.ninePixelLetters);
  // Every bit of the flags and a name of 22 bytes above 7Fh: iCE colours, and nothing else.
  spec.tFlags = 0xFF;
  spec.fontName = Bytes(22, 0xFF);
  const auto record = ParseSauceRecord(Record(spec));
  EXPECT_EQ(DecideSauceLook(record), SauceLook{});
  EXPECT_EQ(DecideViewerSauce(record, false, 80).iceFlag, 1);
}

// --- The readers, through DOS ----------------------------------------------------------------

class SauceReaders : public ::testing::Test {
 protected:
  testing::TempFolder folder;
  machine::Host host;
  testing::TempMachine machine{folder, host};
};

TEST_F(SauceReaders, ReadTheRecordThroughDos) {
  RecordSpec s;
  s.title = "The Title";
  s.comments = 2;
  const Bytes file = ArtFile("body", s, 2);
  folder.Write("ART.ANS", file);
  folder.MakeFolder("SUB");
  folder.Write("SUB/IN.ANS", file);

  for (const char* path : {"ART.ANS", "SUB\\IN.ANS"}) {
    const auto r = ReadSauceRecord(path);
    ASSERT_TRUE(r.has_value()) << path;
    EXPECT_EQ(r->Title.View(), FindSauceRecord(file)->Title.View());
    EXPECT_EQ(r->Comments, 2);
    // The reader with one seek from the end finds the same record.
    const auto atEnd = ReadSauceRecordAtEnd(path);
    ASSERT_TRUE(atEnd.has_value()) << path;
    EXPECT_EQ(atEnd->Title.View(), r->Title.View());
    EXPECT_EQ(atEnd->Comments, 2);
  }
}

TEST_F(SauceReaders, HaveNoRecordForFilesTheyCannotUse) {
  RecordSpec lower;
  lower.id = "sauce";
  folder.Write("LOWER.ANS", ArtFile("x", lower));
  folder.Write("SHORT.ANS", Bytes(127, 'S'));
  folder.Write("EMPTY.ANS", {});
  Bytes hundred = Record({});
  hundred.resize(100);
  folder.Write("HUNDRED.ANS", hundred);
  folder.MakeFolder("DIR.ANS");

  for (const char* path : {"LOWER.ANS", "SHORT.ANS", "EMPTY.ANS", "HUNDRED.ANS", "MISSING.ANS",
                           "NODIR\\ART.ANS", "DIR.ANS", ""}) {
    EXPECT_FALSE(ReadSauceRecord(path).has_value()) << path;
    EXPECT_FALSE(ReadSauceRecordAtEnd(path).has_value()) << path;
  }
  // A file of exactly 128 bytes is its record.
  folder.Write("EXACT.ANS", Record({}));
  EXPECT_TRUE(ReadSauceRecordAtEnd("EXACT.ANS").has_value());
}

TEST_F(SauceReaders, FileListTakesTitleAndAuthorOrKeepsWhatItHad) {
  RecordSpec s;
  s.title = std::string(35, ' ');
  s.author = "Somebody";
  folder.Write("BLANK.ANS", ArtFile("x", s));
  folder.Write("SMALL.ANS", Bytes(100, 'x'));

  PString<35> title{"given title"};
  PString<20> author{"given author"};
  EXPECT_TRUE(ReadSauceTitleAndAuthor("BLANK.ANS", title, author));
  EXPECT_EQ(title.length, 35);
  EXPECT_EQ(title.View(), std::string(35, ' '));
  EXPECT_EQ(author.View(), "Somebody            ");

  // The file read before had a record; this one has none and keeps what the scan gave it.
  PString<35> blank;
  blank.PadTo(35, ' ');
  PString<20> noAuthor;
  noAuthor.PadTo(20, ' ');
  EXPECT_FALSE(ReadSauceTitleAndAuthor("SMALL.ANS", blank, noAuthor));
  EXPECT_EQ(blank.View(), std::string(35, ' '));
  EXPECT_EQ(noAuthor.View(), std::string(20, ' '));
}

TEST_F(SauceReaders, CommentsComeFromInFrontOfTheRecord) {
  struct Case {
    const char* what;
    uint8_t claimed;  // Comments in the record
    int stored;       // lines actually in front of it
    uint8_t maxLines;
    size_t expected;
  };
  const std::vector<Case> cases = {
      {"12 lines show the first 8", 12, 12, 8, 8},
      {"3 lines show all 3", 3, 3, 8, 3},
      {"no comments", 0, 0, 8, 0},
      {"maxLines 0 reads nothing", 3, 3, 0, 0},
      {"more lines than the file holds", 250, 2, 8, 0},
  };
  for (const Case& c : cases) {
    RecordSpec s;
    s.comments = c.claimed;
    folder.Write("C.ANS", ArtFile("x", s, c.stored));
    const auto r = ReadSauceRecord("C.ANS");
    ASSERT_TRUE(r.has_value()) << c.what;
    const auto lines = ReadSauceComments("C.ANS", *r, c.maxLines);
    ASSERT_EQ(lines.size(), c.expected) << c.what;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].length, 64);
      EXPECT_EQ(lines[i].View(), Line(static_cast<int>(i) + 1)) << c.what;
    }
  }
  // A missing file gives no lines, whatever record it is given.
  RecordSpec s;
  s.comments = 3;
  EXPECT_TRUE(ReadSauceComments("GONE.ANS", *ParseSauceRecord(Record(s)), 8).empty());
}

TEST_F(SauceReaders, CommentsSeekStraightToTheirPositionWithoutTheMarker) {
  // A block without "COMNT" is read all the same: the first line lies 128 + 64 × N before the
  // end, and with N = 12 that is 896 bytes before it.
  RecordSpec s;
  s.comments = 12;
  Bytes file(100, 'b');
  for (int i = 1; i <= 12; ++i) {
    const std::string line = Line(i);
    file.insert(file.end(), line.begin(), line.end());
  }
  const Bytes r = Record(s);
  file.insert(file.end(), r.begin(), r.end());
  ASSERT_EQ(file.size() - 896, 100u);
  folder.Write("NOMARK.ANS", file);
  const auto lines = ReadSauceComments("NOMARK.ANS", *ParseSauceRecord(r), 8);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].View(), Line(1));
  EXPECT_EQ(lines[7].View(), Line(8));
}

TEST_F(SauceReaders, InformationScreenGetsSizeRecordAndComments) {
  RecordSpec s;
  s.comments = 10;
  const Bytes file = ArtFile("information", s, 10);
  folder.Write("INFO.ANS", file);
  folder.Write("PLAIN.TXT", Bytes(300, 'p'));

  const SauceInformation withRecord = ReadSauceInformation("INFO.ANS");
  EXPECT_TRUE(withRecord.sizeKnown);
  EXPECT_EQ(withRecord.fileSize, file.size());
  ASSERT_TRUE(withRecord.record.has_value());
  EXPECT_EQ(withRecord.record->Comments, 10);
  ASSERT_EQ(withRecord.comments.size(), 8u);
  EXPECT_EQ(withRecord.comments[7].View(), Line(8));

  const SauceInformation plain = ReadSauceInformation("PLAIN.TXT");
  EXPECT_TRUE(plain.sizeKnown);
  EXPECT_EQ(plain.fileSize, 300u);
  EXPECT_FALSE(plain.record.has_value());
  EXPECT_TRUE(plain.comments.empty());

  const SauceInformation missing = ReadSauceInformation("MISSING.ANS");
  EXPECT_FALSE(missing.sizeKnown);
  EXPECT_EQ(missing.fileSize, 0u);
  EXPECT_FALSE(missing.record.has_value());
}

TEST_F(SauceReaders, ReadFromAnOpenHandleLeavesItOpenForTheCaller) {
  const Bytes file = ArtFile("viewer", {});
  folder.Write("VIEW.ANS", file);
  uint16_t handle = 0;
  FileOpen("VIEW.ANS", 0, handle);
  ASSERT_EQ(dosError, 0);
  EXPECT_TRUE(ReadSauceRecordFrom(handle).has_value());
  // Still open: the caller reads on and closes it.
  FileSeek(handle, 0, 0);
  uint8_t first = 0;
  FileRead(handle, 1, &first);
  EXPECT_EQ(dosError, 0);
  EXPECT_EQ(first, 'v');
  FileClose(handle);
  EXPECT_EQ(dosError, 0);
  EXPECT_FALSE(ReadSauceRecordFrom(handle).has_value());  // closed now: the size query fails
}

TEST_F(SauceReaders, TheDataEndsInFrontOfTheCommentsOrTheRecord) {
  struct Case {
    const char* what;
    Bytes file;
    uint32_t end;
  };
  RecordSpec plain;
  RecordSpec two;
  two.comments = 2;
  RecordSpec claims = two;
  claims.comments = 200;  // more lines than the file holds
  Bytes noMarker = ArtFile("body", two, 2);
  noMarker[5] = 'X';  // "COMNT" spoilt
  const Case cases[] = {
      {"no record", {'a', 'b', 'c'}, 3},
      {"a record", ArtFile("body", plain), 5},  // the body and its end-of-file mark
      {"two comment lines", ArtFile("body", two, 2), 5},
      {"a comment count without the marker", noMarker, 5 + 5 + 128},
      {"a comment count the file cannot hold", ArtFile("body", claims), 5},
  };
  for (const Case& c : cases) {
    folder.Write("END.ANS", c.file);
    uint16_t handle = 0;
    FileOpen("END.ANS", 0, handle);
    ASSERT_EQ(dosError, 0);
    EXPECT_EQ(ReadSauceDataEnd(handle), c.end) << c.what;
    FileClose(handle);
  }
}

TEST_F(SauceReaders, LeaveNoFileOpen) {
  RecordSpec s;
  s.comments = 2;
  folder.Write("ART.ANS", ArtFile("x", s, 2));
  folder.Write("TINY.ANS", Bytes(10, 't'));

  // DOS hands out the lowest free handle, so the handle an open gets afterwards shows whether
  // any reader left one behind; hundreds of reads would also run out of handles.
  uint16_t before = 0;
  FileOpen("ART.ANS", 0, before);
  ASSERT_EQ(dosError, 0);
  FileClose(before);

  for (int i = 0; i < 300; ++i) {
    const auto r = ReadSauceRecord("ART.ANS");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(ReadSauceComments("ART.ANS", *r, 8).size(), 2u);
    EXPECT_FALSE(ReadSauceRecord("TINY.ANS").has_value());
    EXPECT_FALSE(ReadSauceRecord("NONE.ANS").has_value());
    ReadSauceInformation("ART.ANS");
    ReadSauceInformation("TINY.ANS");
  }
  uint16_t after = 0;
  FileOpen("ART.ANS", 0, after);
  ASSERT_EQ(dosError, 0);
  EXPECT_EQ(after, before);
  FileClose(after);
}

// --- Real art files ----------------------------------------------------------------------------

TEST(SauceCorpus, RecordsMatchTheManifest) {
  const std::vector<std::vector<std::string>> rows = testing::ManifestRows();
  if (rows.empty())
    GTEST_SKIP() << "no corpus at " << testing::kCorpus;
  testing::CorpusMachine corpus;

  int checked = 0;
  for (const std::vector<std::string>& cols : rows) {
    std::string path = cols[testing::kManifestPath];
    std::replace(path.begin(), path.end(), '/', '\\');
    const auto r = ReadSauceRecord(path.c_str());
    EXPECT_EQ(r.has_value(), cols[testing::kManifestSauce] == "y") << path;
    if (r && cols[testing::kManifestSauce] == "y") {
      EXPECT_EQ(std::to_string(r->DataType), cols[testing::kManifestDataType]) << path;
      EXPECT_EQ(std::to_string(r->FileType), cols[testing::kManifestFileType]) << path;
      // The manifest gives a Binary file's width, which its record holds as half the file type.
      const unsigned width = r->DataType == 5 ? 2u * r->FileType : r->TInfo1;
      EXPECT_EQ(std::to_string(width), cols[testing::kManifestWidth]) << path;
      EXPECT_EQ(std::to_string(r->TFlags), cols[testing::kManifestFlags]) << path;
      EXPECT_EQ(std::to_string(r->Comments), cols[testing::kManifestComments]) << path;
      EXPECT_EQ(testing::Unpadded(r->Title.View()), cols[testing::kManifestTitle]) << path;
      EXPECT_EQ(testing::Unpadded(r->Author.View()), cols[testing::kManifestAuthor]) << path;
      EXPECT_EQ(SauceFontName(*r), cols[testing::kManifestFont]) << path;
      const bool amiga = cols[testing::kManifestFont].starts_with("Amiga");
      EXPECT_EQ(FontDesignForName(SauceFontName(*r)).kind,
                amiga ? FontDesignKind::kAmiga : FontDesignKind::kViewer)
          << path;
      EXPECT_EQ(r->Title.length, 35);
      EXPECT_EQ(ReadSauceInformation(path.c_str()).fileSize,
                std::stoul(cols[testing::kManifestSize]))
          << path;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace zentil
