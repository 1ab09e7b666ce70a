#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "machine/dos/directory.h"
#include "machine/dos/names.h"
#include "machine/dos/wildcard.h"
#include "numbered_name.h"

namespace zentil::machine {
namespace {

TEST(DosNames, FitsEightDotThree) {
  struct Case {
    const char* name;
    bool fits;
  };
  const Case cases[] = {
      {"ART.ANS", true},      {"art.ans", true},       {"README", true},
      {"ABCDEFGH.ABC", true}, {"ABCDEFGHI", false},    {"A.ABCD", false},
      {"FOO.", false},        {".PROFILE", false},     {"", false},
      {"A.B.C", false},       {"MY FILE", false},      {"A+B", false},
      {"CAF\xC3\xA9", false}, {"~$&!#%'().{}", false}, {"~$&!#%'.{}", true},
      {"@^_`-", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitsEightDotThree(c.name), c.fits) << c.name;
}

TEST(DosNames, AliasesOfOneDirectory) {
  struct Case {
    std::vector<std::string> hostNames;
    std::vector<std::string> dosNames;
  };
  const Case cases[] = {
      {{"ART.ANS"}, {"ART.ANS"}},
      {{"art.ans"}, {"ART.ANS"}},
      {{"LongFileName.ans"}, {"LONGFI~1.ANS"}},
      {{"my file.txt"}, {"MYFILE~1.TXT"}},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{"x.abcd"}, {"X~1.ABC"}},
      {{"NAME12345"}, {"NAME12~1"}},
      {{"FOO."}, {"FOO~1"}},
      {{".profile"}, {"PROFIL~1"}},
      {{".ans"}, {"ANS~1"}},
      {{"..."}, {"_~1"}},
      {{"a+b.txt"}, {"A_B~1.TXT"}},
      {{"caf\xC3\xA9.ans"}, {"CAF__~1.ANS"}},
      // Names that differ only in case: the first in byte order keeps the plain name.
      {{"readme.txt", "README.TXT", "Readme.txt"}, {"README~2.TXT", "README.TXT", "README~1.TXT"}},
      // An alias never takes a name that a host name already has.
      {{"longfilename.ans", "LONGFI~1.ANS"}, {"LONGFI~2.ANS", "LONGFI~1.ANS"}},
      // Different extensions number apart.
      {{"longname1.ans", "longname2.bin", "longname3.ans"},
       {"LONGNA~1.ANS", "LONGNA~1.BIN", "LONGNA~2.ANS"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssignAliases(c.hostNames), c.dosNames) << c.hostNames.front();
  }
}

TEST(DosNames, BasisShortensAsTheNumberGrows) {
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i)
    names.push_back("longname" + std::to_string(100 + i) + ".txt");
  const std::vector<std::string> aliases = AssignAliases(names);
  EXPECT_EQ(aliases[0], "LONGNA~1.TXT");
  EXPECT_EQ(aliases[8], "LONGNA~9.TXT");
  EXPECT_EQ(aliases[9], "LONGN~10.TXT");
  EXPECT_EQ(aliases[11], "LONGN~12.TXT");
}

TEST(DosNames, AliasesAreUniqueFitAndIgnoreOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    names.push_back(test::NumberedName("Art piece ", i, i % 2 ? ".ans" : ".ANS"));
    if (i % 7 == 0)
      names.push_back(test::NumberedName("p", i, ".ans"));
  }
  const std::vector<std::string> aliases = AssignAliases(names);
  std::set<std::string> seen;
  for (const std::string& alias : aliases) {
    EXPECT_TRUE(FitsEightDotThree(alias)) << alias;
    EXPECT_EQ(alias, UpperAscii(alias));
    EXPECT_TRUE(seen.insert(alias).second) << "twice: " << alias;
  }

  // The same set of names in another order gives every name the same alias.
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<std::string> shuffled;
  for (size_t i : order)
    shuffled.push_back(names[i]);
  const std::vector<std::string> again = AssignAliases(shuffled);
  for (size_t k = 0; k < order.size(); ++k)
    EXPECT_EQ(again[k], aliases[order[k]]);
}

TEST(DosWildcards, MatchesAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "ART.ANS", true},
      {"*.*", "README", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "README", true},
      {"*", "ART.ANS", false},  // "*" alone leaves the extension blank
      {"*.ANS", "ART.ANS", true},
      {"*.ANS", "ART.AN", false},
      {"*.ANS", "..", false},
      {"*.ans", "ART.ANS", true},
      {"A?", "A", true},  // "?" matches nothing at the end of a part
      {"A?", "AB", true},
      {"A?", "ABC", false},
      {"A?.*", "AB.X", true},
      {"*.A?S", "X.ANS", true},
      {"*.A?S", "X.AS", false},
      {"ART*.ANS", "ARTWORK.ANS", true},
      {"ART*.ANS", "ART.ANS", true},
      {"A*B.ANS", "AZZ.ANS", true},  // what follows "*" in its part is ignored
      {"LONGFILENAME.ANS", "LONGFILE.ANS", true},
      {"????????.???", "ART.ANS", true},
      {"ART.ANS", "ART.ANS", true},
      {"ART.ANS", "ART.BIN", false},
      {"ART", "ART.ANS", false},
      {".", ".", true},
      {"..", "..", true},
      {"..", ".", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesTemplate(MakeSearchTemplate(c.pattern), ToFcbName(c.name)), c.matches)
        << c.pattern << " / " << c.name;
  }
  EXPECT_TRUE(HasWildcards("*.ANS"));
  EXPECT_TRUE(HasWildcards("A?"));
  EXPECT_FALSE(HasWildcards("ART.ANS"));
}

TEST(DosDirectory, DateAndTimeWords) {
  struct Case {
    int year, month, day, hour, minute, second;
    uint16_t date, time;
  };
  const Case cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
      {1996, 7, 15, 13, 45, 31, 0x20EF, 0x6DAF},
      {2107, 12, 31, 23, 59, 58, 0xFF9F, 0xBF7D},
      {1970, 6, 1, 12, 0, 0, 0x0021, 0x0000},  // before DOS's epoch
      {2150, 3, 3, 3, 3, 3, 0xFF9F, 0xBF7D},   // past its end
  };
  for (const Case& c : cases) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    uint16_t date = 0, time = 0;
    PackDosDateTime(local, date, time);
    EXPECT_EQ(date, c.date) << c.year;
    EXPECT_EQ(time, c.time) << c.year;
  }
}

TEST(DosDirectory, InsideRoot) {
  EXPECT_TRUE(InsideRoot("/tmp/a", "/tmp/a"));
  EXPECT_TRUE(InsideRoot("/tmp/a/b", "/tmp/a"));
  EXPECT_FALSE(InsideRoot("/tmp/ab", "/tmp/a"));
  EXPECT_FALSE(InsideRoot("/tmp", "/tmp/a"));
  EXPECT_TRUE(InsideRoot("/etc", "/"));
}

}  // namespace
}  // namespace zentil::machine
