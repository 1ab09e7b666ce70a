#include <gtest/gtest.h>

#include <fstream>

#include "dos_fixture.h"
#include "machine/dos/mounts.h"

namespace zentil::machine {
namespace {

TEST(DosMounts, ClassifiesMounts) {
  struct Case {
    const char* type;
    const char* mountPoint;
    std::optional<DriveKind> kind;
  };
  const Case cases[] = {
      {"ext4", "/", std::nullopt},
      {"proc", "/proc", std::nullopt},
      {"tmpfs", "/run/user/1000", std::nullopt},
      {"overlay", "/var/lib/docker/overlay2/x/merged", std::nullopt},
      {"iso9660", "/mnt/cdrom", DriveKind::kCdRom},
      {"udf", "/media/alice/DVD", DriveKind::kCdRom},
      {"nfs4", "/srv/share", DriveKind::kNetwork},
      {"cifs", "/mnt/windows", DriveKind::kNetwork},
      {"fuse.sshfs", "/home/alice/remote", DriveKind::kNetwork},
      {"9p", "/mnt/c", DriveKind::kNetwork},
      {"vfat", "/media/alice/USB", DriveKind::kRemovable},
      {"exfat", "/run/media/alice/CARD", DriveKind::kRemovable},
      {"vfat", "/media", std::nullopt},  // the directory itself is no mount of media
      {"ext4", "/mediaserver/data", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyMount(c.type, c.mountPoint), c.kind) << c.type << " " << c.mountPoint;
  }
}

TEST(DosMounts, ReadsTableInOrderWithEscapesAndWithoutRepeats) {
  const std::string path = ::testing::TempDir() + "/zentil-mounts-test";
  {
    std::ofstream table(path);
    table << "/dev/sda1 / ext4 rw,relatime 0 0\n"
             "proc /proc proc rw 0 0\n"
             "/dev/sr0 /media/alice/My\\040Disc iso9660 ro 0 0\n"
             "server:/export /mnt/share nfs4 rw 0 0\n"
             "/dev/sdb1 /media/alice/USB vfat rw 0 0\n"
             "server:/export /mnt/share nfs4 rw 0 0\n";
  }
  const std::vector<DriveMapping> drives = ReadMountTable(path);
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].hostPath, "/media/alice/My Disc");
  EXPECT_EQ(drives[0].kind, DriveKind::kCdRom);
  EXPECT_EQ(drives[1].hostPath, "/mnt/share");
  EXPECT_EQ(drives[1].kind, DriveKind::kNetwork);
  EXPECT_EQ(drives[2].hostPath, "/media/alice/USB");
  EXPECT_EQ(drives[2].kind, DriveKind::kRemovable);
  std::remove(path.c_str());

  EXPECT_TRUE(ReadMountTable("/nonexistent/mounts").empty());
}

struct DosMountDrives : testing::DosFixture {};

TEST_F(DosMountDrives, MountTableGivesLettersFromDAfterConfiguredOnes) {
  for (const char* d : {"cd", "net", "usb", "nfs"})
    MakeDirectory(d);
  // The vfat mount lies outside /media, so it is part of C: and gets no letter.
  WriteFile("mounts", "/dev/sr0 " + HostPath("cd") + " iso9660 ro 0 0\n" + "srv:/x " +
                          HostPath("net") + " cifs rw 0 0\n" + "/dev/sdb1 " + HostPath("usb") +
                          " vfat rw 0 0\n" + "srv:/y " + HostPath("nfs") + " nfs4 rw 0 0\n");
  config_.useMountTable = true;
  config_.mountTable = HostPath("mounts");
  config_.extraDrives = {DriveMapping{'E', HostPath("usb"), DriveKind::kFixed}};
  WriteFile("cd/TRACK.ANS", "x");

  Regs cd;
  cd.ax = 0x1500;
  pc().Int(0x2F, cd);
  EXPECT_EQ(cd.bx, 1);
  EXPECT_EQ(cd.cx, 3);  // D:, the first letter left
  EXPECT_EQ(List("D:\\*.*", 0x16), std::vector<std::string>{"TRACK.ANS"});

  // E: is taken, so the shares are F: and G:, and there is no H:.
  struct Case {
    uint8_t drive;  // 1 = A
    bool carry;
    uint16_t value;  // DX, or the error in AX
  };
  const Case cases[] = {
      {5, false, 0x0842}, {6, false, 0x1000}, {7, false, 0x1000}, {8, true, 0x0F}};
  for (const Case& c : cases) {
    Regs remote;
    remote.ax = 0x4409;
    remote.set_bl(c.drive);
    pc().Int(0x21, remote);
    EXPECT_EQ(remote.carry, c.carry) << int{c.drive};
    EXPECT_EQ(c.carry ? remote.ax : remote.dx, c.value) << int{c.drive};
  }
}

}  // namespace
}  // namespace zentil::machine
