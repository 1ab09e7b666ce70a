#include "screens/sauce_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace zentil {
namespace {

TEST(SauceTypeNames, NamesByDataAndFileType) {
  struct Case {
    uint8_t dataType;
    uint8_t fileType;
    std::string_view name;
  };
  const Case cases[] = {
      {0, 0, "None"},
      {0, 77, "None"},
      {1, 0, "ASCii"},
      {1, 1, "ANSi"},
      {1, 2, "ANSiMation"},
      {1, 5, "Avatar"},
      {1, 6, ""},
      {1, 8, "TundraDraw"},
      {2, 0, "Graphical Interchange format (GiF)"},
      {2, 13, "Audio Visual Interlace (AVi)"},
      {2, 14, ""},
      {3, 3, "SUN VectorImage (SVi)"},
      {3, 4, ""},
      {4, 0, "4/6/8 channel amiga module (MOD)"},
      {4, 21, "16 bit patch-file"},
      {4, 22, ""},
      {5, 0, "Binary"},
      {5, 40, "Binary"},
      {5, 255, "Binary"},
      {6, 0, "XBin"},
      {6, 9, "XBin"},
      {7, 0, ""},
      {255, 255, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SauceTypeNameOf(c.dataType, c.fileType), c.name)
        << int{c.dataType} << "/" << int{c.fileType};
  }
}

TEST(SauceTypeNames, EveryPairIsNamedOnceAndFitsTheFrame) {
  std::set<std::pair<int, int>> seen;
  for (const SauceTypeName& t : SauceTypeNames()) {
    EXPECT_TRUE(seen.insert({t.dataType, t.fileType}).second)
        << int{t.dataType} << "/" << t.fileType << " twice";
    EXPECT_FALSE(t.name.empty());
    // Values start at column 30 and the frame's right side is at column 79.
    EXPECT_LE(t.name.size(), 48u) << t.name;
  }
}

}  // namespace
}  // namespace zentil
