// The decisions about names that make a pack a folder and keep its members inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/dos/names.h"
#include "machine/dos/packs/packs.h"

namespace zentil::machine {
namespace {

TEST(DosPackNames, WhichNamesArePacks) {
  struct Case {
    const char* name;
    bool pack;
  };
  const Case cases[] = {
      {"ACID-50A.ZIP", true},    {"acid-50a.zip", true}, {"IMP.LZH", true},  {"IMP.LHA", true},
      {"X.RAR", true},           {"X.7Z", true},         {"X.TAR", true},    {"X.TGZ", true},
      {"X.TBZ", true},           {"X.TXZ", true},        {"X.CAB", true},    {"art.tar.gz", true},
      {"art.tar.bz2", true},     {"art.tar.xz", true},   {"ART.ANS", false}, {"ZIP", false},
      {".zip", false},           {"X.ZIPX", false},      {"X.GZ", false},    {".tar.gz", false},
      {"X.ARJ", true},           {"x.arj", true},        {"X.ARC", true},    {"X.PAK", true},
      {"X.ZOO", true},           {"X.A01", false},  // a later volume of an ARJ set
      {"README.ZIP.TXT", false}, {"X.EXE", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPackName(c.name), c.pack) << c.name;
}

TEST(DosPackNames, MemberPathsStayInsideThePack) {
  using Parts = std::vector<std::string>;
  struct Case {
    const char* path;
    Parts parts;
  };
  const Case cases[] = {
      {"ART.ANS", {"ART.ANS"}},
      {"GROUP/NFO/ART.ANS", {"GROUP", "NFO", "ART.ANS"}},
      {"GROUP\\ART.ANS", {"GROUP", "ART.ANS"}},  // made on DOS
      {"GROUP/", {"GROUP"}},
      {"/etc/passwd", {"etc", "passwd"}},
      {"../../ART.ANS", {"ART.ANS"}},
      {"a/../b", {"a", "b"}},
      {"./a/./b", {"a", "b"}},
      {"C:\\DOS\\X.ANS", {"DOS", "X.ANS"}},
      {"c:X.ANS", {"X.ANS"}},
      {"1:X.ANS", {"1:X.ANS"}},  // no drive letter: the colon is only a character
      {"//a//b//", {"a", "b"}},
      {"..", {}},
      {"/", {}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MemberPathParts(c.path), c.parts) << c.path;
}

TEST(DosPackNames, MemberNamesComeInCodePage437) {
  struct Case {
    const char* bytes;
    const wchar_t* wide;
    std::string cp437;
  };
  const Case cases[] = {
      {"ART.ANS", nullptr, "ART.ANS"},
      {"\x8ERTWORK\x99.ANS", nullptr, "\x8ERTWORK\x99.ANS"},  // code page 437 already
      {"\xC3\x84RT.ANS", nullptr, "\x8ERT.ANS"},              // UTF-8 for Ä
      {"\xE2\x96\x91.ANS", nullptr, "\xB0.ANS"},              // UTF-8 for the light shade
      {"\xE6\x97\xA5.ANS", nullptr, "_.ANS"},                 // no such character in 437
      {"\xC3(", nullptr, "\xC3("},                            // not UTF-8: bytes as they are
      {nullptr, L"\u00C4rt.ans", "\x8Ert.ans"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MemberPathToCp437(c.bytes, c.wide), c.cp437) << (c.bytes ? c.bytes : "(wide)");
}

TEST(DosPackNames, PackNamesKeepTheirCodePage437Letters) {
  const std::vector<std::string> names = {"\x8ERTWORK.ANS", "caf\x82.ans", "long \x8E name.ans",
                                          "DUP.ANS", "DUP.ANS"};
  EXPECT_EQ(AssignAliases(names, NameCharset::kCodePage437),
            (std::vector<std::string>{"\x8ERTWORK.ANS", "CAF\x82.ANS", "LONG\x8EN~1.ANS", "DUP.ANS",
                                      "DUP~1.ANS"}));
  // Host names are UTF-8: their high bytes never stand in a DOS name.
  EXPECT_EQ(AssignAliases({"caf\xC3\xA9.ans"}), (std::vector<std::string>{"CAF__~1.ANS"}));
}

}  // namespace
}  // namespace zentil::machine
