#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "dos_fixture.h"
#include "machine/dos/directory.h"

namespace zentil::machine {
namespace {

using Names = std::vector<std::string>;

struct DosSearch : testing::DosFixture {};

TEST_F(DosSearch, RootHasNoDotEntriesAndSubdirectoryListsThemFirst) {
  WriteFile("B.TXT", "b");
  WriteFile("A.TXT", "a");
  MakeDirectory("SUB");
  WriteFile("SUB/INNER.ANS", "i");
  EXPECT_EQ(List("*.*", 0x10), (Names{"A.TXT", "B.TXT", "SUB"}));
  EXPECT_EQ(List("C:\\SUB\\*.*", 0x10), (Names{".", "..", "INNER.ANS"}));
  // Without the directory attribute the dot entries are passed over like any directory.
  EXPECT_EQ(List("SUB\\*.*", 0x00), (Names{"INNER.ANS"}));
  // They match a pattern as DOS's own entries would.
  EXPECT_EQ(List("SUB\\*.ANS", 0x10), (Names{"INNER.ANS"}));
}

TEST_F(DosSearch, AttributeRules) {
  WriteFile("FILE.TXT", "f");
  WriteFile("RO.TXT", "r");
  chmod(HostPath("RO.TXT").c_str(), 0444);
  MakeDirectory("DIR");
  WriteFile(".hidden", "h");
  MakeDirectory(".hiddir");
  MakeFifo("PIPE");
  MakeSocket("SOCK");
  struct Case {
    uint8_t attributes;
    Names names;
  };
  const Case cases[] = {
      {0x00, {"FILE.TXT", "RO.TXT"}},
      {0x20, {"FILE.TXT", "RO.TXT"}},
      {0x01, {"FILE.TXT", "RO.TXT"}},
      {0x10, {"DIR", "FILE.TXT", "RO.TXT"}},
      {0x02, {"HIDDEN~1", "FILE.TXT", "RO.TXT"}},
      {0x04, {"FILE.TXT", "PIPE", "RO.TXT", "SOCK"}},
      {0x16, {"HIDDEN~1", "HIDDIR~1", "DIR", "FILE.TXT", "PIPE", "RO.TXT", "SOCK"}},
      {0x08, {}},  // the volume label: these drives have none
  };
  for (const Case& c : cases) {
    if (c.names.empty()) {
      Regs r;
      r.ax = 0x4E00;
      r.cx = c.attributes;
      r.dsPtr = const_cast<char*>("*.*");
      pc().Int(0x21, r);
      EXPECT_TRUE(r.carry);
      EXPECT_EQ(r.ax, 0x12);
      continue;
    }
    EXPECT_EQ(List("*.*", c.attributes), c.names) << int{c.attributes};
  }
}

TEST_F(DosSearch, ResultRecordHoldsAttributesSizeDateAndName) {
  WriteFile("ART.ANS", std::string(1234, 'x'));
  chmod(HostPath("ART.ANS").c_str(), 0444);
  WriteFile(".dotfile", "12");
  MakeDirectory("DIR");
  const time_t when = 837438330;  // July 1996
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, HostPath("ART.ANS").c_str(), times, 0);
  std::tm local{};
  localtime_r(&when, &local);
  uint16_t date = 0, time = 0;
  PackDosDateTime(local, date, time);

  std::array<uint8_t, 43> dta;
  dta.fill(0xEE);
  Regs set;
  set.ax = 0x1A00;
  set.dsPtr = dta.data();
  pc().Int(0x21, set);
  Regs get = Call(0x2F00);
  EXPECT_EQ(get.esPtr, dta.data());

  struct Case {
    const char* pattern;
    uint8_t attributes;
    uint32_t size;
    const char* name;
  };
  const Case cases[] = {
      {"ART.ANS", 0x21, 1234, "ART.ANS"},
      {"DOTFIL~1", 0x22, 2, "DOTFIL~1"},
      {"DIR", 0x10, 0, "DIR"},
  };
  for (const Case& c : cases) {
    Regs r;
    r.ax = 0x4E00;
    r.cx = 0x16;
    r.dsPtr = const_cast<char*>(c.pattern);
    pc().Int(0x21, r);
    ASSERT_FALSE(r.carry) << c.pattern;
    EXPECT_EQ(dta[21], c.attributes) << c.pattern;
    EXPECT_EQ(dta[26] | dta[27] << 8 | dta[28] << 16 | dta[29] << 24, c.size) << c.pattern;
    EXPECT_STREQ(reinterpret_cast<const char*>(dta.data() + 30), c.name);
    for (size_t i = 30 + strlen(c.name); i < 43; ++i)
      EXPECT_EQ(dta[i], 0) << c.pattern;
  }
  Regs r = Call(0x4E00, "ART.ANS");
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(dta[22] | dta[23] << 8, time);
  EXPECT_EQ(dta[24] | dta[25] << 8, date);
  EXPECT_EQ(dta[0], 3) << "drive C:";
}

TEST_F(DosSearch, FailuresGiveDosCodes) {
  WriteFile("ART.ANS", "a");
  MakeDirectory("EMPTY");
  config_.extraDrives = {DriveMapping{'D', HostPath("EMPTY"), DriveKind::kFixed}};
  struct Case {
    const char* path;
    uint16_t error;
  };
  const Case cases[] = {
      {"*.BIN", 0x12},         // nothing matches
      {"EMPTY\\*.*", 0x12},    // an empty subdirectory still has "." and "..", but not as files
      {"D:\\*.*", 0x12},       // an empty drive root has nothing at all
      {"MISSING.ANS", 0x02},   // one name, not there
      {"NODIR\\*.*", 0x03},    // a directory on the way is missing
      {"ART.ANS\\*.*", 0x03},  // a file is no directory
      {"Q:\\*.*", 0x03},       // no such drive
      {"C:\\", 0x03},          // no name to search for
      {"*\\ART.ANS", 0x03},    // wildcards only in the last part
      {"", 0x03},
  };
  for (const Case& c : cases) {
    Regs r = Call(0x4E00, c.path);
    EXPECT_TRUE(r.carry) << c.path;
    EXPECT_EQ(r.ax, c.error) << c.path;
  }
  const std::string longPath = std::string(260, 'A') + "\\*.*";
  Regs r = Call(0x4E00, longPath.c_str());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 3);
}

