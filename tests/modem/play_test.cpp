// The replay end to end on the headless machine: a file in a temporary folder played through the
// timer interrupt, with keys through the keyboard controller, timed on the machine's clock.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/bios/bda.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "modem/modem.h"
#include "modem/replay_machine.h"
#include "modem/terminal.h"

namespace zentil::testing {
namespace {

constexpr std::array<uint32_t, 8> kSpeeds{300, 1200, 2400, 9600, 14400, 19200, 28800, 38400};
constexpr std::array<uint16_t, 8> kDivisors{32248, 7954, 3977, 994, 662, 497, 331, 248};

// Printable bytes, different from one to the next, in rows of 80 so that nothing scrolls.
std::vector<uint8_t> Printable(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>('!' + i % 90);
  return bytes;
}

using Replay = ReplayMachine;

TEST(LineSpeedDivisor, OneTickPerCharacterOfEightBits) {
  for (size_t i = 0; i < kSpeeds.size(); ++i)
    EXPECT_EQ(LineSpeedDivisor(kSpeeds[i]), kDivisors[i]) << kSpeeds[i];
  // Below one character a second, and wherever the quotient passes 16 bits, the slowest rate.
  EXPECT_EQ(LineSpeedDivisor(0), 0xFFFF);
  EXPECT_EQ(LineSpeedDivisor(7), 0xFFFF);
  EXPECT_EQ(LineSpeedDivisor(100), 0xFFFF);
}

TEST_F(Replay, ProgramsTheTimerForTheLineSpeedAndRestoresItAfter) {
  const machine::FarPtr biosTimer = pc().ReadVector(0x08);
  const uint32_t biosTicks = pc().Read32(machine::bda::kTimerTicks);
  for (const size_t speed : {size_t{0}, size_t{7}}) {
    uint32_t periodWhilePlaying = 0;
    machine::FarPtr vectorWhilePlaying;
    host.eachFrame = [&](machine::Machine& m) {
      if (periodWhilePlaying == 0 && modemTerminal.charsShown > 0) {
        periodWhilePlaying = m.pit().Channel0PeriodTicks();
        vectorWhilePlaying = m.ReadVector(0x08);
      }
    };
    EXPECT_EQ(Play(Printable(400), kSpeeds[speed]), 0);
    EXPECT_EQ(periodWhilePlaying, kDivisors[speed]);
    EXPECT_NE(vectorWhilePlaying, biosTimer);
    EXPECT_EQ(pc().pit().Channel0PeriodTicks(), 65535u);  // not 65,536
    EXPECT_EQ(pc().ReadVector(0x08), biosTimer);
    EXPECT_EQ(modemTerminal.charsShown, 399u);
    host.eachFrame = nullptr;
  }
  // The BIOS tick count stood still while the file played.
  EXPECT_EQ(pc().Read32(machine::bda::kTimerTicks), biosTicks);
  // And the BIOS timer runs again afterwards.
  for (int i = 0; i < 3; ++i)
    pc().Charge(65535);
  EXPECT_GE(pc().Read32(machine::bda::kTimerTicks), biosTicks + 2);
}

TEST_F(Replay, OneCharacterPerTimerTickAtEverySpeed) {
  for (size_t i = 0; i < kSpeeds.size(); ++i) {
    const uint64_t divisor = kDivisors[i];
    // Sampled at every retrace: the characters shown so far against the ticks gone by.
    std::vector<std::pair<uint64_t, uint32_t>> samples;
    host.eachFrame = [&](machine::Machine& m) {
      samples.emplace_back(m.Now(), modemTerminal.charsShown);
    };
    const size_t count = 400;
    EXPECT_EQ(Play(Printable(count), kSpeeds[i]), 0);
    EXPECT_EQ(modemTerminal.charsShown, count - 1);
    // The last character is shown on tick 399; what comes before and after the ticks is a few
    // service calls.
    const uint64_t elapsed = endTick - startTick;
    EXPECT_GE(elapsed, (count - 1) * divisor) << kSpeeds[i];
    EXPECT_LT(elapsed, (count - 1) * divisor + 200) << kSpeeds[i];
    for (const auto& [tick, shown] : samples) {
      const uint64_t ticks = (tick - startTick) / divisor;
      EXPECT_LE(shown, ticks) << kSpeeds[i];
      EXPECT_GE(shown + 1, ticks < count - 1 ? ticks : count - 1) << kSpeeds[i];
    }
    host.eachFrame = nullptr;
  }
}

TEST_F(Replay, AThousandByteFileShowsItsFirstNineHundredAndNinetyNine) {
  const std::vector<uint8_t> bytes = Printable(1000);
  EXPECT_EQ(Play(bytes, 38400), 0);
  EXPECT_EQ(modemTerminal.charsShown, 999u);
  // 999 bytes in rows of 80: the last shown is at row 12, column 38; the 1,000th is not shown.
  EXPECT_EQ(Cells(12, 38, 1), std::string(1, static_cast<char>(bytes[998])));
  EXPECT_EQ(Cells(12, 39, 1), " ");
  EXPECT_EQ(Cells(0, 0, 80), std::string(bytes.begin(), bytes.begin() + 80));
}

TEST_F(Replay, AOneByteFileShowsItsByte) {
  EXPECT_EQ(Play(FileBytes("Q"), 2400), 0);
  EXPECT_EQ(Cells(0, 0, 2), "Q ");
  EXPECT_EQ(modemTerminal.charsShown, 1u);
}

TEST_F(Replay, TheEndOfFileCharacterEndsTheReplayBeforeTheRecordBehindIt) {
  EXPECT_EQ(Play(FileBytes("shown\x1aSAUCE00 not shown"), 38400), 0);
  EXPECT_EQ(Cells(0, 0, 8), "shown   ");
  EXPECT_EQ(modemTerminal.charsShown, 5u);
}

TEST_F(Replay, AnEmptyFileDoesNotStartTheReplay) {
  const uint32_t period = pc().pit().Channel0PeriodTicks();
  const machine::FarPtr vector = pc().ReadVector(0x08);
  bool touched = false;
  host.eachFrame = [&](machine::Machine& m) { touched |= m.ReadVector(0x08) != vector; };
  EXPECT_EQ(Play({}, 38400), 0);
  EXPECT_FALSE(touched);
  EXPECT_EQ(pc().pit().Channel0PeriodTicks(), period);  // the timer as the BIOS left it
  EXPECT_EQ(pc().ReadVector(0x08), vector);
  EXPECT_LT(endTick - startTick, 100u);
  EXPECT_EQ(modemTerminal.sequenceText, nullptr);  // the buffers given back
}

TEST_F(Replay, AMissingFileReturnsTheDosErrorWithoutTouchingTheTimer) {
  const uint32_t period = pc().pit().Channel0PeriodTicks();
  modemTerminal.lineSpeed = 2400;
  EXPECT_EQ(PlayModem("NOSUCH.ANS"), 2);
  EXPECT_EQ(pc().pit().Channel0PeriodTicks(), period);
}

TEST_F(Replay, TheTwoRowsBelowTheScreenStartBlank) {
  for (int row : {25, 26}) {
    for (int column = 0; column < 80; ++column)
      PutCell(static_cast<uint16_t>(column), static_cast<uint16_t>(row), '#', 0x1E);
  }
  EXPECT_EQ(Play(FileBytes("ab"), 38400), 0);
  EXPECT_EQ(Cells(25, 0, 80), std::string(80, ' '));
  EXPECT_EQ(Cells(26, 0, 80), std::string(80, ' '));
  EXPECT_EQ(CellAttribute(26, 79), 0x07);
}

// --- Blocks, and a file that changes under the replay --------------------------------------------

TEST_F(Replay, TheShortLastBlockShowsOnlyTheBytesItHolds) {
  // 4,003 bytes: a whole block and three bytes. Everything but the last byte is shown, and
  // nothing of the first block comes round again.
  std::vector<uint8_t> bytes(4003, '.');
  for (size_t i = 0; i < bytes.size(); i += 80)
    bytes[i] = 'A';
  bytes[4000] = 'x';
  bytes[4001] = 'y';
  bytes[4002] = 'z';
  // 4,003 bytes without line ends run over 51 rows of 80: the screen scrolls as they come.
  EXPECT_EQ(Play(bytes, 38400), 0);
  EXPECT_EQ(modemTerminal.charsShown, 4002u);
  // Byte 4,000 is on row 50 of the text, column 0: after the scrolls, on row 25.
  EXPECT_EQ(modemTerminal.row, 25);
  EXPECT_EQ(Cells(25, 0, 4), "xy..");
  EXPECT_EQ(Cells(24, 0, 80), std::string(1, 'A').append(79, '.'));
}

TEST_F(Replay, AFileThatShrinksEndsWhereItsBytesEnd) {
  // Cut from 20,000 to 5,000 bytes while about 700 are shown: the replay goes on to the new end.
  const std::vector<uint8_t> bytes = Printable(20000);
  bool cut = false;
  host.eachFrame = [&](machine::Machine&) {
    if (!cut && modemTerminal.charsShown >= 700) {
      std::filesystem::resize_file(HostPath(), 5000);
      cut = true;
    }
  };
  EXPECT_EQ(Play(bytes, 38400), 0);
  EXPECT_TRUE(cut);
  EXPECT_EQ(modemTerminal.charsShown, 4999u);
}

TEST_F(Replay, AFileCutBehindTheShownBytesEndsAtTheNextTick) {
  const std::vector<uint8_t> bytes = Printable(20000);
  uint32_t shownWhenCut = 0;
  host.eachFrame = [&](machine::Machine&) {
    if (shownWhenCut == 0 && modemTerminal.charsShown >= 700) {
      shownWhenCut = modemTerminal.charsShown;
      std::filesystem::resize_file(HostPath(), 300);
    }
  };
  EXPECT_EQ(Play(bytes, 38400), 0);
  ASSERT_GT(shownWhenCut, 0u);
  EXPECT_EQ(modemTerminal.charsShown, shownWhenCut + 1);
}

TEST_F(Replay, AFileCutAtABlockEndShowsNoByteThatWasNotRead) {
  // At 300 bit/s a retrace comes between any two characters, so the file can be cut right after
  // the first block is used up: the next read brings nothing, and the replay ends there instead
  // of showing the old block again.
  std::vector<uint8_t> bytes(8000, '-');
  bytes[0] = 'F';
  bool cut = false;
  host.eachFrame = [&](machine::Machine&) {
    if (!cut && modemTerminal.chunkPosition == kChunkBytes) {
      std::filesystem::resize_file(HostPath(), 3000);
      cut = true;
    }
  };
  EXPECT_EQ(Play(bytes, 300), 0);
  EXPECT_TRUE(cut);
  EXPECT_EQ(modemTerminal.charsShown, 4000u);
  // 4,000 bytes are 50 full rows: the screen scrolled, and the cursor waits on row 25, blank.
  EXPECT_EQ(Cells(25, 0, 2), "..");
  EXPECT_EQ(Cells(24, 0, 80), std::string(80, '-'));
}

// --- Keys ---------------------------------------------------------------------------------------

TEST_F(Replay, AnotherKeyIsTakenAndChangesNothing) {
  host.keys = {{3, machine::PcKey::kX}, {6, machine::PcKey::kSpace}};
  EXPECT_EQ(Play(Printable(600), 38400), 0);
  EXPECT_EQ(modemTerminal.charsShown, 599u);
  EXPECT_EQ(pc().Read16(machine::bda::kKeyBufferHead), pc().Read16(machine::bda::kKeyBufferTail));
}

TEST_F(Replay, EscStopsTheReplay) {
  host.keys = {{3, machine::PcKey::kEsc}};
  EXPECT_EQ(Play(Printable(20000), 38400), kStoppedWithEsc);
  EXPECT_GT(modemTerminal.charsShown, 100u);
  EXPECT_LT(modemTerminal.charsShown, 400u);
  EXPECT_EQ(pc().pit().Channel0PeriodTicks(), 65535u);
  // The screen keeps what was shown.
  EXPECT_EQ(Cells(0, 0, 3), "!\"#");
}

// --- Pace and sequences
// ---------------------------------------------------------------------------

// Drawn art with everything the terminal does: colours, cursor moves, erasing, tabs, a scroll by
// line feeds and a position on the row below the screen.
std::vector<uint8_t> Animation() {
  std::string s = "\x1b[2J\x1b[1;33;44mZENTiL\x1b[0m\r\n";
  for (int frame = 0; frame < 30; ++frame) {
    s += "\x1b[s\x1b[" + std::to_string(3 + frame % 10) + ";" + std::to_string(5 + frame) + "H";
    s += "\x1b[3" + std::to_string(frame % 8) + "m*\x1b[u\x1b[K\tframe " + std::to_string(frame);
    s += "\r\n";
  }
  s += "\x1b[5C\x1b[2Dend\x1b[1;1H\x1b[7mtop\x1b[m";
  return {s.begin(), s.end()};
}

TEST_F(Replay, EverySpeedGivesTheSameFinalScreen) {
  EXPECT_EQ(Play(Animation(), 2400), 0);
  const std::vector<uint8_t> slow = TerminalScreen();
  EXPECT_EQ(Cells(0, 0, 3), "top");
  SetVideoMode(0x03);
  modemTerminal = ModemTerminal{};
  EXPECT_EQ(Play(Animation(), 38400), 0);
  EXPECT_EQ(TerminalScreen(), slow);
}

TEST_F(Replay, TicksAreDroppedOnlyWhileTheHandlerWaitsForTheRetrace) {
  // The position on the row below the screen waits for the retrace inside the handler; at
  // 38,400 bit/s the ticks meanwhile are dropped, so the replay takes longer than one character
  // per tick. Without it, the same number of characters takes exactly that long.
  std::string plain(40, 'x');
  std::string waits = std::string(25, '\n') + "\x1b[1;1H";
  waits += std::string(40 - waits.size(), 'x');
  EXPECT_EQ(Play(FileBytes(plain), 38400), 0);
  const uint64_t plainTicks = endTick - startTick;
  EXPECT_LT(plainTicks, 39u * 248 + 200);
  EXPECT_EQ(Play(FileBytes(waits), 38400), 0);
  EXPECT_EQ(modemTerminal.charsShown, 39u);
  EXPECT_GT(endTick - startTick, plainTicks + 248);
}

TEST_F(Replay, TheBellSoundsThroughTheSpeaker) {
  EXPECT_EQ(Play(FileBytes("a\x07"
                           "b\x07"
                           "c."),
                 9600),
            0);
  EXPECT_EQ(host.bells, 2);
  EXPECT_EQ(Cells(0, 0, 4), "abc ");
}

}  // namespace
}  // namespace zentil::testing
