#include "platform/dir_search.h"

#include <cstring>

#include "dos_platform_fixture.h"
#include "platform/dos_files.h"

namespace zentil {
namespace {

struct DirSearchUnit : testing::PlatformDosFixture {
  void SetUp() override {
    WriteFile("ROOT.ANS", "root");
    WriteFile("SUB/PIECE.ANS", std::string(300, 'p'));
    WriteFile("SUB/Long Piece Name.bin", "b");
    MakeDirectory("SUB/INNER");
    Attach();
  }

  std::vector<std::string> Names(const char* path, uint8_t attributes) {
    std::vector<std::string> names;
    SearchRec rec;
    FindFirst(path, attributes, rec);
    while (dosError == 0) {
      names.push_back(rec.name.Str());
      FindNext(rec);
    }
    EXPECT_EQ(dosError, 18);
    return names;
  }
};

TEST_F(DirSearchUnit, DotEntriesComeFirstInSubdirectoriesOnly) {
  EXPECT_EQ(Names("C:\\SUB\\*.*", kAttrDirectory),
            (std::vector<std::string>{".", "..", "INNER", "LONGPI~1.BIN", "PIECE.ANS"}));
  EXPECT_EQ(Names("C:\\*.*", kAttrDirectory), (std::vector<std::string>{"ROOT.ANS", "SUB"}));
  EXPECT_EQ(Names("C:\\SUB\\*.ANS", kAttrArchive), (std::vector<std::string>{"PIECE.ANS"}));
}

TEST_F(DirSearchUnit, RecordHoldsTheResult) {
  SearchRec rec;
  FindFirst("SUB\\PIECE.ANS", kAttrArchive, rec);
  ASSERT_EQ(dosError, 0);
  EXPECT_EQ(rec.name.Str(), "PIECE.ANS");
  EXPECT_EQ(rec.size, 300u);
  EXPECT_EQ(rec.attr, kAttrArchive);
  EXPECT_NE(rec.date, 0);

  FindFirst("SUB\\INNER", kAttrDirectory, rec);
  ASSERT_EQ(dosError, 0);
  EXPECT_EQ(rec.name.Str(), "INNER");
  EXPECT_EQ(rec.attr, kAttrDirectory);
  EXPECT_EQ(rec.size, 0u);
}

TEST_F(DirSearchUnit, FailureLeavesTheRecordAsItWas) {
  SearchRec rec;
  FindFirst("ROOT.ANS", kAttrArchive, rec);
  ASSERT_EQ(dosError, 0);
  const SearchRec before = rec;
  auto same = [&] {
    return std::memcmp(rec.reserved.data(), before.reserved.data(), rec.reserved.size()) == 0 &&
           rec.attr == before.attr && rec.time == before.time && rec.date == before.date &&
           rec.size == before.size && rec.name.View() == before.name.View();
  };

  FindNext(rec);
  EXPECT_EQ(dosError, 18);
  EXPECT_TRUE(same());
  FindFirst("*.XYZ", kAttrArchive, rec);
  EXPECT_EQ(dosError, 18);
  EXPECT_TRUE(same());
  FindFirst("NODIR\\*.*", kAttrArchive, rec);
  EXPECT_EQ(dosError, 3);
  EXPECT_TRUE(same());
}

}  // namespace
}  // namespace zentil
