#include "platform/drives.h"

#include "dos_platform_fixture.h"
#include "platform/dos_files.h"

namespace zentil {
namespace {

struct DrivesUnit : testing::PlatformDosFixture {
  void SetUp() override {
    MakeDirectory("ART/OLD");
    MakeDirectory("a/GAMES");
    MakeDirectory("e");
    MakeDirectory("n");
    config_.extraDrives = {
        machine::DriveMapping{'A', HostPath("a"), machine::DriveKind::kRemovable},
        machine::DriveMapping{'E', HostPath("e"), machine::DriveKind::kCdRom},
        machine::DriveMapping{'N', HostPath("n"), machine::DriveKind::kNetwork}};
  }
};

TEST_F(DrivesUnit, SetCurrentDrive) {
  Attach();
  EXPECT_EQ(GetCurrentDrive(), 2);
  struct Case {
    uint8_t drive;
    uint16_t error;
    uint8_t current;
  };
  const Case cases[] = {
      {16, 15, 2},  // Q: does not exist: nothing changes
      {2, 0, 2},    // already current
      {0, 0, 0},   {1, 15, 0}, {13, 0, 13}, {200, 15, 13},
  };
  for (const Case& c : cases) {
    SetCurrentDrive(c.drive);
    EXPECT_EQ(driveError, c.error) << int{c.drive};
    EXPECT_EQ(GetCurrentDrive(), c.current) << int{c.drive};
  }
}

TEST_F(DrivesUnit, QueryDrivesOfTheMachine) {
  Attach();
  DriveTable table;
  table.fill(DriveInfo{9, 9, 9});
  driveError = 99;
  QueryDrives(table);
  EXPECT_EQ(driveError, 0);
  for (int d = 0; d < 26; ++d) {
    const DriveInfo& info = table[d];
    const char letter = static_cast<char>('A' + d);
    switch (letter) {
      case 'A':  // removable, local
        EXPECT_EQ(info.present, 1);
        EXPECT_EQ(info.fixed, 0);
        EXPECT_EQ(info.remote, 0);
        break;
      case 'C':  // fixed, local
        EXPECT_EQ(info.present, 1);
        EXPECT_EQ(info.fixed, 1);
        EXPECT_EQ(info.remote, 0);
        break;
      case 'E':  // redirected: the removable query fails with error 1, so present and fixed
      case 'N':
        EXPECT_EQ(info.present, 1) << letter;
        EXPECT_EQ(info.fixed, 1) << letter;
        EXPECT_EQ(info.remote, 1) << letter;
        break;
      default:
        EXPECT_EQ(info.present, 0) << letter;
        EXPECT_EQ(info.fixed, 0) << letter;
        EXPECT_EQ(info.remote, 0) << letter;
    }
  }
}

TEST_F(DrivesUnit, QueryDrivesReadsTheAnswersAsTheProgramDoes) {
  // A DOS whose answers are given per drive, to show how each is read.
  struct Answer {
    bool removableCarry;
    uint16_t removableAx;
    uint16_t remoteDx;
    DriveInfo expected;
  };
  const Answer answers[] = {
      {false, 0, 0x0842, {1, 0, 0}},  // removable, local
      {false, 1, 0x0842, {1, 1, 0}},  // fixed, local
      {true, 1, 0x1000, {1, 1, 1}},   // error 1 (invalid function): present and fixed
      {true, 15, 0x0842, {0, 0, 0}},  // error 15 (invalid drive): absent
      {false, 1, 0x1000, {1, 1, 1}},  // bit 12 set, bit 11 clear: remote
      {false, 1, 0x1800, {1, 1, 0}},  // bit 11 decides, not bit 12
      {false, 1, 0x0000, {1, 1, 1}},  // a driver that clears bit 11 looks remote
      {true, 5, 0x0842, {0, 0, 0}},
  };
  Attach();
  pc().WriteVector(0x21, pc().RegisterHandler(0x3000, [&](machine::Regs& r) {
    const size_t index = static_cast<size_t>(r.bl() - 1);
    ASSERT_EQ(r.ah(), 0x44);
    if (index >= std::size(answers)) {
      r.carry = true;
      r.ax = 15;
      return;
    }
    const Answer& a = answers[index];
    if (r.al() == 0x08) {
      r.carry = a.removableCarry;
      r.ax = a.removableAx;
    } else {
      ASSERT_EQ(r.al(), 0x09);
      r.carry = false;
      r.dx = a.remoteDx;
    }
  }));
  DriveTable table;
  QueryDrives(table);
  for (size_t i = 0; i < std::size(answers); ++i) {
    EXPECT_EQ(table[i].present, answers[i].expected.present) << i;
    EXPECT_EQ(table[i].fixed, answers[i].expected.fixed) << i;
    EXPECT_EQ(table[i].remote, answers[i].expected.remote) << i;
  }
}

TEST_F(DrivesUnit, CurrentDirectoryWithItsDrive) {
  Attach();
  EXPECT_EQ(GetCurrentDirectory().Str(), "C:\\");
  struct Case {
    const char* path;
    uint16_t error;
    const char* current;
  };
  const Case cases[] = {
      {"ART", 0, "C:\\ART"},
      {"OLD", 0, "C:\\ART\\OLD"},
      {"..", 0, "C:\\ART"},
      {"/", 0, "C:\\"},
      {"A:\\GAMES", 0, "A:\\GAMES"},  // the drive prefix selects the
                                      // drive too
      {"C:", 0, "C:\\"},              // a drive alone only selects it
      {"a:", 0, "A:\\GAMES"},         // each drive keeps its own directory
      {"Q:\\", 15, "A:\\GAMES"},
      {"MISSING", 3, "A:\\GAMES"},
      {"C:\\ART", 0, "C:\\ART"},
  };
  for (const Case& c : cases) {
    ChangeDirectory(ShortString(c.path));
    EXPECT_EQ(dosError, c.error) << c.path;
    EXPECT_EQ(GetCurrentDirectory().Str(), c.current) << c.path;
  }
}

TEST_F(DrivesUnit, ChangingBackToTheStartDirectoryRestoresItsDrive) {
  config_.startDirectory = HostPath("ART");
  Attach();
  const ShortString start = GetCurrentDirectory();
  EXPECT_EQ(start.Str(), "C:\\ART");
  SetCurrentDrive(0);
  ChangeDirectory(ShortString("GAMES"));
  EXPECT_EQ(GetCurrentDirectory().Str(), "A:\\GAMES");
  ChangeDirectory(start);
  EXPECT_EQ(dosError, 0);
  EXPECT_EQ(GetCurrentDrive(), 2);
  EXPECT_EQ(GetCurrentDirectory().Str(), "C:\\ART");
}

}  // namespace
}  // namespace zentil
