#include "platform/cdrom_network.h"

#include "dos_platform_fixture.h"

namespace zentil {
namespace {

struct CdRomNetworkUnit : testing::PlatformDosFixture {};

TEST_F(CdRomNetworkUnit, NothingInstalled) {
  Attach();
  EXPECT_FALSE(CdRedirectorPresent());
  EXPECT_EQ(CdDriveCount(), 0);
  EXPECT_FALSE(NetworkPresent());
  EXPECT_FALSE(NetBiosEmulationPresent());
}

TEST_F(CdRomNetworkUnit, AnswersFromTheMachinesDrives) {
  for (const char* d : {"e", "f", "n"})
    MakeDirectory(d);
  config_.extraDrives = {machine::DriveMapping{'E', HostPath("e"), machine::DriveKind::kCdRom},
                         machine::DriveMapping{'F', HostPath("f"), machine::DriveKind::kCdRom},
                         machine::DriveMapping{'N', HostPath("n"), machine::DriveKind::kNetwork}};
  config_.netBiosEmulation = true;
  Attach();
  EXPECT_TRUE(CdRedirectorPresent());
  EXPECT_EQ(CdDriveCount(), 2);
  EXPECT_EQ(CdFirstDrive(), 4) << "E:";
  EXPECT_EQ(CdVersionMajor(), 2);
  EXPECT_EQ(CdVersionMinor(), 21);
  EXPECT_TRUE(NetworkPresent());
  EXPECT_TRUE(NetBiosEmulationPresent());
}

}  // namespace
}  // namespace zentil
