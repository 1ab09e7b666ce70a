#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <sstream>

#include "dos_fixture.h"

namespace zentil::machine {
namespace {

struct DosFiles : testing::DosFixture {
  Regs Seek(uint16_t handle, uint8_t method, int32_t offset) {
    Regs r;
    r.ax = Word(0x42, method);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    r.dx = static_cast<uint16_t>(offset);
    pc().Int(0x21, r);
    return r;
  }
  static uint32_t Position(const Regs& r) { return (uint32_t{r.dx} << 16) | r.ax; }

  std::string ReadAll(const std::string& relative) const {
    std::ifstream in(HostPath(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(DosFiles, OpenReadSeekClose) {
  WriteFile("ART.ANS", "0123456789");
  const uint16_t handle = OpenOrFail("ART.ANS");
  EXPECT_GE(handle, 5);

  std::array<char, 16> buffer{};
  Regs r = Read(handle, 4, buffer.data());
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(std::string(buffer.data(), r.ax), "0123");

  struct Case {
    uint8_t method;
    int32_t offset;
    uint32_t position;
    const char* next;  // what a read of 3 bytes then gives
  };
  const Case cases[] = {
      {0, 2, 2, "234"},
      {1, 1, 6, "678"},  // from 5, after the read before
      {2, -3, 7, "789"},
      {2, 0, 10, ""},      // at the end a read gives nothing
      {2, 5, 15, ""},      // past the end too
      {1, -15, 0, "012"},  // from 15 back to the start
      // Before the start: DOS's position is unsigned, so it wraps and reads find nothing.
      {0, -128, 0xFFFFFF80u, ""},
  };
  for (const Case& c : cases) {
    r = Seek(handle, c.method, c.offset);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(Position(r), c.position) << int{c.method} << " " << c.offset;
    buffer.fill(0);
    r = Read(handle, 3, buffer.data());
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(std::string(buffer.data(), r.ax), c.next) << int{c.method} << " " << c.offset;
  }
  r = Seek(handle, 3, 0);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 1);

  EXPECT_FALSE(Close(handle).carry);
  r = Close(handle);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 6);
  r = Read(handle, 1, buffer.data());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 6);
}

TEST_F(DosFiles, OpenFailuresGiveDosCodes) {
  WriteFile("ART.ANS", "a");
  MakeDirectory("SUB");
  MakeFifo("PIPE");
  MakeSocket("SOCK");
  struct Case {
    uint16_t ax;
    const char* path;
    uint16_t error;
  };
  const std::string tooLong = std::string(256, 'A');
  const Case cases[] = {
      {0x3D00, "MISSING.ANS", 2},
      {0x3D00, "NODIR\\ART.ANS", 3},
      {0x3D00, "ART.ANS\\X", 3},
      {0x3D00, "Q:\\ART.ANS", 3},
      {0x3D00, "SUB", 5},
      {0x3D00, "PIPE", 5},  // never opened: an open would wait for a writer
      {0x3D00, "SOCK", 5},
      {0x3D00, "*.ANS", 2},
      {0x3D00, "", 3},
      {0x3D00, tooLong.c_str(), 3},
      {0x3D01, "ART.ANS", 5},  // write access to a read-only file system
      {0x3D02, "ART.ANS", 5},
      {0x3D03, "ART.ANS", 0x0C},  // no such access code
      {0x3D01, "MISSING.ANS", 2},
  };
  for (const Case& c : cases) {
    Regs r = Call(c.ax, c.path);
    EXPECT_TRUE(r.carry) << c.path;
    EXPECT_EQ(r.ax, c.error) << std::hex << c.ax << " " << c.path;
  }
  // Sharing and inheritance bits do not stand in the way of reading.
  EXPECT_FALSE(Call(0x3DC0, "ART.ANS").carry);
}

TEST_F(DosFiles, PathsResolveWithinTheDrive) {
  WriteFile("TOP.TXT", "top");
  WriteFile("A/B/DEEP.TXT", "deep");
  struct Case {
    const char* path;
    const char* contents;
  };
  const Case cases[] = {
      {"TOP.TXT", "top"},
      {"top.txt", "top"},
      {"C:TOP.TXT", "top"},
      {"C:\\TOP.TXT", "top"},
      {"\\A\\B\\DEEP.TXT", "deep"},
      {"/A/B/DEEP.TXT", "deep"},
      {"A\\.\\B\\..\\B\\DEEP.TXT", "deep"},
      {"..\\..\\TOP.TXT", "top"},  // ".." at the root stays at the root
      {"C:\\..\\A\\..\\..\\TOP.TXT", "top"},
      {"A\\\\B\\DEEP.TXT", "deep"},
  };
  for (const Case& c : cases) {
    Regs r = Call(0x3D00, c.path);
    ASSERT_FALSE(r.carry) << c.path << ": " << r.ax;
    std::array<char, 16> buffer{};
    Regs read = Read(r.ax, 16, buffer.data());
    EXPECT_EQ(std::string(buffer.data(), read.ax), c.contents) << c.path;
    Close(r.ax);
  }
}

TEST_F(DosFiles, UnreadableFileIsAccessDenied) {
  WriteFile("LOCKED.TXT", "secret");
  chmod(HostPath("LOCKED.TXT").c_str(), 0000);
  testing::WithoutFilePrivileges ordinaryUser;
  Regs r = Call(0x3D00, "LOCKED.TXT");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 5);
}

TEST_F(DosFiles, FifteenFilesAtOnce) {
  WriteFile("F.TXT", "f");
  std::vector<uint16_t> handles;
  for (int i = 0; i < Dos::kHandleCount - Dos::kFirstFileHandle; ++i) {
    handles.push_back(OpenOrFail("F.TXT"));
  }
  Regs r = Call(0x3D00, "F.TXT");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 4);
  Close(handles[3]);
  EXPECT_EQ(OpenOrFail("F.TXT"), handles[3]) << "the lowest free handle again";
}

TEST_F(DosFiles, NothingIsEverWritten) {
  WriteFile("KEEP.TXT", "keep");
  WriteFile("NEW.TXT", "");
  std::filesystem::remove(root_ / "NEW.TXT");
  struct Case {
    uint16_t ax;
    const char* path;
  };
  const Case cases[] = {
      {0x3C00, "NEW.TXT"},  {0x3C00, "KEEP.TXT"}, {0x5B00, "NEW.TXT"},
      {0x5A00, "C:\\"},     {0x4100, "KEEP.TXT"}, {0x4301, "KEEP.TXT"},
      {0x5600, "KEEP.TXT"}, {0x3900, "NEWDIR"},   {0x3A00, "C:\\"},
  };
  for (const Case& c : cases) {
    Regs r = Call(c.ax, c.path);
    EXPECT_TRUE(r.carry) << std::hex << c.ax;
    EXPECT_EQ(r.ax, 5) << std::hex << c.ax;
  }

  const uint16_t handle = OpenOrFail("KEEP.TXT");
  Regs w;
  w.ax = 0x4000;
  w.bx = handle;
  w.cx = 4;
  w.dsPtr = const_cast<char*>("GONE");
  pc().Int(0x21, w);
  EXPECT_TRUE(w.carry);
  EXPECT_EQ(w.ax, 5);

  // The host descriptor behind the handle is open for reading only.
  bool found = false;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec) != root_ / "KEEP.TXT")
      continue;
    const int flags = fcntl(std::stoi(fd.path().filename().string()), F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    found = true;
  }
  EXPECT_TRUE(found);

  EXPECT_EQ(ReadAll("KEEP.TXT"), "keep");
  EXPECT_FALSE(std::filesystem::exists(root_ / "NEW.TXT"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "NEWDIR"));
}

