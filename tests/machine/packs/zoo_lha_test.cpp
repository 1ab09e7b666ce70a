// ZOO packs written by hand, as ZOO laid them out (a chain of directory entries, stored, lzd and
// lh5 members, deleted entries kept in the chain), and LHA members in the oldest methods, which
// liblhasa unpacks where libarchive cannot, PMarc's packs among them.
#include <string>
#include <vector>

#include "machine/literal_packers.h"
#include "machine/pack_fixture.h"
#include "numbered_name.h"

namespace zentil::machine {
namespace {

using zentil::testing::MakeZoo;
using zentil::testing::OldMember;
using Names = std::vector<std::string>;
using testing::SameBytes;
using ZooFolders = testing::PackFixture;
using OldLhaFolders = testing::PackFixture;

// Bytes with runs, repeats and every byte value, as art has them.
std::string Art(size_t size) {
  std::string out;
  for (size_t i = 0; out.size() < size; ++i) {
    out += test::NumberedName("\x1B[0;1;3", static_cast<int>(i % 8), "m");
    out.append(i % 37, static_cast<char>(0xB0 + i % 4));
    out.push_back(static_cast<char>(i % 256));
  }
  out.resize(size);
  return out;
}

std::vector<OldMember> ZooMembers() {
  const std::string lh5 = Art(3000);
  const std::string lzd = Art(2500);
  OldMember deleted{"GONE.ANS", "deleted long ago"};
  deleted.deleted = true;
  return {{"STORED.ANS", "stored bytes"},
          {"LH5.ANS", lh5, 2, zentil::testing::Lh5Literals(lh5)},
          deleted,
          {"LZD.ANS", lzd, 1, zentil::testing::LzdLiterals(lzd)},
          {"GROUP/A Long Name.ans", "in a folder, with a long name"}};
}

TEST_F(ZooFolders, TheChainListsItsMembersWithoutTheDeletedOnesAndEachMethodOpens) {
  WriteFile("ART.ZOO", MakeZoo(ZooMembers()));
  ASSERT_EQ(ChangeDirectory("ART.ZOO"), 0);
  EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "GROUP", "LH5.ANS", "LZD.ANS", "STORED.ANS"}));
  EXPECT_EQ(List("GROUP\\*.*", 0x10), (Names{".", "..", "ALONGN~1.ANS"}));
  EXPECT_EQ(Contents("STORED.ANS"), "stored bytes");
  EXPECT_TRUE(SameBytes(Contents("LH5.ANS"), Art(3000)));
  EXPECT_EQ(Contents("GROUP\\ALONGN~1.ANS"), "in a folder, with a long name");
  EXPECT_EQ(Contents("GONE.ANS"), "error 2");
  EXPECT_EQ(SearchedSize("LZD.ANS"), 2500);
  EXPECT_TRUE(SameBytes(Contents("LZD.ANS"), Art(2500)));
}

