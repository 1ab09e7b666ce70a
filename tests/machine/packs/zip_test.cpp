// ZIP packs read by their central directory: members in PKZIP 1.x's shrink, reduce and implode
// handed to the decoders of their own, the others to libarchive, every member's CRC checked, and
// the central directory's damage failing with its reason.
#include <string>
#include <vector>

#include "machine/literal_packers.h"
#include "machine/pack_fixture.h"
#include "numbered_name.h"

namespace zentil::machine {
namespace {

using zentil::testing::MakeZip;
using zentil::testing::OldMember;
using Names = std::vector<std::string>;
using testing::SameBytes;
using ZipFolders = testing::PackFixture;

std::string Art(size_t size, int seed) {
  std::string out;
  for (size_t i = 0; out.size() < size; ++i) {
    out += test::NumberedName("\x1B[0;", static_cast<int>(30 + (i + seed) % 8), "m");
    out.append((i * 7 + seed) % 23, static_cast<char>(0xB0 + i % 4));
    out.push_back(static_cast<char>(i % 256));
  }
  out.resize(size);
  return out;
}

TEST_F(ZipFolders, ShrunkReducedAndImplodedMembersGoToTheirDecoders) {
  struct Member {
    const char* name;
    uint16_t method;
    uint16_t flags;
  };
  const Member members[] =
      {
          {"SHRUNK.ANS", 1, 0},   {"REDUCE1.ANS", 2, 0}, {"REDUCE2.ANS", 3, 0},
          {"REDUCE3.ANS", 4, 0},  {"REDUCE4.ANS", 5, 0}, {"IMPLODE4.ANS", 6, 0},
          {"IMPLODE8.ANS", 6, 2},  // bit 1: the 8 KB dictionary
      };
  std::vector<OldMember> zip;
  for (size_t i = 0; i < std::size(members); ++i) {
    const Member& m = members[i];
    OldMember o{m.name, Art(3000 + i * 100, static_cast<int>(i)), static_cast<uint8_t>(m.method)};
    o.flags = m.flags;
    if (m.method == 1)
      o.packed = zentil::testing::ShrinkLiterals(o.contents);
    else if (m.method <= 5)
      o.packed = zentil::testing::ReduceLiterals(o.contents);
    else
      o.packed = zentil::testing::ImplodeLiterals(o.contents);
    zip.push_back(o);
  }
  zip.push_back({"STORED.ANS", "stored bytes"});
  WriteFile("OLD.ZIP", MakeZip(zip));
  ASSERT_EQ(ChangeDirectory("OLD.ZIP"), 0);
  EXPECT_EQ(List("*.*", 0x00).size(), std::size(members) + 1);
  EXPECT_EQ(Contents("STORED.ANS"), "stored bytes");
  for (size_t i = 0; i < std::size(members); ++i) {
    SCOPED_TRACE(members[i].name);
    EXPECT_EQ(SearchedSize(members[i].name), static_cast<int64_t>(zip[i].contents.size()));
    EXPECT_TRUE(SameBytes(Contents(members[i].name), zip[i].contents));
  }
  // A member of an old method whose data is damaged: its CRC (or its decoder) says so.
  std::vector<OldMember> damaged = {zip[0], zip[5]};
  for (OldMember& m : damaged)
    m.packed[m.packed.size() / 2] ^= 0x24;
  WriteFile("DAMAGED.ZIP", MakeZip(damaged));
  EXPECT_EQ(Contents("..\\DAMAGED.ZIP\\SHRUNK.ANS"), "error 13");
  EXPECT_EQ(Contents("..\\DAMAGED.ZIP\\IMPLODE4.ANS"), "error 13");
}

TEST_F(ZipFolders, DamageInTheCentralDirectoryFailsWithItsReason) {
  const OldMember first{"FIRST.ANS", "the first member"};
  auto with = [](OldMember m, auto change) {
    change(m);
    return m;
  };
  const std::string second = "the second member";
  struct Case {
    const char* what;
    std::string pack;
    Names listed;
    std::string secondOpens;
  };
  const std::string whole = MakeZip({first, {"SECOND.ANS", second}});
  std::string lostLocal = whole;
  lostLocal[lostLocal.find("PK\x03\x04", 4)] = 'X';  // the second local header's signature
  std::string fewer = whole;
  fewer[fewer.size() - 14] = 3;  // the end record counts three members
  std::string cutDirectory = whole;
  cutDirectory.erase(cutDirectory.rfind("PK\x01\x02") + 10, 20);  // in the second record
  const Case cases[] = {
      {"whole", whole, {"FIRST.ANS", "SECOND.ANS"}, second},
      {"a CRC in the central directory that the bytes do not match",
       MakeZip(
           {first, with(OldMember{"SECOND.ANS", second}, [](OldMember& m) { m.wrongCrc = true; })}),
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"an imploded member whose packed size runs past the pack",
       [&] {
         std::string z = MakeZip({first, with(OldMember{"SECOND.ANS", second, 6}, [](OldMember& m) {
                                    m.packed = std::string(40, 'p');
                                  })});
         z[z.rfind("PK\x01\x02") + 23] = 0x7F;  // the packed size, grown past the pack's end
         return z;
       }(),
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"an encrypted imploded member",
       MakeZip({first, with(OldMember{"SECOND.ANS", second, 6},
                            [](OldMember& m) {
                              m.flags = 1;
                              m.packed = "x";
                            })}),
       {"FIRST.ANS", "SECOND.ANS"},
       "error 5"},
      {"a method no packer wrote",
       MakeZip({first, with(OldMember{"SECOND.ANS", second, 77}, [](OldMember&) {})}),
       {"FIRST.ANS", "SECOND.ANS"},
       "error 11"},
      {"the local header is not there", lostLocal, {"FIRST.ANS", "SECOND.ANS"}, "error 13"},
      {"the end record counts more members than there are",
       fewer,
       {"FIRST.ANS", "SECOND.ANS"},
       second},
      {"a record cut in the middle", cutDirectory, {"FIRST.ANS"}, "error 2"},
      {"a self-extracting pack, its program in front",
       MakeZip({first, {"SECOND.ANS", second}}, "MZ" + std::string(1000, '\x90')),
       {"FIRST.ANS", "SECOND.ANS"},
       second},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = test::NumberedName("D", n++, ".ZIP");
    WriteFile(name, c.pack);
    ASSERT_EQ(ChangeDirectory(name.c_str()), 0);
    EXPECT_EQ(List("*.*", 0x00), c.listed);
    EXPECT_EQ(Contents("FIRST.ANS"), "the first member");
    EXPECT_EQ(Contents("SECOND.ANS"), c.secondOpens);
    ASSERT_EQ(ChangeDirectory(".."), 0);
  }
}

TEST_F(ZipFolders, FoldersOfTheCentralDirectoryAreFolders) {
  OldMember folder{"ART", ""};
  folder.folder = true;
  WriteFile("FOLDERS.ZIP", MakeZip({folder, {"ART/A.ANS", "in the folder"}, {"B.ANS", "top"}}));
  ASSERT_EQ(ChangeDirectory("FOLDERS.ZIP"), 0);
  EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "ART", "B.ANS"}));
  EXPECT_EQ(List("*.*", 0x00), (Names{"B.ANS"}));
  EXPECT_EQ(Contents("ART\\A.ANS"), "in the folder");
}