TEST_F(DosFiles, ExtendedOpen) {
  WriteFile("ART.ANS", "art");
  struct Case {
    const char* path;
    uint16_t mode;
    uint16_t action;
    bool opens;
    uint16_t error;  // when it does not
  };
  const Case cases[] = {
      {"ART.ANS", 0x2010, 0x01, true, 0},  // read only, deny all, no critical-error prompt
      {"ART.ANS", 0x0000, 0x11, true, 0},  // open, or create if missing: it is there
      {"MISSING.ANS", 0x2010, 0x01, false, 2},
      {"MISSING.ANS", 0x0000, 0x11, false, 5},  // would create
      {"ART.ANS", 0x0000, 0x00, false, 0x50},   // fail if it exists
      {"ART.ANS", 0x0000, 0x02, false, 5},      // replace
      {"ART.ANS", 0x0001, 0x01, false, 5},
      {"ART.ANS", 0x0003, 0x01, false, 0x0C},
      {"ART.ANS", 0x0000, 0x03, false, 1},
      {"NODIR\\ART.ANS", 0x0000, 0x01, false, 3},
  };
  for (const Case& c : cases) {
    Regs r;
    r.ax = 0x6C00;
    r.bx = c.mode;
    r.cx = 0x1234;
    r.dx = c.action;
    r.dsPtr = const_cast<char*>(c.path);
    pc().Int(0x21, r);
    EXPECT_EQ(r.carry, !c.opens) << c.path << " " << std::hex << c.mode << " " << c.action;
    if (c.opens) {
      EXPECT_EQ(r.cx, 1) << "opened";
      Close(r.ax);
    } else {
      EXPECT_EQ(r.ax, c.error) << c.path << " " << std::hex << c.mode << " " << c.action;
      EXPECT_EQ(r.cx, 0x1234) << "CX stays";
    }
  }
}

