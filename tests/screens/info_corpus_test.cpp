// The information screen's values for every piece of the shared corpus, against its manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "platform/drives.h"
#include "screens/info_screens.h"

namespace zentil {
namespace {

// The name the manifest gives a record's type, as the screen names it.
std::string ScreenTypeName(const std::string& dataType, const std::string& fileType) {
  if (dataType == "0")
    return "None";
  if (dataType == "5")
    return "Binary";
  if (dataType == "6")
    return "XBin";
  if (dataType == "1") {
    // Indexed by the file type, so "1" gives "ANSi". A type above 2 yields an empty name, and
    // std::stoi throws if the manifest's field holds no number.
    const char* names[] = {"ASCii", "ANSi", "ANSiMation"};
    const int type = std::stoi(fileType);
    return type <= 2 ? names[type] : "";
  }
  return "";
}

TEST(InformationCorpus, EveryPieceShowsItsManifestRecord) {
  const std::vector<std::vector<std::string>> rows = testing::ManifestRows();
  if (rows.empty())
    GTEST_SKIP() << "no corpus at " << testing::kCorpus;
  testing::CorpusMachine corpus;

  int checked = 0;
  for (const std::vector<std::string>& cols : rows) {
    const std::string& path = cols[testing::kManifestPath];
    // "a/b/X.ANS" splits into folder "a/b" and name "X.ANS"; a path without a slash keeps an empty
    // folder and is the name as a whole.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Eight characters, a dot and three more make 12, the longest DOS name.
    if (name.size() > 12) {
      ADD_FAILURE() << path << ": the manifest names the files by their DOS names";
      continue;
    }
    std::string dosFolder = "C:\\" + folder;
    std::replace(dosFolder.begin(), dosFolder.end(), '/', '\\');
    // The entry carries only the bare name, so the current directory must be the piece's folder
    // before its values are gathered.
    ChangeDirectory(ShortString(dosFolder));
    FileEntry entry;
    entry.name = PString<kNameWidth>(name);
    entry.name.PadTo(kNameWidth, '\0');
    entry.kind = kKindArt;

    const InformationValues v = GatherInformationValues(entry);
    EXPECT_EQ(v.fileName, name);
    EXPECT_EQ(v.fileSize, cols[testing::kManifestSize]) << path;
    if (cols[testing::kManifestSauce] == "y") {
      EXPECT_EQ(v.detection, "Found") << path;
      // Padding is stripped for the comparison with the manifest, so the full field widths, 35 and
      // 8, are checked separately below.
      EXPECT_EQ(testing::Unpadded(v.title), cols[testing::kManifestTitle]) << path;
      EXPECT_EQ(testing::Unpadded(v.author), cols[testing::kManifestAuthor]) << path;
      EXPECT_EQ(v.title.size(), 35u) << path;
      EXPECT_EQ(v.date.size(), 8u) << path;
      EXPECT_EQ(v.fileType,
                ScreenTypeName(cols[testing::kManifestDataType], cols[testing::kManifestFileType]))
          << path;
      // The screen keeps at most eight comment lines: a manifest count of 10 expects 8, and an
      // empty column counts as 0. The ul suffix gives std::min two arguments of one type.
      EXPECT_EQ(v.comments.size(), std::min(std::stoul(cols[testing::kManifestComments].empty()
                                                           ? "0"
                                                           : cols[testing::kManifestComments]),
                                            8ul))
          << path;
    } else {
      EXPECT_EQ(v.detection, "Not found") << path;
      EXPECT_EQ(v.version, "N/A") << path;
      EXPECT_EQ(v.fileType, "") << path;
      EXPECT_TRUE(v.comments.empty()) << path;
    }
    // Rows dropped for a long name don't get here.
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace zentil