TEST_F(ZipFolders, MembersWrittenWithoutTheirSizesAheadAreReadByTheirCentralRecords) {
  // A packer reading a pipe writes the sizes after the data (bit 3), stored or deflated.
  const std::string art = Art(5000, 3);
  for (const char* options : {"zip:compression=store", "zip:compression=deflate"}) {
    SCOPED_TRACE(options);
    WritePack("PIPED.ZIP",
              {{.path = "PIPED.ANS", .contents = art, .sizeUnknown = true},
               {.path = "NEXT.ANS", .contents = "after it", .sizeUnknown = true}},
              {"zip", "", options, ""});
    EXPECT_EQ(SearchedSize("PIPED.ZIP\\PIPED.ANS"), 5000);
    EXPECT_TRUE(SameBytes(Contents("PIPED.ZIP\\PIPED.ANS"), art));
    EXPECT_EQ(Contents("PIPED.ZIP\\NEXT.ANS"), "after it");
  }
}

TEST_F(ZipFolders, ANameEndsAtItsFirstNulAsInEveryOtherPack) {
  WriteFile("NULS.ZIP", MakeZip({{std::string("ART.ANS\0.EXE", 12), "cut at the NUL"},
                                 {std::string("\0NOTHING", 8), "names nothing"},
                                 {"B.ANS", "plain"}}));
  EXPECT_EQ(List("NULS.ZIP\\*.*", 0x10), (Names{".", "..", "ART.ANS", "B.ANS"}));
  EXPECT_EQ(Contents("NULS.ZIP\\ART.ANS"), "cut at the NUL");
}

}  // namespace
}  // namespace zentil::machine
