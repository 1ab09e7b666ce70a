// The loader over every file of the shared corpus of real art, in each of the three layouts.
// Skipped where the corpus is not present.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "viewer/load_session.h"

namespace zentil {
namespace {

using testing::kCorpus;
using testing::kMcgaKind;
using testing::kTextKind;
using testing::kVgaKind;
using testing::LoadSession;

struct Piece {
  std::string path;
  uint16_t width = 80;
  uint8_t isBinary = 0;
};

// Every file of the manifest with the width the viewer would take from its SAUCE record.
std::vector<Piece> Pieces() {
  std::vector<Piece> pieces;
  for (const std::vector<std::string>& f : testing::ManifestRows()) {
    Piece p;
    p.path = f[testing::kManifestPath];
    p.isBinary = p.path.ends_with(".BIN") ? 1 : 0;
    const long width = std::atol(f[testing::kManifestWidth].c_str());
    if (width >= 5 && width <= 319)
      p.width = static_cast<uint16_t>(width);
    pieces.push_back(p);
  }
  return pieces;
}

// Whether a text document places any cell before its end-of-file mark: a rough count that
// leaves out the control sequences, line ends and tabs.
bool ShowsAnything(const std::vector<uint8_t>& bytes, bool isBinary) {
  if (isBinary)
    return bytes.size() >= 2 && bytes[0] != 26 && bytes[1] != 26;
  for (size_t i = 0; i < bytes.size() && bytes[i] != 26; ++i) {
    if (bytes[i] == 27 && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'))
        ++i;
      continue;
    }
    if (bytes[i] != 9 && bytes[i] != 10 && bytes[i] != 13)
      return true;
  }
  return false;
}

bool AnyNonZero(const std::vector<uint8_t>& bytes) {
  for (const uint8_t b : bytes) {
    if (b != 0)
      return true;
  }
  return false;
}

TEST(CorpusLoad, EveryPieceLoadsInEachLayoutWithItsRowsCountedAlike) {
  if (!std::filesystem::is_regular_file(kCorpus / "MANIFEST.tsv"))
    GTEST_SKIP() << "no corpus at " << kCorpus;
  const std::vector<Piece> pieces = Pieces();
  ASSERT_GT(pieces.size(), 100u);
  for (const Piece& piece : pieces) {
    std::ifstream file(kCorpus / piece.path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_FALSE(bytes.empty()) << piece.path;
    uint16_t textRows = 0;
    for (const uint16_t kind : {kTextKind, kVgaKind, kMcgaKind}) {
      LoadSession s(32768);
      s.Open(piece.width, {kind, 0, 1, piece.isBinary});
      s.Load(bytes);
      const Canvas& c = s.canvas();
      EXPECT_EQ(View.reader.open, 0) << piece.path;
      EXPECT_GE(c.rowCount, MinimumRowCount(c.layout)) << piece.path;
      EXPECT_LE(c.rowCount, std::max<int32_t>(static_cast<int32_t>(View.blockBytes / c.rowStride),
                                              MinimumRowCount(c.layout)))
          << piece.path;
      EXPECT_GE(s.cursor().row, 0) << piece.path;
      EXPECT_GE(s.cursor().column, 0) << piece.path;
      // Every cell placed gives a character byte in the text layout; art starts with something
      // to see within its first screen.
      if (kind == kTextKind) {
        std::vector<uint8_t> start;
        for (int32_t row = 0; row < std::min<int32_t>(c.rowCount, 50); ++row) {
          const std::vector<uint8_t> r = s.CanvasRow(row);
          start.insert(start.end(), r.begin(), r.end());
        }
        EXPECT_EQ(AnyNonZero(start), ShowsAnything(bytes, piece.isBinary == 1)) << piece.path;
      }
      // The cursor moves alike in the text and block layouts: one canvas row a line in both.
      if (kind == kTextKind)
        textRows = c.usedRows;
      if (kind == kVgaKind) {
        EXPECT_EQ(c.usedRows, textRows) << piece.path;
      }
    }
  }
}

}  // namespace
}  // namespace zentil
