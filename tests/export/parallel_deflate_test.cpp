// The stream several threads compress is one zlib stream that inflates to exactly the bytes
// given, whatever their length against the segments, and pictures written that way show the same
// pixels as libpng's own.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "host/export/parallel_deflate.h"

namespace zentil {
namespace {

using host::ParallelDeflate;

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  uLongf length = static_cast<uLongf>(out.size());
  const int result =
      uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
  EXPECT_EQ(result, Z_OK);
  out.resize(length);
  return out;
}

// Bytes like picture rows: runs that repeat at a row's distance, with some that do not.
std::vector<uint8_t> RowLikeBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  uint32_t seed = 7;
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] =
        i >= 321 && (seed >> 16) % 4 != 0 ? bytes[i - 321] : static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

TEST(ParallelDeflate, InflatesToTheBytesGivenAtEveryLengthAgainstTheSegments) {
  const size_t segment = ParallelDeflate::kSegmentBytes;
  const size_t lengths[] = {0, 1, 1000, segment - 1, segment, segment + 1, 3 * segment + 12345};
  for (const unsigned threads : {1u, 2u, 5u}) {
    for (const size_t length : lengths) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(length) + " bytes");
      const std::vector<uint8_t> input = RowLikeBytes(length);
      host::PngCompression settings;
      settings.threads = threads;
      ParallelDeflate deflate(settings);
      std::vector<uint8_t> stream;
      std::vector<uint8_t> piece;
      // Fed in uneven pieces, as rows of 321 bytes arrive.
      for (size_t at = 0; at < input.size(); at += 321) {
        deflate.Add(input.data() + at, std::min<size_t>(321, input.size() - at));
        while (deflate.TakeReady(piece))
          stream.insert(stream.end(), piece.begin(), piece.end());
      }
      deflate.Finish();
      while (deflate.TakeReady(piece))
        stream.insert(stream.end(), piece.begin(), piece.end());
      EXPECT_FALSE(deflate.Failed());
      EXPECT_EQ(Inflate(stream, input.size()), input);
    }
  }
}

TEST(ParallelDeflate, TheDictionaryKeepsTheMatchesAcrossACut) {
  // Segments that repeat their predecessor compress to almost nothing only when each sees the
  // one before it.
  std::vector<uint8_t> input = RowLikeBytes(20000);
  while (input.size() < 4 * ParallelDeflate::kSegmentBytes)
    input.insert(input.end(), input.begin(), input.begin() + 20000);
  host::PngCompression settings;
  settings.threads = 4;
  ParallelDeflate deflate(settings);
  deflate.Add(input.data(), input.size());
  deflate.Finish();
  std::vector<uint8_t> stream;
  std::vector<uint8_t> piece;
  while (deflate.TakeReady(piece))
    stream.insert(stream.end(), piece.begin(), piece.end());
  EXPECT_EQ(Inflate(stream, input.size()), input);
  EXPECT_LT(stream.size(), 40000u);
}

TEST(ParallelDeflate, APictureWrittenOnSeveralThreadsShowsLibpngsPixels) {
  std::string art;
  for (int r = 0; r < 300; ++r)
    art += "\x1b[" + std::to_string(31 + r % 7) + "m" +
           std::string(70, static_cast<char>(0xB0 + r % 3)) + std::to_string(r) + "\r\n";
  host::ExportSettings serial;
  host::ExportSettings parallel;
  parallel.compression.threads = 3;
  const testing::Exported a = testing::ExportBytes("ROWS.ANS", testing::Art(art), serial);
  const testing::Exported b = testing::ExportBytes("ROWS.ANS", testing::Art(art), parallel);
  ASSERT_EQ(a.outcome.kind, host::ExportOutcome::Kind::kWritten) << a.outcome.reason;
  ASSERT_EQ(b.outcome.kind, host::ExportOutcome::Kind::kWritten) << b.outcome.reason;
  EXPECT_EQ(a.picture.width, b.picture.width);
  EXPECT_EQ(a.picture.height, b.picture.height);
  EXPECT_EQ(a.picture.rgba, b.picture.rgba);
  EXPECT_EQ(a.bitDepth, b.bitDepth);
}

}  // namespace
}  // namespace zentil
