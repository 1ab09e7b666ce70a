// Real art replayed: the shared corpus's ANSI animation and a few drawings, each at 2,400 and at
// 38,400 bit/s. The pace must not change what the caller ends up seeing, and each replay shows
// the bytes before the end-of-file character (or all but the last byte). Skipped where the
// corpus is not present.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus.h"
#include "modem/modem.h"
#include "modem/replay_machine.h"
#include "platform/vga.h"

namespace zentil::testing {
namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using CorpusReplay = ReplayMachine;

TEST_F(CorpusReplay, ThePaceDoesNotChangeTheFinalScreen) {
  const std::vector<std::vector<std::string>> rows = ManifestRows();
  if (rows.empty())
    GTEST_SKIP() << "no corpus at " << kCorpus;
  // The animation, and the first few ANSI drawings of the manifest.
  std::vector<std::filesystem::path> pieces{kCorpus / "BLOCKTRO/RAD-PIRA.ANS"};
  for (const std::vector<std::string>& row : rows) {
    const std::string& path = row[kManifestPath];
    if (pieces.size() < 8 && path.ends_with(".ANS"))
      pieces.push_back(kCorpus / path);
  }
  for (const std::filesystem::path& piece : pieces) {
    if (!std::filesystem::exists(piece))
      continue;
    const std::vector<uint8_t> bytes = ReadAll(piece);
    const auto end = std::find(bytes.begin(), bytes.end(), kEndOfFileChar);
    const auto expected = static_cast<uint32_t>(
        std::min<size_t>(static_cast<size_t>(end - bytes.begin()), bytes.size() - 1));
    std::vector<uint8_t> screens[2];
    int i = 0;
    for (const uint32_t speed : {2400u, 38400u}) {
      SetVideoMode(0x03);
      modemTerminal = ModemTerminal{};
      EXPECT_EQ(Play(bytes, speed), 0) << piece;
      EXPECT_EQ(modemTerminal.charsShown, expected) << piece << " at " << speed;
      screens[i++] = TerminalScreen();
    }
    EXPECT_EQ(screens[0], screens[1]) << piece;
  }
}

}  // namespace
}  // namespace zentil::testing