TEST_F(DosFiles, GetAttributes) {
  WriteFile("A.TXT", "a");
  WriteFile(".hide", "h");
  MakeDirectory("SUB");
  struct Case {
    const char* path;
    uint16_t attributes;
  };
  const Case cases[] = {{"A.TXT", 0x20}, {"HIDE~1", 0x22}, {"SUB", 0x10}, {"SUB\\..", 0x10}};
  for (const Case& c : cases) {
    Regs r = Call(0x4300, c.path);
    EXPECT_FALSE(r.carry) << c.path;
    EXPECT_EQ(r.cx, c.attributes) << c.path;
  }
  Regs r = Call(0x4300, "NONE");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 2);
}

TEST_F(DosFiles, DeviceInformation) {
  WriteFile("A.TXT", "a");
  const uint16_t handle = OpenOrFail("A.TXT");
  struct Case {
    uint16_t handle;
    bool carry;
    uint16_t value;
  };
  const Case cases[] = {
      {1, false, 0x80D3},       // CON: a device, standard input and output
      {handle, false, 0x0042},  // a file on drive C: (2), not written
      {19, true, 6},
      {300, true, 6},
  };
  for (const Case& c : cases) {
    Regs r;
    r.ax = 0x4400;
    r.bx = c.handle;
    pc().Int(0x21, r);
    EXPECT_EQ(r.carry, c.carry) << c.handle;
    EXPECT_EQ(c.carry ? r.ax : r.dx, c.value) << c.handle;
  }
}

TEST_F(DosFiles, LargePositionsStopAtTheLastOne) {
  WriteFile("A.TXT", "a");
  const uint16_t handle = OpenOrFail("A.TXT");
  Regs r = Seek(handle, 0, -1);  // FFFFFFFFh
  EXPECT_EQ(Position(r), 0xFFFFFFFFu);
  std::array<char, 8> buffer{};
  r = Read(handle, 8, buffer.data());
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0);
  r = Seek(handle, 1, 0);
  EXPECT_EQ(Position(r), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace zentil::machine
