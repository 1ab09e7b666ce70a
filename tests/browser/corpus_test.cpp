// The directory scan over the shared corpus of real art files, whose SAUCE fields are listed in
// its MANIFEST.tsv. Skipped where the corpus is not present.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "browser/file_list.h"
#include "corpus.h"

namespace zentil {
namespace {

using testing::kCorpus;

struct ManifestRow {
  bool sauce = false;
  std::string title;
  std::string author;
};

// path -> row.
std::map<std::string, ManifestRow> ReadManifest() {
  std::map<std::string, ManifestRow> rows;
  for (const std::vector<std::string>& f : testing::ManifestRows()) {
    rows[f[testing::kManifestPath]] = {f[testing::kManifestSauce] == "y",
                                       f[testing::kManifestTitle], f[testing::kManifestAuthor]};
  }
  return rows;
}

bool IsPlainAscii(const std::string& s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      return false;
  }
  return true;
}

TEST(CorpusScan, EveryFileShowsTheTitleAndAuthorOfItsSauceRecord) {
  if (!std::filesystem::is_regular_file(kCorpus / "MANIFEST.tsv"))
    GTEST_SKIP() << "no corpus at " << kCorpus;
  const std::map<std::string, ManifestRow> manifest = ReadManifest();
  ASSERT_FALSE(manifest.empty());

  // The corpus folder is drive C: here, so that the test never sees the rest of the host.
  testing::TempFolder unused;
  int compared = 0;
  for (const auto& folder : std::filesystem::directory_iterator(kCorpus)) {
    if (!folder.is_directory())
      continue;
    const std::string group = folder.path().filename().string();
    testing::BrowserSession session(unused, "", [&](machine::MachineConfig& c) {
      c.rootPath = kCorpus.string();
      c.startDirectory = folder.path().string();
    });
    for (int steps = 0; steps < 1000; ++steps) {
      ScanStep();
      if (Settings.browserState == 0)
        break;
    }
    ASSERT_EQ(Settings.browserState, 0) << group;
    for (int i = FileList.firstFile; i <= FileList.lastFile; ++i) {
      const FileEntry& e = FileList.entries[i];
      const std::string name = testing::NameOf(e);
      EXPECT_EQ(e.kind, FilePictogram(e.name)) << name;
      const auto row = manifest.find(group + "/" + name);
      if (row == manifest.end())
        continue;  // a name the manifest spells otherwise
      const ManifestRow& m = row->second;
      if (!m.sauce) {
        EXPECT_EQ(e.title.Str(), std::string(35, ' ')) << group << "/" << name;
        EXPECT_EQ(e.author.Str(), std::string(20, ' ')) << group << "/" << name;
        ++compared;
        continue;
      }
      if (IsPlainAscii(m.title)) {
        EXPECT_EQ(testing::Unpadded(e.title.View()), testing::Unpadded(m.title))
            << group << "/" << name;
      }
      if (IsPlainAscii(m.author)) {
        EXPECT_EQ(testing::Unpadded(e.author.View()), testing::Unpadded(m.author))
            << group << "/" << name;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace zentil
