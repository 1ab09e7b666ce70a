// ARC and PAK packs as folders: made at test time by Debian's arc and by hand, listed, their
// members read byte for byte, and damage failing with its reason.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "machine/pack_fixture.h"
#include "numbered_name.h"

namespace zentil::machine {
namespace {

using zentil::testing::MakeArc;
using zentil::testing::OldMember;
using Names = std::vector<std::string>;
using testing::SameBytes;

struct ArcFolders : testing::PackFixture {
  // `arc` with `command` writing T.ARC in SRC from `files`, moved to the drive's root as `name`.
  void Arc(const std::string& name, const std::string& command,
           const std::vector<std::string>& files) {
    std::vector<std::string> line = {"arc", command, "T.ARC"};
    line.insert(line.end(), files.begin(), files.end());
    ASSERT_EQ(RunPacker("SRC", line), 0) << name;
    std::filesystem::rename(HostPath("SRC/T.ARC"), HostPath(name));
  }
};

// Bytes that arc packs in each of its methods: it keeps, for each member, whichever is smallest.
struct Sample {
  const char* name;
  const char* stowage;  // what arc's own listing calls the method it takes
  std::string bytes;
};
std::vector<Sample> Samples() {
  std::mt19937 random(1);
  std::string text;
  while (text.size() < 4000)
    text += "the quick brown fox ";
  std::string twoLetters;
  for (int i = 0; i < 3000; ++i)
    twoLetters.push_back("abcdefgh"[random() % 8]), twoLetters.push_back("0123"[random() % 4]);
  std::string noise;
  for (int i = 0; i < 3000; ++i)
    noise.push_back(static_cast<char>(random()));
  return {{"TEXT.ANS", "crunched", text},
          {"PAIRS.ANS", "squeezed", twoLetters},
          {"NOISE.BIN", "stored", noise}};
}

TEST_F(ArcFolders, AnArcMadeByArcListsAndItsMembersOpen) {
  if (!testing::HavePacker("arc"))
    GTEST_SKIP() << "Debian's arc is not installed";
  for (const Sample& s : Samples())
    WriteFile(std::string("SRC/") + s.name, s.bytes);
  Arc("AUTO.ARC", "a", {"TEXT.ANS", "PAIRS.ANS", "NOISE.BIN"});
  Arc("STORED.PAK", "as", {"TEXT.ANS", "PAIRS.ANS", "NOISE.BIN"});
  Arc("SQUASHED.ARC", "aq", {"TEXT.ANS"});
  for (const char* pack : {"AUTO.ARC", "STORED.PAK", "SQUASHED.ARC"}) {
    SCOPED_TRACE(pack);
    ASSERT_EQ(ChangeDirectory(pack), 0);
    for (const Sample& s : Samples()) {
      if (std::string(pack) == "SQUASHED.ARC" && std::string(s.name) != "TEXT.ANS")
        continue;
      SCOPED_TRACE(s.name);
      EXPECT_EQ(SearchedSize(s.name), static_cast<int64_t>(s.bytes.size()));
      EXPECT_TRUE(SameBytes(Contents(s.name), s.bytes));
    }
    ASSERT_EQ(ChangeDirectory(".."), 0);
  }
}

TEST_F(ArcFolders, DamagedPacksListWhatTheyCanAndTheirMembersSayWhy) {
  const OldMember first{"FIRST.ANS", "the first member", 2};
  const OldMember second{"SECOND.ANS", "the second member", 2};
  auto with = [](OldMember m, auto change) {
    change(m);
    return m;
  };
  struct Case {
    const char* what;
    std::string pack;
    Names listed;
    std::string secondOpens;
  };
  const std::string whole = MakeArc({first, second});
  const Case cases[] = {
      {"whole", whole, {"FIRST.ANS", "SECOND.ANS"}, "the second member"},
      {"the oldest stored form, without a size of its own",
       MakeArc({first, with(second, [](OldMember& m) { m.method = 1; })}),
       {"FIRST.ANS", "SECOND.ANS"},
       "the second member"},
      {"the member's CRC does not match",
       MakeArc({first, with(second, [](OldMember& m) { m.wrongCrc = true; })}),
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"a method no packer wrote",
       MakeArc({first, with(second,
                            [](OldMember& m) {
                              m.method = 12;
                              m.packed = m.contents;
                            })}),
       {"FIRST.ANS", "SECOND.ANS"},
       "error 11"},
      {"an entry of information between them is no member",
       MakeArc({first, {"INFO", "about the archive", 20, "about the archive"}, second}),
       {"FIRST.ANS", "SECOND.ANS"},
       "the second member"},
      {"stored bytes fewer than the size says",
       MakeArc({first, with(second, [](OldMember& m) { m.packed = m.contents.substr(2); })}),
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"no end marker",
       MakeArc({first, second}, false),
       {"FIRST.ANS", "SECOND.ANS"},
       "the second member"},
      {"cut off in the last member's data",
       whole.substr(0, whole.size() - 5),
       {"FIRST.ANS", "SECOND.ANS"},
       "error 13"},
      {"cut off in the last member's header",
       whole.substr(0, whole.size() - 2 - 17 - 10),
       {"FIRST.ANS"},
       "error 2"},
      {"something else where the second header should begin",
       whole.substr(0, whole.size() - 2 - 17 - 29) + std::string(60, 'x'),
       {"FIRST.ANS"},
       "error 2"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = test::NumberedName("D", n++, ".ARC");
    WriteFile(name, c.pack);
    ASSERT_EQ(ChangeDirectory(name.c_str()), 0);
    EXPECT_EQ(List("*.*", 0x00), c.listed);
    EXPECT_EQ(Contents("FIRST.ANS"), "the first member");
    EXPECT_EQ(Contents("SECOND.ANS"), c.secondOpens);
    ASSERT_EQ(ChangeDirectory(".."), 0);
  }
  // An empty archive is an empty folder; a name without its end is no header at all.
  WriteFile("EMPTY.ARC", std::string("\x1A\0", 2));
  ASSERT_EQ(ChangeDirectory("EMPTY.ARC"), 0);
  EXPECT_EQ(List("*.*", 0x10), (Names{".", ".."}));
  ASSERT_EQ(ChangeDirectory(".."), 0);
  std::string unended = whole;
  for (size_t i = 2; i < 15; ++i)
    unended[i] = 'N';
  WriteFile("UNENDED.ARC", unended);
  EXPECT_EQ(ChangeDirectory("UNENDED.ARC"), 3);
}

}  // namespace
}  // namespace zentil::machine
