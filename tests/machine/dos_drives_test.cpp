#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>

#include "dos_fixture.h"
#include "numbered_name.h"

namespace zentil::machine {
namespace {

struct DosDrives : testing::DosFixture {
  uint8_t CurrentDrive() { return Call(0x1900).al(); }
  Regs SelectDrive(uint8_t drive) {
    Regs r;
    r.ax = 0x0E00;
    r.set_dl(drive);
    pc().Int(0x21, r);
    return r;
  }
};

TEST_F(DosDrives, SelectOnlyExistingDrives) {
  MakeDirectory("floppy");
  config_.extraDrives = {DriveMapping{'A', HostPath("floppy"), DriveKind::kRemovable}};
  EXPECT_EQ(CurrentDrive(), 2) << "C:";
  EXPECT_GE(SelectDrive(16).al(), 5) << "the number of drive letters";
  EXPECT_EQ(CurrentDrive(), 2) << "Q: does not exist";
  SelectDrive(1);
  EXPECT_EQ(CurrentDrive(), 2) << "nor does B:";
  SelectDrive(200);
  EXPECT_EQ(CurrentDrive(), 2);
  SelectDrive(0);
  EXPECT_EQ(CurrentDrive(), 0);
}

TEST_F(DosDrives, CurrentDirectoryPerDrive) {
  MakeDirectory("ART/OLD");
  MakeDirectory("Long Directory");
  WriteFile("FILE.TXT", "");
  MakeDirectory("other/GAMES");
  config_.extraDrives = {DriveMapping{'D', HostPath("other"), DriveKind::kFixed}};
  EXPECT_EQ(CurrentDirectory(), "");

  struct Case {
    const char* path;
    uint16_t error;       // 0: changes
    const char* current;  // C:'s current directory afterwards
  };
  const Case cases[] = {
      {"ART", 0, "ART"},
      {"OLD", 0, "ART\\OLD"},
      {"..", 0, "ART"},
      {"\\", 0, ""},
      {"art\\old\\", 0, "ART\\OLD"},
      {"/", 0, ""},
      {"..", 0, ""},  // the root has no parent
      {"LONGDI~1", 0, "LONGDI~1"},
      {"C:\\ART", 0, "ART"},
      {"MISSING", 3, "ART"},
      {"\\FILE.TXT", 3, "ART"},
      {"Q:\\", 3, "ART"},
      {"", 3, "ART"},
      {"*", 3, "ART"},
      {"D:\\GAMES", 0, "ART"},  // D:'s directory changes, the current drive does not
  };
  for (const Case& c : cases) {
    Regs r = Call(0x3B00, c.path);
    EXPECT_EQ(r.carry, c.error != 0) << c.path;
    if (c.error != 0) {
      EXPECT_EQ(r.ax, c.error) << c.path;
    }
    EXPECT_EQ(CurrentDirectory(), c.current) << c.path;
  }
  EXPECT_EQ(CurrentDrive(), 2);
  EXPECT_EQ(CurrentDirectory(4), "GAMES");
  EXPECT_EQ(CurrentDirectory(3), "ART");

  // A search without a drive or a path looks in the current directory of the current drive.
  WriteFile("ART/PIC.ANS", "");
  EXPECT_EQ(List("*.ANS", 0), std::vector<std::string>{"PIC.ANS"});

  std::array<char, 256> buffer{};
  Regs r;
  r.ax = 0x4700;
  r.set_dl(17);
  r.dsPtr = buffer.data();
  pc().Int(0x21, r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 0x0F);
}

TEST_F(DosDrives, StartsInTheStartDirectory) {
  MakeDirectory("ART/My Pieces");
  struct Case {
    std::string start;
    const char* current;
    StartPlace place;
  };
  const Case cases[] = {
      {HostPath("ART"), "ART", StartPlace::kAsked},
      {HostPath("ART/My Pieces"), "ART\\MYPIEC~1", StartPlace::kAsked},
      {HostPath("ART/../ART"), "ART", StartPlace::kAsked},
      {root_.string(), "", StartPlace::kAsked},
      {"/", "", StartPlace::kElsewhere},  // outside drive C:
      {HostPath("MISSING"), "", StartPlace::kElsewhere},
  };
  for (const Case& c : cases) {
    pc_.reset();
    config_.startDirectory = c.start;
    EXPECT_EQ(CurrentDirectory(), c.current) << c.start;
    EXPECT_EQ(pc().dos().drives().startPlace(), c.place) << c.start;
  }
}

TEST_F(DosDrives, DirectoriesTooDeepForDosAreRefused) {
  // 30 levels of 8 characters: the DOS form outgrows the 242 characters a current directory may
  // have (so that a name still fits after it).
  std::string relative;
  std::string dos;
  for (int i = 0; i < 30; ++i) {
    relative += test::NumberedName(i ? "/LEVEL" : "LEVEL", 100 + i);
    dos += test::NumberedName(i ? "\\LEVEL" : "LEVEL", 100 + i);
  }
  MakeDirectory(relative);
  Regs r = Call(0x3B00, dos.c_str());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(CurrentDirectory(), "");

  // Step by step it goes as deep as fits and no further.
  for (int i = 0; i < 30; ++i) {
    const std::string part = test::NumberedName("LEVEL", 100 + i);
    if (Call(0x3B00, part.c_str()).carry)
      break;
  }
  const size_t depth = CurrentDirectory().size();
  EXPECT_LE(3 + depth, 242u);
  EXPECT_GT(3 + depth + 9, 242u);

  // Started down there, DOS starts at the deepest directory that fits, and says so.
  pc_.reset();
  config_.startDirectory = HostPath(relative);
  EXPECT_EQ(CurrentDirectory().size(), depth);
  EXPECT_EQ(pc().dos().drives().startPlace(), StartPlace::kTooDeep);
}

// A start far below what DOS can name costs no more than one that just fits: the folders are
// named from the root until one does not fit, and none below it is read. Machines that share
// their listings read a folder once between them.
TEST_F(DosDrives, AStartReadsOnlyTheFoldersDosCanNameAndSharedListingsOnce) {
  // 400 levels of 8 characters, of which 26 fit in a current directory.
  std::filesystem::path deep = root_;
  for (int i = 0; i < 400; ++i)
    deep /= test::NumberedName("LEVEL", 100 + i);
  std::filesystem::create_directories(deep);
  // Listings are kept only for folders that settled well before they were read.
  const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (std::filesystem::path p = deep; p != root_.parent_path(); p = p.parent_path())
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), hourAgo, 0), 0) << p;

  auto listings = std::make_shared<DirectoryCache>();
  config_.directories = listings;
  config_.startDirectory = deep.string();
  EXPECT_EQ(pc().dos().drives().startPlace(), StartPlace::kTooDeep);
  const size_t fits = CurrentDirectory().size();
  EXPECT_EQ(fits, 26u * 9 - 1);
  // The root and the 26 folders that fit; the 27th does not, and nothing below it is read.
  EXPECT_EQ(listings->Reads(), 27u);

  pc_.reset();
  config_.startDirectory = deep.parent_path().string();
  EXPECT_EQ(CurrentDirectory().size(), fits);
  EXPECT_EQ(listings->Reads(), 27u);  // the second machine read no listing again
}

