#include "platform/dos_files.h"

#include <array>

#include "dos_platform_fixture.h"

namespace zentil {
namespace {

struct DosFilesUnit : testing::PlatformDosFixture {
  void SetUp() override {
    std::string bytes;
    for (int i = 0; i < 100; ++i)
      bytes.push_back(static_cast<char>(i));
    WriteFile("DATA.BIN", bytes);
    Attach();
  }
};

TEST_F(DosFilesUnit, OpenOfMissingFileLeavesHandleAndSetsError) {
  uint16_t handle = 0xBEEF;
  FileOpen("MISSING.ANS", 0, handle);
  EXPECT_EQ(handle, 0xBEEF);
  EXPECT_EQ(dosError, 2);
  FileOpen("NODIR\\MISSING.ANS", 0, handle);
  EXPECT_EQ(handle, 0xBEEF);
  EXPECT_EQ(dosError, 3);

  FileOpen("DATA.BIN", 0, handle);
  EXPECT_EQ(dosError, 0);
  EXPECT_NE(handle, 0xBEEF);
}

TEST_F(DosFilesUnit, ReadRecordsBytesReadAndFailure) {
  uint16_t handle = 0;
  FileOpen("DATA.BIN", 0, handle);
  std::array<uint8_t, 64> buffer{};
  FileRead(handle, 40, buffer.data());
  EXPECT_EQ(bytesRead, 40);
  EXPECT_EQ(dosError, 0);
  EXPECT_EQ(buffer[39], 39);
  FileRead(handle, 64, buffer.data());
  EXPECT_EQ(bytesRead, 60) << "up to the end";
  FileRead(handle, 64, buffer.data());
  EXPECT_EQ(bytesRead, 0);
  EXPECT_EQ(dosError, 0) << "the end of a file is no error";

  FileClose(handle);
  EXPECT_EQ(dosError, 0);
  FileRead(handle, 10, buffer.data());
  EXPECT_EQ(bytesRead, 0);
  EXPECT_EQ(dosError, 6);
  FileClose(handle);
  EXPECT_EQ(dosError, 6);
}

TEST_F(DosFilesUnit, SizeOfKeepsThePosition) {
  uint16_t handle = 0;
  FileOpen("DATA.BIN", 0, handle);
  EXPECT_EQ(FileSeek(handle, 0, 10), 10u);
  EXPECT_EQ(FileSizeOf(handle), 100u);
  EXPECT_EQ(dosError, 0);
  uint8_t next = 0xFF;
  FileRead(handle, 1, &next);
  EXPECT_EQ(next, 10);

  // Before the start of a short file: DOS allows it, and the position wraps round.
  EXPECT_EQ(FileSeek(handle, 2, -128), 0xFFFFFFE4u);
  EXPECT_EQ(dosError, 0);
  FileRead(handle, 1, &next);
  EXPECT_EQ(bytesRead, 0);

  FileSizeOf(0x77);
  EXPECT_EQ(dosError, 6);
  EXPECT_EQ(FileSeek(0x77, 0, 0), 0u);
  EXPECT_EQ(dosError, 6);
}

TEST_F(DosFilesUnit, ExtendedOpenReturnsTheAction) {
  uint16_t handle = 0xBEEF;
  // Read only, deny others all access, errors reported; open an existing file, fail if missing.
  EXPECT_EQ(FileOpenExtended("DATA.BIN", 0x2010, 0, 1, handle), 1);
  EXPECT_EQ(dosError, 0);
  EXPECT_NE(handle, 0xBEEF);
  std::array<uint8_t, 4> buffer{};
  FileSeek(handle, 2, -4);
  FileRead(handle, 4, buffer.data());
  EXPECT_EQ(buffer[3], 99);

  uint16_t untouched = 0xBEEF;
  EXPECT_EQ(FileOpenExtended("MISSING.BIN", 0x2010, 0, 1, untouched), 0) << "CX as it went in";
  EXPECT_EQ(dosError, 2);
  EXPECT_EQ(untouched, 0xBEEF);
}

}  // namespace
}  // namespace zentil
