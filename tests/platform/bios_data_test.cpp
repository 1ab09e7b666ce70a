#include "platform/bios_data.h"

#include <gtest/gtest.h>

#include "platform/attached_machine.h"

#include "machine/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace zentil {
namespace {

struct BiosDataTest : testing::AttachedMachineTest {
  void SelectPage(uint8_t page) {
    machine::Regs r;
    r.ax = static_cast<uint16_t>(0x0500 | page);
    pc.Int(0x10, r);
  }
};

TEST_F(BiosDataTest, VideoModeAndPageFromTheBiosDataArea) {
  EXPECT_EQ(GetBiosVideoMode(), 3);
  SetVideoMode(0x13);
  EXPECT_EQ(GetBiosVideoMode(), 0x13);
  SetVideoMode(0x01);
  EXPECT_EQ(GetBiosVideoMode(), 0x01);
  SelectPage(5);
  EXPECT_EQ(GetActivePage(), 5);
}

TEST_F(BiosDataTest, InitSelectsPageZeroAndRecordsIt) {
  SelectPage(2);
  activePage = 7;
  InitVideoUnits();
  EXPECT_EQ(GetActivePage(), 0);
  EXPECT_EQ(activePage, 0);
  EXPECT_EQ(pc.Read16(0x44E), 0);
}

TEST_F(BiosDataTest, CursorGoesToTheRecordedPage) {
  InitVideoUnits();
  SetCursorPosition(5, 24);
  EXPECT_EQ(pc.Read16(0x450), machine::Word(24, 5));
  pc.Out8(0x3D4, 0x0E);
  const int high = pc.In8(0x3D5);
  pc.Out8(0x3D4, 0x0F);
  EXPECT_EQ(high << 8 | pc.In8(0x3D5), 24 * 80 + 5);
  // The recorded page, not the shown one, receives the position.
  activePage = 1;
  SetCursorPosition(9, 3);
  EXPECT_EQ(pc.Read16(0x452), machine::Word(3, 9));
  EXPECT_EQ(pc.Read16(0x450), machine::Word(24, 5));
}

TEST_F(BiosDataTest, AttachingResetsTheRecordedPage) {
  activePage = 4;
  AttachMachine(&pc);
  EXPECT_EQ(activePage, 0);
}

}  // namespace
}  // namespace zentil