// Every folder on the longest way DOS can name (single letters: 120 of them) stays kept between
// machines, however many there are, so that none reads them again.
TEST_F(DosDrives, EveryFolderOnTheLongestWayDosNamesStaysKept) {
  std::filesystem::path deep = root_;
  for (int i = 0; i < 130; ++i)
    deep /= "D";
  std::filesystem::create_directories(deep);
  const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (std::filesystem::path p = deep; p != root_.parent_path(); p = p.parent_path())
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), hourAgo, 0), 0) << p;

  auto listings = std::make_shared<DirectoryCache>();
  config_.directories = listings;
  config_.startDirectory = deep.string();
  EXPECT_EQ(CurrentDirectory().size(), 120u * 2 - 1);
  EXPECT_EQ(listings->Reads(), 121u);
  for (int machine = 0; machine < 3; ++machine) {
    pc_.reset();
    EXPECT_EQ(CurrentDirectory().size(), 120u * 2 - 1);
  }
  EXPECT_EQ(listings->Reads(), 121u);
}

TEST_F(DosDrives, VanishedCurrentDirectoryFallsBackToWhatIsLeft) {
  MakeDirectory("A/B/C");
  ASSERT_FALSE(Call(0x3B00, "A\\B\\C").carry);
  std::filesystem::remove_all(root_ / "A" / "B");
  EXPECT_EQ(CurrentDirectory(), "A");
  WriteFile("A/HERE.TXT", "");
  EXPECT_EQ(List("*.*", 0), std::vector<std::string>{"HERE.TXT"});
}

