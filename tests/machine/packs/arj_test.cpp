// ARJ packs as folders: made at test time by Debian's arj and by hand, listed, their members read
// byte for byte, and every kind of damage failing with its reason.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "machine/pack_fixture.h"
#include "numbered_name.h"

namespace zentil::machine {
namespace {

using zentil::testing::MakeArj;
using zentil::testing::OldMember;
using Names = std::vector<std::string>;
using testing::SameBytes;

struct ArjFolders : testing::PackFixture {
  // Art-like bytes that the packer's methods shrink: runs, repeats and some noise.
  static std::string Piece(int seed, size_t size) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    std::string out;
    while (out.size() < size) {
      out += test::NumberedName("\x1B[1;3", static_cast<int>(random() % 8), "m");
      out.append(random() % 40, static_cast<char>("\xB0\xB1\xB2\xDB "[random() % 5]));
      out += test::NumberedName("ACiD ", static_cast<int>(random() % 1000), "\r\n");
    }
    out.resize(size);
    return out;
  }
  void Source(const std::string& path, const std::string& bytes) {
    WriteFile("SRC/" + path, bytes);
  }
  // `arj` with `command` and `arguments`, run in SRC, writing T.ARJ, which is moved to the
  // drive's root as `name`.
  void Arj(const std::string& name, const std::string& command,
           const std::vector<std::string>& arguments) {
    std::vector<std::string> line = {"arj", command, "-y"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    line.insert(line.begin() + 3, "T.ARJ");
    ASSERT_EQ(RunPacker("SRC", line), 0) << name;
    std::filesystem::rename(HostPath("SRC/T.ARJ"), HostPath(name));
  }
};

TEST_F(ArjFolders, AnArjMadeByArjListsAndItsStoredMembersOpen) {
  if (!testing::HavePacker("arj"))
    GTEST_SKIP() << "Debian's arj is not installed";
  const std::string first = Piece(1, 5000);
  const std::string deep = Piece(2, 3000);
  Source("FIRST.ANS", first);
  Source("GROUP/SUB/DEEP.ANS", deep);
  Source("tiny.txt", "x");
  // -a1 adds the folders' own entries; "*" with -r takes the tree.
  Arj("STORED.ARJ", "a", {"-m0", "-r", "-a1", "*"});
  ASSERT_EQ(ChangeDirectory("STORED.ARJ"), 0);
  EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "FIRST.ANS", "GROUP", "TINY.TXT"}));
  EXPECT_EQ(SearchedSize("FIRST.ANS"), 5000);
  EXPECT_TRUE(SameBytes(Contents("FIRST.ANS"), first));
  EXPECT_TRUE(SameBytes(Contents("GROUP\\SUB\\DEEP.ANS"), deep));
  EXPECT_EQ(Contents("TINY.TXT"), "x");
}

TEST_F(ArjFolders, MembersPackedWithEachMethodOfArjGiveTheirBytesBack) {
  if (!testing::HavePacker("arj"))
    GTEST_SKIP() << "Debian's arj is not installed";
  const std::string piece = Piece(3, 40000);
  Source("PIECE.ANS", piece);
  for (int method = 1; method <= 4; ++method) {
    const std::string name = test::NumberedName("M", method, ".ARJ");
    Arj(name, "a", {test::NumberedName("-m", method), "PIECE.ANS"});
    // The packed bytes are smaller than the piece, so they are the method's, not stored ones.
    ASSERT_LT(std::filesystem::file_size(HostPath(name)), piece.size()) << name;
  }
  for (int method = 1; method <= 4; ++method) {
    SCOPED_TRACE(method);
    const std::string path = test::NumberedName("M", method, ".ARJ\\PIECE.ANS");
    EXPECT_EQ(SearchedSize(path.c_str()), 40000);
    EXPECT_TRUE(SameBytes(Contents(path), piece));
  }
}

TEST_F(ArjFolders, AVolumeOfASetListsItsMembersAndOneContinuedInTheNextFails) {
  if (!testing::HavePacker("arj"))
    GTEST_SKIP() << "Debian's arj is not installed";
  const std::string before = Piece(4, 3000);
  const std::string spanning = Piece(5, 30000);
  Source("BEFORE.ANS", before);
  Source("SPANNING.ANS", spanning);
  // Stored, in volumes of 10 KB: the second member runs on into T.A01 and beyond.
  Arj("SET.ARJ", "a", {"-m0", "-v10K", "BEFORE.ANS", "SPANNING.ANS"});
  ASSERT_TRUE(std::filesystem::exists(HostPath("SRC/T.A01")));
  ASSERT_EQ(ChangeDirectory("SET.ARJ"), 0);
  EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "BEFORE.ANS", "SPANNING.ANS"}));
  EXPECT_TRUE(SameBytes(Contents("BEFORE.ANS"), before));
  EXPECT_EQ(Contents("SPANNING.ANS"), "error 13") << "the rest is in the next volume";
}

TEST_F(ArjFolders, AnEncryptedMemberIsAccessDenied) {
  if (!testing::HavePacker("arj"))
    GTEST_SKIP() << "Debian's arj is not installed";
  Source("SECRET.ANS", Piece(6, 2000));
  Arj("LOCKED.ARJ", "a", {"-gpassword", "SECRET.ANS"});
  EXPECT_EQ(Contents("LOCKED.ARJ\\SECRET.ANS"), "error 5");
}