TEST_F(DosSearch, HostNamesShowAsStableUniqueAliases) {
  for (const char* name : {"My Long File Name.ans", "readme.txt", "README.TXT", "caf\xC3\xA9.bin",
                           "archive.tar.bak", "ok.ans"}) {
    WriteFile(name, name);
  }
  const Names expected = {"MYLONG~1.ANS", "README.TXT", "ARCHIV~1.BAK",
                          "CAF__~1.BIN",  "OK.ANS",     "README~1.TXT"};
  EXPECT_EQ(List("*.*", 0x00), expected);
  EXPECT_EQ(List("*.*", 0x00), expected) << "the same on every read";

  // Every alias opens the host file it stands for.
  const std::pair<const char*, const char*> opens[] = {{"MYLONG~1.ANS", "My Long File Name.ans"},
                                                       {"readme~1.txt", "readme.txt"},
                                                       {"README.TXT", "README.TXT"},
                                                       {"CAF__~1.BIN", "caf\xC3\xA9.bin"}};
  for (const auto& [dosName, hostName] : opens) {
    const uint16_t handle = OpenOrFail(dosName);
    std::array<char, 64> buffer{};
    Regs read;
    read.ax = 0x3F00;
    read.bx = handle;
    read.cx = 64;
    read.dsPtr = buffer.data();
    pc().Int(0x21, read);
    EXPECT_EQ(std::string(buffer.data(), read.ax), hostName);
    Regs close;
    close.ax = 0x3E00;
    close.bx = handle;
    pc().Int(0x21, close);
  }
}

TEST_F(DosSearch, LinksShowTheirTargetsInsideTheDriveOnly) {
  WriteFile("REAL.ANS", "12345");
  MakeDirectory("REALDIR");
  MakeLink("REAL.ANS", "FILELINK.ANS");
  MakeLink("REALDIR", "DIRLINK");
  MakeLink("NOWHERE.ANS", "BROKEN.ANS");
  MakeLink("LOOP2", "LOOP1");
  MakeLink("LOOP1", "LOOP2");
  MakeLink("/etc/passwd", "OUTSIDE.TXT");
  MakeLink("/", "OUTDIR");
  EXPECT_EQ(List("*.*", 0x16), (Names{"DIRLINK", "FILELINK.ANS", "REAL.ANS", "REALDIR"}));

  EXPECT_EQ(List("DIRLINK\\*.*", 0x10), (Names{".", ".."}));
  Regs opened = Call(0x3D00, "FILELINK.ANS");
  EXPECT_FALSE(opened.carry);
  for (const char* path : {"BROKEN.ANS", "LOOP1", "OUTSIDE.TXT"}) {
    Regs r = Call(0x3D00, path);
    EXPECT_TRUE(r.carry) << path;
    EXPECT_EQ(r.ax, 2) << path;
  }
  const Regs throughOpen = Call(0x3D00, "OUTDIR\\ETC\\PASSWD");
  EXPECT_TRUE(throughOpen.carry);
  EXPECT_EQ(throughOpen.ax, 3);
  const Regs throughSearch = Call(0x4E00, "OUTDIR\\*.*");
  EXPECT_TRUE(throughSearch.carry);
  EXPECT_EQ(throughSearch.ax, 3);
}