TEST_F(DosDrives, UnreadableDirectoryCannotBecomeCurrent) {
  MakeDirectory("LOCKED");
  chmod(HostPath("LOCKED").c_str(), 0000);
  testing::WithoutFilePrivileges ordinaryUser;
  Regs r = Call(0x3B00, "LOCKED");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(CurrentDirectory(), "");
}

TEST_F(DosDrives, PassThroughDirectoryThatCannotBeRead) {
  // A directory with search but no read permission (mode 711, as home directories often are):
  // its names cannot be listed, but a name that fits 8.3 is still found as written.
  MakeDirectory("home/alice/art");
  chmod(HostPath("home").c_str(), 0711);
  chmod(HostPath("home/alice").c_str(), 0711);
  testing::WithoutFilePrivileges ordinaryUser;
  ASSERT_FALSE(Call(0x3B00, "HOME\\ALICE\\ART").carry);
  EXPECT_EQ(CurrentDirectory(), "HOME\\ALICE\\ART");
}

TEST_F(DosDrives, IoctlDriveQueries) {
  for (const char* d : {"a", "e", "n"})
    MakeDirectory(d);
  config_.extraDrives = {DriveMapping{'A', HostPath("a"), DriveKind::kRemovable},
                         DriveMapping{'E', HostPath("e"), DriveKind::kCdRom},
                         DriveMapping{'N', HostPath("n"), DriveKind::kNetwork}};
  struct Case {
    uint8_t drive;  // 0 = current, 1 = A
    bool removableCarry;
    uint16_t removableAx;
    bool remoteCarry;
    uint16_t remoteDx;  // or the error in AX
  };
  const Case cases[] = {
      {0, false, 1, false, 0x0842},  // the current drive, C:
      {3, false, 1, false, 0x0842},  // C: fixed, local (bit 11)
      {1, false, 0, false, 0x0842},  // A: removable, local
      {5, true, 1, false, 0x1000},   // E: CD-ROM, redirected: invalid function, remote (bit 12)
      {14, true, 1, false, 0x1000},  // N: network
      {2, true, 0x0F, true, 0x0F},   // B: does not exist
      {26, true, 0x0F, true, 0x0F},  // Z:
      {27, true, 0x0F, true, 0x0F},
  };
  for (const Case& c : cases) {
    Regs removable;
    removable.ax = 0x4408;
    removable.set_bl(c.drive);
    pc().Int(0x21, removable);
    EXPECT_EQ(removable.carry, c.removableCarry) << int{c.drive};
    EXPECT_EQ(removable.ax, c.removableAx) << int{c.drive};
    Regs remote;
    remote.ax = 0x4409;
    remote.set_bl(c.drive);
    pc().Int(0x21, remote);
    EXPECT_EQ(remote.carry, c.remoteCarry) << int{c.drive};
    EXPECT_EQ(c.remoteCarry ? remote.ax : remote.dx, c.remoteDx) << int{c.drive};
  }
  Regs other;
  other.ax = 0x4420;
  pc().Int(0x21, other);
  EXPECT_TRUE(other.carry);
  EXPECT_EQ(other.ax, 1);
}