TEST_F(ArjFolders, DamagedPacksListWhatTheyCanAndTheirMembersSayWhy) {
  const OldMember first{"FIRST.ANS", "the first member"};
  const OldMember second{"SECOND.ANS", "the second member"};
  struct Case {
    const char* what;
    std::vector<OldMember> members;
    size_t cut = 0;  // bytes cut off the end
    Names listed;
    std::string secondOpens;  // what SECOND.ANS gives
    bool firstOpens = true;
  };
  auto with = [&](OldMember m, auto change) {
    change(m);
    return m;
  };
  const Case cases[] = {
      {"whole", {first, second}, 0, {"FIRST.ANS", "SECOND.ANS"}, "the second member"},
      {"a header whose CRC does not match ends the listing",
       {first, with(second, [](OldMember& m) { m.wrongHeaderCrc = true; })},
       0,
       {"FIRST.ANS"},
       "error 2"},
      {"the member's CRC does not match",
       {first, with(second, [](OldMember& m) { m.wrongCrc = true; })},
       0,
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"encrypted",
       {first, with(second, [](OldMember& m) { m.flags = 0x01; })},
       0,
       {"FIRST.ANS", "SECOND.ANS"},
       "error 5"},
      {"continued in the next volume",
       {first, with(second, [](OldMember& m) { m.flags = 0x04; })},
       0,
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"continued from the volume before",
       {first, with(second, [](OldMember& m) { m.flags = 0x08; })},
       0,
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"a method no packer wrote",
       {first, with(second,
                    [](OldMember& m) {
                      m.method = 9;
                      m.packed = m.contents;
                    })},
       0,
       {"FIRST.ANS", "SECOND.ANS"},
       "error 11"},
      {"stored bytes fewer than the size says",
       {first, with(second, [](OldMember& m) { m.packed = m.contents.substr(1); })},
       0,
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      // The end header (4 bytes) and the last 5 bytes of the second member's data.
      {"cut off in the last member's data",
       {first, second},
       9,
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"cut off in the last member's header",
       {first, second},
       4 + 17 + 30,
       {"FIRST.ANS"},
       "error 2"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pack = MakeArj(c.members);
    pack.resize(pack.size() - c.cut);
    const std::string name = test::NumberedName("D", n++, ".ARJ");
    WriteFile(name, pack);
    ASSERT_EQ(ChangeDirectory(name.c_str()), 0);
    EXPECT_EQ(List("*.*", 0x00), c.listed);
    EXPECT_EQ(Contents("FIRST.ANS"), "the first member");
    EXPECT_EQ(Contents("SECOND.ANS"), c.secondOpens);
    ASSERT_EQ(ChangeDirectory(".."), 0);
  }
  // A main header that does not check: no pack at all.
  std::string broken = MakeArj({first});
  broken[10] ^= 0x40;
  WriteFile("BROKEN.ARJ", broken);
  EXPECT_EQ(ChangeDirectory("BROKEN.ARJ"), 3);
}

TEST_F(ArjFolders, FoldersOfAHandMadeArjAreFoldersAndItsNamesAreCodePage437) {
  OldMember folder{"ART", ""};
  folder.folder = true;
  WriteFile("HAND.ARJ", MakeArj({folder,
                                 {"ART/\x8ERTWORK.ANS", "umlaut"},
                                 {"ART\\DOS\\PATH.ANS", "backslashes"},
                                 {"LONG NAME.ANS", "long"}}));
  ASSERT_EQ(ChangeDirectory("HAND.ARJ"), 0);
  EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "ART", "LONGNA~1.ANS"}));
  EXPECT_EQ(List("ART\\*.*", 0x10), (Names{".", "..", "DOS", "\x8ERTWORK.ANS"}));
  EXPECT_EQ(Contents("ART\\\x8ERTWORK.ANS"), "umlaut");
  EXPECT_EQ(Contents("ART\\DOS\\PATH.ANS"), "backslashes");
  EXPECT_EQ(Contents("LONGNA~1.ANS"), "long");
}

TEST_F(ArjFolders, PacksOfOneFormatInsidePacksOfAnotherOpenTheSameWay) {
  const std::string zip = zentil::testing::MakePack({{"DEEP.ANS", "three packs down"}});
  const std::string arj = MakeArj({{"INNER.ZIP", zip}, {"MIDDLE.ANS", "two down"}});
  WriteFile("OUTER.ZOO", zentil::testing::MakeZoo({{"INNER.ARJ", arj}, {"TOP.ANS", "top"}}));
  EXPECT_EQ(List("OUTER.ZOO\\*.*", 0x10), (Names{".", "..", "INNER.ARJ", "TOP.ANS"}));
  EXPECT_EQ(Contents("OUTER.ZOO\\INNER.ARJ\\MIDDLE.ANS"), "two down");
  ASSERT_EQ(ChangeDirectory("OUTER.ZOO\\INNER.ARJ\\INNER.ZIP"), 0);
  EXPECT_EQ(CurrentDirectory(), "OUTER.ZOO\\INNER.ARJ\\INNER.ZIP");
  EXPECT_EQ(Contents("DEEP.ANS"), "three packs down");
  EXPECT_EQ(Contents("..\\..\\TOP.ANS"), "top");
}

}  // namespace
}  // namespace zentil::machine