TEST_F(DosSearch, InterleavedSearchesKeepTheirOwnPlace) {
  for (const char* name : {"A1", "A2", "A3", "B1", "B2"})
    WriteFile(name, "");
  std::array<uint8_t, 43> first{}, second{};
  auto step = [&](std::array<uint8_t, 43>& dta, uint16_t ax, const char* pattern) {
    Regs set;
    set.ax = 0x1A00;
    set.dsPtr = dta.data();
    pc().Int(0x21, set);
    Regs r = Call(ax, pattern);
    return r.carry ? std::string("<") + std::to_string(r.ax) + ">"
                   : std::string(reinterpret_cast<const char*>(dta.data() + 30));
  };
  EXPECT_EQ(step(first, 0x4E00, "A*"), "A1");
  EXPECT_EQ(step(second, 0x4E00, "B*"), "B1");
  EXPECT_EQ(step(first, 0x4F00, nullptr), "A2");
  EXPECT_EQ(step(second, 0x4F00, nullptr), "B2");
  EXPECT_EQ(step(second, 0x4F00, nullptr), "<18>");
  EXPECT_EQ(step(second, 0x4F00, nullptr), "<18>");
  EXPECT_EQ(step(first, 0x4F00, nullptr), "A3");
  EXPECT_EQ(step(first, 0x4F00, nullptr), "<18>");
}

TEST_F(DosSearch, AbandonedSearchesAreDroppedOldestFirst) {
  WriteFile("A1", "");
  WriteFile("A2", "");
  std::array<std::array<uint8_t, 43>, Dos::kKeptSearches + 1> areas{};
  for (auto& dta : areas) {
    Regs set;
    set.ax = 0x1A00;
    set.dsPtr = dta.data();
    pc().Int(0x21, set);
    ASSERT_FALSE(Call(0x4E00, "A*").carry);
  }
  auto next = [&](std::array<uint8_t, 43>& dta) {
    Regs set;
    set.ax = 0x1A00;
    set.dsPtr = dta.data();
    pc().Int(0x21, set);
    return Call(0x4F00);
  };
  const Regs oldest = next(areas.front());
  EXPECT_TRUE(oldest.carry);
  EXPECT_EQ(oldest.ax, 0x12);
  const Regs newest = next(areas.back());
  EXPECT_FALSE(newest.carry);
  EXPECT_STREQ(reinterpret_cast<const char*>(areas.back().data() + 30), "A2");
}

TEST_F(DosSearch, UnreadableDirectoryIsListedButCannotBeSearched) {
  MakeDirectory("LOCKED");
  WriteFile("LOCKED/SECRET.TXT", "s");
  chmod(HostPath("LOCKED").c_str(), 0000);
  testing::WithoutFilePrivileges ordinaryUser;
  EXPECT_EQ(List("*.*", 0x10), (Names{"LOCKED"}));
  Regs r = Call(0x4E00, "LOCKED\\*.*");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 3);
}

TEST_F(DosSearch, KeptListingsFollowEveryChange) {
  WriteFile("OLD.TXT", "");
  // Date the directory's last change an hour back, so that its listing is kept.
  const timespec past[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), past, 0), 0);
  EXPECT_EQ(List("*.*", 0), (Names{"OLD.TXT"}));

  WriteFile("NEW.TXT", "");
  EXPECT_EQ(List("*.*", 0), (Names{"NEW.TXT", "OLD.TXT"}));
  EXPECT_FALSE(Call(0x3D00, "NEW.TXT").carry);

  // An archiver that sets the directory's time back after adding a name.
  ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), past, 0), 0);
  EXPECT_EQ(List("*.*", 0), (Names{"NEW.TXT", "OLD.TXT"}));
  WriteFile("THIRD.TXT", "");
  ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), past, 0), 0);
  EXPECT_EQ(List("*.*", 0), (Names{"NEW.TXT", "OLD.TXT", "THIRD.TXT"}));

  std::filesystem::rename(root_ / "OLD.TXT", root_ / "Renamed Old.txt");
  EXPECT_EQ(List("*.*", 0), (Names{"NEW.TXT", "RENAME~1.TXT", "THIRD.TXT"}));
}

TEST_F(DosSearch, LargeDirectoryListsEveryEntryInOrder) {
  // Large enough that the host's attribute queries are spread over several threads.
  Names expected;
  for (int i = 0; i < 3000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.%s", i, i % 3 == 0 ? "ANS" : "TXT");
    WriteFile(name, std::string(static_cast<size_t>(i % 7), 'x'));
    if (i % 3 == 0)
      expected.push_back(name);
  }
  MakeFifo("F00003.ANS.pipe");
  EXPECT_EQ(List("*.ANS", 0), expected);
  EXPECT_EQ(List("*.*", 0).size(), 3000u);

  std::array<uint8_t, 43> dta{};
  Regs set;
  set.ax = 0x1A00;
  set.dsPtr = dta.data();
  pc().Int(0x21, set);
  ASSERT_FALSE(Call(0x4E00, "*.TXT").carry);
  int count = 0;
  do {
    const char* name = reinterpret_cast<const char*>(dta.data() + 30);
    EXPECT_EQ(dta[26], std::atoi(name + 1) % 7) << "the size of " << name;
    ++count;
  } while (!Call(0x4F00).carry);
  EXPECT_EQ(count, 2000);
}

}  // namespace
}  // namespace zentil::machine