TEST_F(DosDrives, CdRomExtensionsAnswerFromTheDrives) {
  struct Case {
    std::vector<char> cdLetters;
    uint8_t installed;
    uint16_t count, first, version;
  };
  const Case cases[] = {
      {{}, 0x00, 0, 0, 0},  // not installed: the calls come back as they went
      {{'E'}, 0xFF, 1, 4, 0x0215},
      {{'G', 'D'}, 0xFF, 2, 3, 0x0215},
  };
  for (const Case& c : cases) {
    pc_.reset();
    config_.extraDrives.clear();
    for (char letter : c.cdLetters) {
      MakeDirectory(std::string(1, letter));
      config_.extraDrives.push_back(
          DriveMapping{letter, HostPath(std::string(1, letter)), DriveKind::kCdRom});
    }
    Regs check;
    check.ax = 0x1100;
    pc().Int(0x2F, check);
    EXPECT_EQ(check.al(), c.installed);
    Regs letters;
    letters.ax = 0x1500;
    pc().Int(0x2F, letters);
    EXPECT_EQ(letters.bx, c.count);
    EXPECT_EQ(letters.cx, c.first);
    Regs version;
    version.ax = 0x150C;
    pc().Int(0x2F, version);
    EXPECT_EQ(version.bx, c.version);
  }
}

TEST_F(DosDrives, NetworkShellCheck) {
  MakeDirectory("n");
  struct Case {
    bool network, netBios;
    bool present, carry;
  };
  const Case cases[] = {
      {false, false, false, false},
      {true, false, true, false},
      {false, true, false, true},
      {true, true, true, true},
  };
  for (const Case& c : cases) {
    pc_.reset();
    config_.extraDrives.clear();
    if (c.network) {
      config_.extraDrives.push_back(DriveMapping{'N', HostPath("n"), DriveKind::kNetwork});
    }
    config_.netBiosEmulation = c.netBios;
    Regs r;
    r.carry = !c.carry;
    pc().Int(0x2A, r);
    EXPECT_EQ(r.ah() != 0, c.present);
    EXPECT_EQ(r.carry, c.carry);
  }
}

TEST_F(DosDrives, InterruptVectorsVersionAndUnknownFunctions) {
  Regs set;
  set.ax = 0x2560;
  set.ds = 0x1234;
  set.dx = 0x5678;
  pc().Int(0x21, set);
  EXPECT_EQ(pc().ReadVector(0x60), (FarPtr{0x5678, 0x1234}));
  Regs get = Call(0x3560);
  EXPECT_EQ(get.es, 0x1234);
  EXPECT_EQ(get.bx, 0x5678);

  Regs version = Call(0x3000);
  EXPECT_EQ(version.al(), 6);
  EXPECT_EQ(version.ah(), 22);

  for (uint16_t ax : std::array<uint16_t, 6>{0x0100, 0x2A00, 0x4B01, 0x6C01, 0x7300, 0xFF00}) {
    Regs r = Call(ax);
    EXPECT_TRUE(r.carry) << std::hex << ax;
    EXPECT_EQ(r.ax, 1) << std::hex << ax;
  }
  EXPECT_FALSE(Call(0x0D00).carry);
}

TEST_F(DosDrives, TerminateHandsTheCodeToTheRunner) {
  try {
    Call(0x4C07);
    FAIL() << "function 4Ch returned";
  } catch (const ProgramTerminated& t) {
    EXPECT_EQ(t.exitCode, 7);
  }
}

}  // namespace
}  // namespace zentil::machine
