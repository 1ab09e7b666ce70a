// Real art from the shared corpus, opened from the browser and scrolled to its far corner: End
// brings the canvas's last rows onto the screen, held Right its last columns, and Esc returns to
// the browser. Skipped where the corpus is not present.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "corpus.h"
#include "machine/bios/bda.h"
#include "machine/keyboard/keyboard.h"
#include "platform/keyboard.h"
#include "platform/xms.h"
#include "viewer/scrollers.h"
#include "viewer/text_frame.h"
#include "viewer/view_record.h"
#include "viewer/view_state.h"

namespace zentil {
namespace {

using testing::BrowserSession;
using testing::kCorpus;
using testing::TempFolder;

// The corpus's ANS and BIN files: every one wider than 80 columns or longer than 100 KB, and
// every eighth of the others.
std::vector<std::string> ChosenFiles() {
  std::vector<std::string> chosen;
  int others = 0;
  for (const std::vector<std::string>& f : testing::ManifestRows()) {
    const std::string& path = f[testing::kManifestPath];
    const std::string extension = path.substr(path.find_last_of('.') + 1);
    if (extension != "ANS" && extension != "BIN")
      continue;
    const long size = std::atol(f[testing::kManifestSize].c_str());
    const long width = std::atol(f[testing::kManifestWidth].c_str());
    if (width > 80 || size > 100'000 || extension == "BIN" || others++ % 8 == 0)
      chosen.push_back(path);
  }
  return chosen;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether screen row `row` shows canvas row `canvasRow` from `column` on, as far as the canvas
// reaches within the 80 visible cells.
bool RowShows(int row, int32_t canvasRow, int32_t column) {
  const Canvas& canvas = View.canvas;
  const int cells = std::min(80, canvas.width - column);
  std::vector<uint8_t> expected(static_cast<size_t>(cells) * 2);
  XmsRead((static_cast<uint32_t>(canvasRow) * canvas.width + static_cast<uint32_t>(column)) * 2,
          canvas.handle, static_cast<uint16_t>(expected.size()), expected.data());
  std::vector<uint8_t> shown(expected.size());
  CopyFromText(static_cast<uint32_t>(row) * kWideRowBytes, shown.data(), shown.size());
  return shown == expected;
}

TEST(CorpusView, EveryPieceScrollsToItsLastRowsAndColumns) {
  if (!std::filesystem::exists(kCorpus / "MANIFEST.tsv"))
    GTEST_SKIP() << "no corpus at " << kCorpus;
  const std::vector<std::string> files = ChosenFiles();
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    TempFolder folder;
    const std::string name = "ART" + path.substr(path.find_last_of('.'));
    folder.Write(name, ReadAll(kCorpus / path));
    BrowserSession s(folder);
    InstallKeyboardHook();
    InstallArrowHook();
    XmsInit();
    s.UntilScanned()
        .Check([&] {
          viewState = ViewState{};
          for (int i = 0; i < FileList.count; ++i) {
            if (testing::NameOf(FileList.entries[i]) == name)
              FileList.cursor = i;
          }
        })
        .Keys("Enter")
        .Until([] { return viewState.frameCount > 2; }, 20000)
        .Keys("End")
        .Wait(3)
        .Check([&] {
          const int32_t lastTopRow = LastTopRow(View.canvas.rowCount, 25);
          EXPECT_EQ(viewState.scrollY, BottomEdge(lastTopRow, 14));
          for (int row = 0; row < 25; ++row)
            ASSERT_TRUE(RowShows(row, lastTopRow + row, 0)) << "screen row " << row;
          s.pc().keyboard().Press(machine::PcKey::kRight);
        })
        .Until([] { return viewState.scrollX == RightEdge(View.canvas.width); }, 400)
        .Wait(2)
        .Check([&] {
          s.pc().keyboard().Release(machine::PcKey::kRight);
          const int32_t lastTopRow = LastTopRow(View.canvas.rowCount, 25);
          const int32_t column = RightEdge(View.canvas.width) / 8;
          for (int row = 0; row < 25; ++row)
            ASSERT_TRUE(RowShows(row, lastTopRow + row, column)) << "screen row " << row;
        })
        .Keys("Esc")
        .Wait(8)
        .Check([&] {
          EXPECT_EQ(s.pc().Read8(machine::bda::kRowsMinusOne) + 1, 25);
          EXPECT_EQ(XmsLargestFreeKb(), 65535);
        });
    s.Run(60000);
  }
}

}  // namespace
}  // namespace zentil