TEST_F(ZooFolders, AChainThatLeadsBackEndsThereAndDamageFailsWithItsReason) {
  std::vector<OldMember> members = {{"FIRST.ANS", "the first member"},
                                    {"SECOND.ANS", "the second member"},
                                    {"THIRD.ANS", "the third member"}};
  // The third entry leads back to the second: the walk ends instead of going round.
  WriteFile("LOOP.ZOO", MakeZoo(members, 1));
  ASSERT_EQ(ChangeDirectory("LOOP.ZOO"), 0);
  EXPECT_EQ(List("*.*", 0x00), (Names{"FIRST.ANS", "SECOND.ANS", "THIRD.ANS"}));
  EXPECT_EQ(Contents("THIRD.ANS"), "the third member");
  ASSERT_EQ(ChangeDirectory(".."), 0);
  // Leading back to itself.
  WriteFile("SELF.ZOO", MakeZoo(members, 2));
  EXPECT_EQ(List("SELF.ZOO\\*.*", 0x00), (Names{"FIRST.ANS", "SECOND.ANS", "THIRD.ANS"}));

  members[1].wrongCrc = true;
  members[2].method = 7;
  members[2].packed = members[2].contents;
  WriteFile("DAMAGED.ZOO", MakeZoo(members));
  EXPECT_EQ(Contents("DAMAGED.ZOO\\FIRST.ANS"), "the first member");
  EXPECT_EQ(Contents("DAMAGED.ZOO\\SECOND.ANS"), "error 13");
  EXPECT_EQ(Contents("DAMAGED.ZOO\\THIRD.ANS"), "error 11");

  // lh5 data cut short, and an lh5 member whose data is another's.
  const std::string lh5 = Art(2000);
  std::string cut = zentil::testing::Lh5Literals(lh5);
  cut.resize(cut.size() / 2);
  OldMember wrong{"WRONG.ANS", Art(2000), 2, zentil::testing::Lh5Literals(Art(1999) + "!")};
  WriteFile("LH5.ZOO", MakeZoo({{"CUT.ANS", lh5, 2, cut}, wrong}));
  EXPECT_EQ(Contents("LH5.ZOO\\CUT.ANS"), "error 13");
  EXPECT_EQ(Contents("LH5.ZOO\\WRONG.ANS"), "error 13");

  // A chain that leads into bytes that are no entry: what came before is listed.
  std::string broken = MakeZoo(members);
  broken.resize(broken.size() - 60);
  WriteFile("BROKEN.ZOO", broken);
  EXPECT_EQ(List("BROKEN.ZOO\\*.*", 0x00), (Names{"FIRST.ANS", "SECOND.ANS", "THIRD.ANS"}));
  WriteFile("NOTZOO.ZOO", std::string(100, 'z'));
  EXPECT_EQ(ChangeDirectory("NOTZOO.ZOO"), 3);
}

TEST_F(OldLhaFolders, MembersInMethodsLibarchiveLacksAreUnpackedByLiblhasa) {
  const std::vector<zentil::testing::PackEntry> members = {{"LZ5.ANS", Art(5000)},
                                                           {"FILE_ID.DIZ", "the pack"}};
  WriteFile("LZ5.LZH", zentil::testing::MakeLha(members, "-lz5-", [](const std::string& bytes) {
              return zentil::testing::Lz5Literals(bytes);
            }));
  WriteFile("LH5.LZH", zentil::testing::MakeLha(members, "-lh5-", [](const std::string& bytes) {
              return zentil::testing::Lh5Literals(bytes);
            }));
  // PMarc's stored method, in a pack that libarchive refuses for its headers.
  WriteFile("PM0.PMA", zentil::testing::MakeLha(members, "-pm0-",
                                                [](const std::string& bytes) { return bytes; }));
  for (const char* pack : {"LZ5.LZH", "LH5.LZH", "PM0.PMA"}) {
    SCOPED_TRACE(pack);
    ASSERT_EQ(ChangeDirectory(pack), 0);
    EXPECT_EQ(List("*.*", 0x00), (Names{"FILE_ID.DIZ", "LZ5.ANS"}));
    EXPECT_TRUE(SameBytes(Contents("LZ5.ANS"), Art(5000)));
    EXPECT_EQ(Contents("FILE_ID.DIZ"), "the pack");
    ASSERT_EQ(ChangeDirectory(".."), 0);
  }
  // Damaged: a CRC that does not match, and a method no decoder has.
  std::vector<zentil::testing::PackEntry> damaged = members;
  WriteFile("BAD.LZH", zentil::testing::MakeLha(damaged, "-lz5-", [](const std::string& bytes) {
              std::string packed = zentil::testing::Lz5Literals(bytes);
              packed[1] ^= 1;
              return packed;
            }));
  EXPECT_EQ(Contents("BAD.LZH\\LZ5.ANS"), "error 13");
  WriteFile("ODD.LZH", zentil::testing::MakeLha(damaged, "-lh2-",
                                                [](const std::string& bytes) { return bytes; }));
  EXPECT_EQ(Contents("ODD.LZH\\LZ5.ANS"), "error 11");
}

}  // namespace
}  // namespace zentil::machine
