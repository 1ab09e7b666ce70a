// The host names extension on the multiplex interrupt: the long name behind an 8.3 name, the
// kind of an entry (a pack told from a folder) and an identity shared by every path to the same
// host folder or pack.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "machine/dos_fixture.h"
#include "machine/pack_writer.h"

namespace zentil::machine {
namespace {

struct Described {
  bool ok = false;
  uint16_t error = 0;
  uint8_t kind = 0xFF;
  uint64_t identity = 0;
  std::string name;
};

class DosHostNames : public testing::DosFixture {
 protected:
  Described Describe(const char* path) {
    std::array<uint8_t, Dos::kEntryRecordSize> record;
    record.fill(0xAA);
    Regs r;
    r.ax = 0xCE01;
    r.dsPtr = const_cast<char*>(path);
    r.esPtr = record.data();
    pc().Int(0x2F, r);
    Described d;
    d.ok = !r.carry;
    if (r.carry) {
      d.error = r.ax;
      EXPECT_EQ(record[0], 0xAA) << path << ": a failed call writes nothing";
      return d;
    }
    d.kind = record[0];
    EXPECT_EQ(record[1], 0) << path;
    for (int i = 7; i >= 0; --i)
      d.identity = (d.identity << 8) | record[2 + static_cast<size_t>(i)];
    d.name = reinterpret_cast<const char*>(record.data() + 10);
    return d;
  }
};

TEST_F(DosHostNames, InstallationCheckAnswersWithTheSignature) {
  Regs r;
  r.ax = 0xCE00;
  pc().Int(0x2F, r);
  EXPECT_EQ(r.al(), 0xFF);
  EXPECT_EQ(r.bx, 0x5A4E);
  // Functions it does not know change nothing, as for any resident program.
  Regs other;
  other.ax = 0xCE7F;
  other.bx = 0x1234;
  pc().Int(0x2F, other);
  EXPECT_EQ(other.ax, 0xCE7F);
  EXPECT_EQ(other.bx, 0x1234);
  EXPECT_FALSE(other.carry);
}

TEST_F(DosHostNames, LongNamesKindsAndIdentities) {
  WriteFile("ART/the acid trip.ans", "long");
  WriteFile("ART/caf\xC3\xA9 \xC3\x89T\xC3\x89.ans", "utf-8 on the host");
  WriteFile("ART/PLAIN.ANS", "plain");
  MakeDirectory("ART/Old Stuff");
  WriteFile("ART/ACID-50A.ZIP",
            zentil::testing::MakePack({
                {"Inner Folder/the long member.ans", "in a folder of the pack"},
                {"INNER.ZIP", zentil::testing::MakePack({{"deep piece.ans", "deep"}})},
            }));
  MakeLink("ART", "LINK");

  struct Case {
    const char* path;
    uint8_t kind;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\ART\\THEACI~1.ANS", 0, "the acid trip.ans"},
      // UTF-8 on the host, code page 437 for the program: é 82h, É 90h.
      {"ART\\CAF___~1.ANS", 0, "caf\x82 \x90T\x90.ans"},
      {"C:\\ART\\PLAIN.ANS", 0, "PLAIN.ANS"},
      {"C:\\ART\\OLDSTU~1", 1, "Old Stuff"},
      {"C:\\ART\\ACID-50A.ZIP", 2, "ACID-50A.ZIP"},
      {"C:\\ART\\ACID-50A.ZIP\\INNERF~1", 1, "Inner Folder"},
      {"C:\\ART\\ACID-50A.ZIP\\INNERF~1\\THELON~1.ANS", 0, "the long member.ans"},
      {"C:\\ART\\ACID-50A.ZIP\\INNER.ZIP", 2, "INNER.ZIP"},
      {"C:\\ART\\ACID-50A.ZIP\\INNER.ZIP\\DEEPPI~1.ANS", 0, "deep piece.ans"},
      {"C:\\", 1, ""},
  };
  for (const Case& c : cases) {
    const Described d = Describe(c.path);
    ASSERT_TRUE(d.ok) << c.path << ": error " << d.error;
    EXPECT_EQ(d.kind, c.kind) << c.path;
    EXPECT_EQ(d.name, c.name) << c.path;
  }

  // Every path to the same host folder has one identity; other folders and files have others.
  const uint64_t art = Describe("C:\\ART").identity;
  EXPECT_NE(art, 0u);
  EXPECT_EQ(Describe("C:\\LINK").identity, art) << "through a symbolic link";
  EXPECT_EQ(Describe("C:\\ART\\OLDSTU~1\\..").identity, art) << "through its subfolder";
  EXPECT_NE(Describe("C:\\ART\\OLDSTU~1").identity, art);
  EXPECT_NE(Describe("C:\\ART\\ACID-50A.ZIP").identity, 0u) << "a pack on the host";
  EXPECT_EQ(Describe("C:\\LINK\\ACID-50A.ZIP").identity,
            Describe("C:\\ART\\ACID-50A.ZIP").identity);
  EXPECT_EQ(Describe("C:\\ART\\PLAIN.ANS").identity, 0u) << "a file is never walked";
  EXPECT_EQ(Describe("C:\\ART\\ACID-50A.ZIP\\INNER.ZIP").identity, 0u) << "inside a pack";
}

TEST_F(DosHostNames, WhatCannotBeDescribed) {
  WriteFile("ART/PLAIN.ANS", "plain");
  WriteFile("ART/BROKEN.ZIP", "not a pack");
  struct Case {
    const char* path;
    uint16_t error;
  };
  const Case cases[] = {
      {"C:\\ART\\NONE.ANS", 2},
      {"C:\\NONE\\PLAIN.ANS", 3},
      {"C:\\ART\\BROKEN.ZIP\\X.ANS", 3},
      {"C:\\ART\\*.ANS", 2},
      {"", 3},
  };
  for (const Case& c : cases) {
    const Described d = Describe(c.path);
    EXPECT_FALSE(d.ok) << c.path;
    EXPECT_EQ(d.error, c.error) << c.path;
  }
}

}  // namespace
}  // namespace zentil::machine
