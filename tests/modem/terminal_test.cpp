// The replay's terminal fed bytes directly, as the timer handler hands them over, on a fresh
// machine in the 80 x 25 colour text mode.
#include "modem/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/bios/bda.h"
#include "machine/vga/vga.h"
#include "modem/modem.h"
#include "modem/replay_machine.h"
#include "platform/bios_data.h"
#include "platform/vga.h"

namespace zentil::testing {
namespace {

class Terminal : public ReplayMachine {
 protected:
  Terminal() {
    TakeSequenceBuffers();
    ResetTerminal();
  }
  ~Terminal() override { GiveBackSequenceBuffers(); }

  static void Feed(std::string_view bytes) {
    for (const char c : bytes)
      TerminalFeed(static_cast<uint8_t>(c));
  }
  static void At(int column, int row) {
    modemTerminal.column = static_cast<uint8_t>(column);
    modemTerminal.row = static_cast<uint8_t>(row);
  }
  // Fills the 27 rows the terminal may touch with `c` in attribute 1Eh.
  static void FillScreen(char c) {
    for (int row = 0; row < 27; ++row) {
      for (int column = 0; column < 80; ++column)
        PutCell(static_cast<uint16_t>(column), static_cast<uint16_t>(row), static_cast<uint8_t>(c),
                0x1E);
    }
  }
};

// --- Cursor movement ----------------------------------------------------------------------------

TEST_F(Terminal, CursorSequencesMoveAsTheirParametersSay) {
  struct Case {
    const char* bytes;
    int column, row;  // where the cursor starts
    int wantColumn, wantRow;
  };
  const Case cases[] = {
      {"\x1b[5A", 10, 3, 10, 0},     // up past the top stops on row 0
      {"\x1b[A", 10, 0, 10, 0},      // bare up on row 0 stays
      {"\x1b[A", 10, 4, 10, 3},      // bare up
      {"\x1b[0A", 10, 3, 10, 3},     // a parameter of 0 moves nothing
      {"\x1b[2;7A", 10, 9, 10, 2},   // the last parameter counts
      {"\x1b[B", 3, 24, 3, 25},      // bare down reaches the row below the screen
      {"\x1b[B", 3, 25, 3, 25},      // and stops there
      {"\x1b[40B", 3, 2, 3, 25},     // down stops on row 25
      {"\x1b[C", 78, 5, 79, 5},      // bare right
      {"\x1b[C", 79, 5, 79, 5},      // stops on the last column
      {"\x1b[100C", 0, 5, 79, 5},    // a long way right stops there too
      {"\x1b[D", 0, 5, 0, 5},        // bare left on column 0 stays
      {"\x1b[12D", 10, 5, 0, 5},     // left stops on column 0
      {"\x1b[10;80H", 0, 0, 79, 9},  // rows and columns count from 1
      {"\x1b[99;5H", 30, 6, 4, 5},   // a row beyond the screen stands for the current one, less 1
      {"\x1b[5;99H", 30, 6, 29, 4},  // so does a column beyond the row
      {"\x1b[H", 30, 6, 0, 0},       // bare: home
      {"\x1b[0;0f", 30, 6, 0, 0},    // 0 counts as 1; f is H
      {"\x1b[25;1H", 30, 6, 0, 24},  // the last visible row
      {"\x1b[65536C", 0, 5, 79, 5},  // a value beyond 16 bits saturates
      {"\x1b[70000A", 0, 20, 0, 0},
  };
  for (const Case& c : cases) {
    ResetTerminal();
    At(c.column, c.row);
    Feed(c.bytes);
    EXPECT_EQ(modemTerminal.column, c.wantColumn) << c.bytes + 1;
    EXPECT_EQ(modemTerminal.row, c.wantRow) << c.bytes + 1;
    EXPECT_EQ(modemTerminal.escapeState, EscapeState::kGround) << c.bytes + 1;
  }
}

TEST_F(Terminal, PositionOnTheRowBelowTheScreenScrollsItIntoViewFirst) {
  Feed("top\r\n");
  for (int i = 0; i < 24; ++i)
    Feed("\n");
  Feed("below");  // row 25, below the screen
  ASSERT_EQ(modemTerminal.row, 25);
  EXPECT_EQ(Cells(25, 0, 5), "below");
  Feed("\x1b[3;4H");
  // Everything moved up one row: "below" is on the last visible row, row 0 lost "top".
  EXPECT_EQ(Cells(24, 0, 5), "below");
  EXPECT_EQ(Cells(0, 0, 3), "   ");
  EXPECT_EQ(Cells(25, 0, 5), ".....");
  EXPECT_EQ(modemTerminal.row, 2);
  EXPECT_EQ(modemTerminal.column, 3);
}

TEST_F(Terminal, SaveAndRestoreTheCursorPosition) {
  At(12, 7);
  Feed("\x1b[s\x1b[20;30H\x1b[u");
  EXPECT_EQ(modemTerminal.column, 12);
  EXPECT_EQ(modemTerminal.row, 7);
  // The saved position outlives the terminal's reset at the start of a replay.
  ResetTerminal();
  Feed("\x1b[u");
  EXPECT_EQ(modemTerminal.column, 12);
  EXPECT_EQ(modemTerminal.row, 7);
}

// --- Control characters -------------------------------------------------------------------------

TEST_F(Terminal, ControlCharacters) {
  Feed("abc\x08\x08X");
  EXPECT_EQ(Cells(0, 0, 3), "aXc");  // BS erases nothing
  At(0, 1);
  Feed("\x08");
  EXPECT_EQ(modemTerminal.column, 0);
  Feed("xyz\r");
  EXPECT_EQ(modemTerminal.column, 0);
  Feed("\n");
  EXPECT_EQ(modemTerminal.row, 2);
  EXPECT_EQ(modemTerminal.column, 0);
  EXPECT_EQ(host.bells, 0);
  Feed("\x07");
  EXPECT_EQ(host.bells, 1);  // through the BIOS teletype
  EXPECT_EQ(Cells(2, 0, 1), " ");
  EXPECT_EQ(modemTerminal.column, 0);
  EXPECT_EQ(modemTerminal.endOfPlayback, 0);
  Feed("\x1a");
  EXPECT_EQ(modemTerminal.endOfPlayback, 1);
}

TEST_F(Terminal, ATabBlanksNineCellsOrUpToTheLastColumn) {
  FillScreen('#');
  Feed("\x1b[44m");
  At(10, 3);
  Feed("\t");
  EXPECT_EQ(Cells(3, 9, 11), "#         #");
  EXPECT_EQ(CellAttribute(3, 10), 0x17);  // on blue
  EXPECT_EQ(modemTerminal.column, 19);
  At(75, 4);
  Feed("\t");
  EXPECT_EQ(Cells(4, 74, 6), "#     ");
  EXPECT_EQ(Cells(5, 0, 1), "#");  // nothing past the row's end
  EXPECT_EQ(modemTerminal.column, 79);
  EXPECT_EQ(modemTerminal.row, 4);
}

TEST_F(Terminal, TextWrapsAtTheLastColumn) {
  At(78, 2);
  Feed("ab");
  EXPECT_EQ(Cells(2, 78, 2), "ab");
  EXPECT_EQ(modemTerminal.column, 0);
  EXPECT_EQ(modemTerminal.row, 3);
}

TEST_F(Terminal, ALineFeedOnTheLastRowGoesBelowTheScreenAndTheNextScrolls) {
  Feed("first\r");
  At(0, 24);
  Feed("last");
  Feed("\n");
  EXPECT_EQ(modemTerminal.row, 25);  // below the visible screen, nothing moved
  EXPECT_EQ(Cells(0, 0, 5), "first");
  Feed("\rhidden");
  EXPECT_EQ(Cells(25, 0, 6), "hidden");
  Feed("\n");
  // The screen moved up one row; the cursor stays on row 25, which starts empty.
  EXPECT_EQ(modemTerminal.row, 25);
  EXPECT_EQ(Cells(0, 0, 5), "     ");
  EXPECT_EQ(Cells(23, 0, 4), "last");
  EXPECT_EQ(Cells(24, 0, 6), "hidden");
  EXPECT_EQ(Cells(25, 0, 6), "......");
  EXPECT_EQ(CellAttribute(25, 0), 0);
}

// --- Erasing ------------------------------------------------------------------------------------

TEST_F(Terminal, EraseInDisplayClearsTwentySixRowsInTheCurrentAttribute) {
  FillScreen('#');
  Feed("\x1b[1;44m");
  At(40, 12);
  Feed("\x1b[2J");
  EXPECT_EQ(modemTerminal.column, 0);
  EXPECT_EQ(modemTerminal.row, 0);
  for (const int row : {0, 12, 24, 25}) {
    EXPECT_EQ(Cells(row, 0, 80), std::string(80, '.')) << row;
    EXPECT_EQ(CellAttribute(row, 79), 0x1F) << row;  // bright white on blue
  }
  EXPECT_EQ(Cells(26, 0, 1), "#");
  // Every parameter clears the whole screen.
  FillScreen('#');
  Feed("\x1b[1J");
  EXPECT_EQ(Cells(3, 0, 80), std::string(80, '.'));
}

TEST_F(Terminal, EraseInLineBlanksToTheEndOfTheRowAndLeavesTheCursor) {
  FillScreen('#');
  At(30, 8);
  Feed("\x1b[K");
  EXPECT_EQ(Cells(8, 29, 51), "#" + std::string(50, ' '));
  EXPECT_EQ(Cells(9, 0, 1), "#");
  EXPECT_EQ(CellAttribute(8, 79), 0x07);
  EXPECT_EQ(modemTerminal.column, 30);
  EXPECT_EQ(modemTerminal.row, 8);
}

// --- TerminalRendition
// ----------------------------------------------------------------------------------

TEST_F(Terminal, BoldRedKeepsTheBackground) {
  Feed("\x1b[44m\x1b[1;1;31mA");
  EXPECT_EQ(modemTerminal.attribute, 0x1C);  // foreground 12 on blue
  EXPECT_EQ(CellAttribute(0, 0), 0x1C);
  EXPECT_EQ(modemTerminal.bold, 1);
  Feed("\x1b[m");  // bare: all off
  EXPECT_EQ(modemTerminal.attribute, 0x07);
  EXPECT_EQ(modemTerminal.bold, 0);
}

TEST_F(Terminal, TheTextPaletteKeepsAttributeSevenWhateverTheSequence) {
  modemTerminal.terminalPaletteMode = 2;
  for (const char* sgr : {"\x1b[1m", "\x1b[5;31;44m", "\x1b[7m", "\x1b[8m", "\x1b[1;33m"}) {
    Feed(sgr);
    EXPECT_EQ(modemTerminal.attribute, 0x07) << sgr + 1;
    EXPECT_EQ(modemTerminal.bold, 0) << sgr + 1;
  }
}

TEST(ModemRendition, ColourAndGreyTables) {
  struct Case {
    uint8_t attribute, bold;
    uint16_t parameter;
    uint8_t palette;
    uint8_t wantAttribute, wantBold;
  };
  const Case cases[] = {
      {0xC5, 1, 0, 0, 0x07, 0},   // reset
      {0x12, 0, 1, 0, 0x1A, 1},   // bold brightens the foreground
      {0x10, 0, 1, 1, 0x18, 1},   // Grey: black becomes dark grey
      {0x14, 0, 1, 1, 0x1F, 1},   // Grey: any other colour white
      {0x07, 0, 5, 0, 0x87, 0},   // blink
      {0x9C, 1, 7, 0, 0xF0, 1},   // negative image keeps the blink
      {0x9C, 1, 8, 0, 0x80, 1},   // concealed while bold: black on black
      {0x1C, 0, 8, 0, 0x08, 0},   // concealed: dark grey on black
      {0x4F, 1, 30, 0, 0x48, 1},  // black while bold is dark grey
      {0x4F, 0, 30, 1, 0x40, 0},    {0x47, 0, 31, 0, 0x44, 0},  // red
      {0x47, 1, 32, 0, 0x4A, 1},                                // bright green
      {0x47, 0, 33, 0, 0x46, 0},                                // yellow (brown)
      {0x47, 0, 34, 0, 0x41, 0},                                // blue
      {0x47, 0, 35, 0, 0x45, 0},                                // magenta
      {0x47, 0, 36, 0, 0x43, 0},                                // cyan
      {0x40, 0, 37, 0, 0x47, 0},                                // white
      {0x41, 0, 34, 1, 0x47, 0},                                // Grey: every colour light grey
      {0x41, 1, 31, 1, 0x4F, 1},                                // or white while bold
      {0xF1, 0, 40, 0, 0x81, 0},                                // black background keeps the blink
      {0x81, 0, 41, 0, 0xC1, 0},                                // red background
      {0x01, 0, 46, 0, 0x31, 0},                                // cyan background
      {0x01, 0, 42, 1, 0x71, 0},                                // Grey: every background light grey
      {0x3C, 1, 38, 0, 0x3C, 1},  // not a rendition the terminal knows
      {0x3C, 1, 65535, 0, 0x3C, 1},
  };
  for (const Case& c : cases) {
    const TerminalRendition r =
        SelectGraphicRendition(TerminalRendition{c.attribute, c.bold}, c.parameter, c.palette);
    EXPECT_EQ(r, (TerminalRendition{c.wantAttribute, c.wantBold}))
        << "attribute " << int(c.attribute) << " parameter " << c.parameter << " palette "
        << int(c.palette);
  }
}

// --- Sequences the terminal does not know, and sequences too long for the buffers ----------------

TEST_F(Terminal, AnUnknownSequenceIsShownFromItsFirstUnknownCharacter) {
  Feed("\x1b[?7h");
  EXPECT_EQ(Cells(0, 0, 3), "?7h");
  EXPECT_EQ(modemTerminal.column, 3);
  Feed("\x1b[12;3x");  // digits collected, then an unknown letter: the digits are dropped
  EXPECT_EQ(Cells(0, 3, 2), "x ");
  Feed("\x1bZ");  // ESC and anything but "[": the character is shown, ESC lost
  EXPECT_EQ(Cells(0, 4, 2), "Z ");
  Feed("\x1b[3\x1b;5C");  // ESC inside a sequence is shown and the sequence goes on
  EXPECT_EQ(PeekText(5 * 2), 0x1B);
  EXPECT_EQ(modemTerminal.column, 6 + 5);
}

TEST_F(Terminal, AControlCharacterEndsAnUnfinishedSequence) {
  At(0, 5);
  Feed("\x1b[3\rA");
  EXPECT_EQ(Cells(5, 0, 1), "A");
  EXPECT_EQ(modemTerminal.row, 5);
}

TEST_F(Terminal, ASequenceLongerThanItsBufferKeepsWhatFitsAndNeverWritesPast) {
  // 1,500 digits: the value saturates, the digits that do not fit are dropped, and the command
  // letter still ends the sequence.
  At(5, 2);
  Feed("\x1b[" + std::string(1500, '9') + "B");
  EXPECT_EQ(modemTerminal.row, 25);
  EXPECT_EQ(modemTerminal.sequenceLength, kSequenceBufferBytes - 1);
  EXPECT_EQ((*modemTerminal.sequenceText)[kSequenceBufferBytes - 2], 'B');
  EXPECT_EQ((*modemTerminal.sequenceText)[kSequenceBufferBytes - 1], '\0');
  EXPECT_EQ(modemTerminal.parameters[0], kMaxParameterValue);

  // Semicolons enough for many parameters: sixteen are kept, the rest ignored; the 3 at the end
  // does not fit and is dropped, so the last kept parameter (0) moves nothing.
  At(5, 9);
  Feed("\x1b[" + std::string(2000, ';') + "3A");
  EXPECT_EQ(modemTerminal.parameterCount, kMaxParameters);
  EXPECT_EQ(modemTerminal.row, 9);

  // Parameters beyond sixteen are ignored: the sixteenth counts.
  At(5, 9);
  std::string many = "\x1b[";
  for (int i = 1; i <= 20; ++i)
    many += std::to_string(i == 16 ? 4 : 1) + ";";
  Feed(many + "A");
  EXPECT_EQ(modemTerminal.row, 5);
}

// --- Screen modes -------------------------------------------------------------------------------

TEST_F(Terminal, SetModeSelectsTheTextModesAndClearsForTheGraphicsOnes) {
  FillScreen('#');
  At(20, 5);
  Feed("\x1b[7h");  // not a mode the terminal sets: nothing
  EXPECT_EQ(modemTerminal.column, 20);
  EXPECT_EQ(Cells(0, 0, 1), "#");
  Feed("\x1b[13l");  // a graphics mode: the screen is cleared, the cursor homed
  EXPECT_EQ(Cells(0, 0, 3), "...");
  EXPECT_EQ(modemTerminal.column, 0);

  // A 40-column mode: rows of 40 cells, 39 the last column.
  At(20, 5);
  Feed("\x1b[1h");
  EXPECT_EQ(GetBiosVideoMode(), 1);
  EXPECT_EQ(LastColumnIndex(), 39);
  EXPECT_EQ(modemTerminal.column, 0);
  EXPECT_EQ(modemTerminal.row, 0);
  At(38, 1);
  Feed("ab");
  EXPECT_EQ(Cells(1, 38, 2, 40), "ab");
  EXPECT_EQ(modemTerminal.row, 2);
  EXPECT_EQ(modemTerminal.column, 0);
  Feed("\x1b[3h");
  EXPECT_EQ(GetBiosVideoMode(), 3);
}

int modeSetsSeen = 0;
void CountModeSet() {
  ++modeSetsSeen;
}

TEST_F(Terminal, EachModeSetOfItsOwnCallsBackSoThatAReplaysFontReturns) {
  modeSetsSeen = 0;
  modemTerminal.afterModeSet = &CountModeSet;
  Feed("\x1b[1h\x1b[3h\x1b[13l\x1b[7h");  // two text modes set; a graphics mode only clears
  EXPECT_EQ(modeSetsSeen, 2);
  modemTerminal.afterModeSet = nullptr;
}

// --- The modern reading, beside the classic one -------------------------------------------------

TEST_F(Terminal, TheModernReadingTakesPrivateSequencesAndTodaysColoursAsOne) {
  struct Case {
    const char* bytes;
    const char* classicText;  // what the row shows from column 0
    uint8_t classicAttribute;
    const char* modernText;
    uint8_t modernAttribute;
  };
  const Case cases[] = {
      {"\x1b[?7hA", "?7hA", 0x07, "A", 0x07},
      {"\x1b[?1049h\x1b[?25lA", "?1049h?25lA", 0x07, "A", 0x07},
      {"\x1b[38;2;255;0;0mA", "A", 0x07, "A", 0x04},     // 38, 2, 255 unknown; 0 resets
      {"\x1b[48;2;255;255;85mA", "A", 0x07, "A", 0xE7},  // a bright background sets bit 7
      {"\x1b[38;5;196mA", "A", 0x87, "A", 0x04},         // classically 5 blinks
      {"\x1b[1;255;85;85tA", "tA", 0x07, "A", 0x0C},     // t is no command of the classic one
      {"\x1b[0;0;0;170tA", "tA", 0x07, "A", 0x17},
  };
  for (const Case& c : cases) {
    for (const uint8_t modern : {uint8_t{0}, uint8_t{1}}) {
      ResetTerminal();
      TextClear(0x07);
      modemTerminal.modernReading = modern;
      Feed(c.bytes);
      const std::string text = modern ? c.modernText : c.classicText;
      EXPECT_EQ(Cells(0, 0, static_cast<int>(text.size())), text)
          << (modern ? "modern: " : "classic: ") << c.bytes + 1;
      EXPECT_EQ(CellAttribute(0, static_cast<int>(text.size()) - 1),
                modern ? c.modernAttribute : c.classicAttribute)
          << (modern ? "modern: " : "classic: ") << c.bytes + 1;
    }
  }
  modemTerminal.modernReading = 0;
}

TEST_F(Terminal, TheModernReadingTurnsIceColoursOnAndOffByModeThirtyThree) {
  modemTerminal.modernReading = 1;
  Feed("\x1b[?33h");
  EXPECT_FALSE(pc().vga().attribute().modeControl.blinkEnable());
  Feed("\x1b[?7;33l");
  EXPECT_TRUE(pc().vga().attribute().modeControl.blinkEnable());
  modemTerminal.modernReading = 0;
  Feed("\x1b[?33h");
  EXPECT_TRUE(pc().vga().attribute().modeControl.blinkEnable()) << "classic: ?33h is shown";
}

TEST_F(Terminal, InTheFortyColumnModeAScrollMovesOneRowOfForty) {
  Feed("\x1b[0h");
  for (int row = 0; row < 25; ++row)
    Feed("row" + std::to_string(row) + (row < 24 ? "\r\n" : ""));
  Feed("\n\n");  // below the screen, then one scroll
  EXPECT_EQ(Cells(0, 0, 4, 40), "row1");
  EXPECT_EQ(Cells(23, 0, 5, 40), "row24");
  EXPECT_EQ(Cells(24, 0, 5, 40), "     ");
  EXPECT_EQ(modemTerminal.row, 25);
}

}  // namespace
}  // namespace zentil::testing
