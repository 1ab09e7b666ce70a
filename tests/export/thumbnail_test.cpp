// Thumbnails and scaled pictures: area averaging in linear light, the first screen of each text
// mode, and every dot of a scaled picture repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "host/export/scaled_rows.h"
#include "host/export/thumbnail.h"

namespace zentil {
namespace {

namespace fs = std::filesystem;
using host::AreaScaler;
using testing::TempFolder;

std::vector<uint8_t> Scaled(uint32_t sourceWidth, const std::vector<std::vector<uint8_t>>& lines,
                            uint32_t width, uint32_t height) {
  AreaScaler scaler(sourceWidth, static_cast<uint32_t>(lines.size()), width, height);
  for (const std::vector<uint8_t>& line : lines)
    scaler.AddLine(line.data());
  return scaler.Result();
}

TEST(AreaScaler, AnAreaOfOneColourKeepsItExactly) {
  // 7 x 5 dots of one colour into 3 x 2: no dot of the result sees another colour.
  const std::vector<uint8_t> line = [] {
    std::vector<uint8_t> l;
    for (int i = 0; i < 7; ++i)
      l.insert(l.end(), {170, 85, 255});
    return l;
  }();
  const std::vector<uint8_t> result = Scaled(7, std::vector(5, line), 3, 2);
  ASSERT_EQ(result.size(), 3u * 2u * 3u);
  for (size_t i = 0; i < result.size(); i += 3)
    EXPECT_EQ((std::vector<uint8_t>{result[i], result[i + 1], result[i + 2]}),
              (std::vector<uint8_t>{170, 85, 255}));
}

TEST(AreaScaler, ADitherAveragesInLinearLight) {
  // Black and white dots in a checkerboard give half the light: sRGB 188, not the 128 that the
  // mean of the numbers would be.
  const std::vector<std::vector<uint8_t>> checker = {{0, 0, 0, 255, 255, 255},
                                                     {255, 255, 255, 0, 0, 0}};
  const std::vector<uint8_t> result = Scaled(2, checker, 1, 1);
  for (const uint8_t value : result)
    EXPECT_NEAR(value, 188, 1);
}

TEST(AreaScaler, EachDotTakesTheShareOfTheAreaItCovers) {
  // Three dots into two: the middle one is half in each.
  const std::vector<uint8_t> across = Scaled(3, {{255, 0, 0, 0, 0, 0, 0, 0, 255}}, 2, 1);
  // Red 1 and black 0.5 over 1.5: two thirds of red's light is sRGB 213.
  EXPECT_NEAR(across[0], 213, 1);
  EXPECT_EQ(across[2], 0);
  EXPECT_EQ(across[3], 0);
  EXPECT_NEAR(across[5], 213, 1);
  // Two dots into four, and one line into three: each dot repeated where it covers alone.
  const std::vector<uint8_t> wider = Scaled(2, {{255, 0, 0, 0, 0, 255}}, 4, 3);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      const size_t at = (y * 4 + x) * 3;
      EXPECT_EQ(wider[at], x < 2 ? 255 : 0) << x << "," << y;
      EXPECT_EQ(wider[at + 2], x < 2 ? 0 : 255) << x << "," << y;
    }
  }
}

TEST(Thumbnail, HeightKeepsTheShape) {
  EXPECT_EQ(host::ThumbnailHeight(640, 400, 160), 100u);
  EXPECT_EQ(host::ThumbnailHeight(640, 350, 160), 88u);  // 87.5, rounded
  EXPECT_EQ(host::ThumbnailHeight(2560, 16, 40), 1u);    // never less than a line
  EXPECT_EQ(host::ThumbnailHeight(640, 0, 160), 1u);
}

// A BIN piece 80 columns wide: 12 rows of red blocks, 13 of blue, then 16 of green that no
// 25-row screen shows. The loader places the last byte past the last row, so the canvas has 42.
std::vector<uint8_t> ThreeBands() {
  std::vector<uint8_t> bytes;
  const auto rows = [&](int count, uint8_t attribute) {
    for (int i = 0; i < count * 80; ++i)
      bytes.insert(bytes.end(), {0xDB, attribute});
  };
  rows(12, 0x04);
  rows(13, 0x01);
  rows(16, 0x02);
  return bytes;
}

struct Thumbnailed {
  host::ExportOutcome outcome;
  machine::Frame thumbnail;
};

Thumbnailed ExportWithThumbnail(const std::vector<uint8_t>& bytes, host::ExportSettings settings) {
  TempFolder folder;
  folder.Write("BANDS.BIN", bytes);
  const fs::path picture = folder.path() / "out/BANDS.BIN.png";
  const fs::path thumbnail = folder.path() / "out/thumbnails/BANDS.BIN.png";
  Thumbnailed t;
  t.outcome = host::ExportFile(folder.path() / "BANDS.BIN", "BANDS.BIN",
                               {picture, nullptr, thumbnail}, settings);
  std::string error;
  if (t.outcome.kind == host::ExportOutcome::Kind::kWritten) {
    EXPECT_TRUE(host::ReadPng(thumbnail.string(), &t.thumbnail, &error)) << error;
  }
  return t;
}

TEST(Thumbnail, ShowsTheFirstScreenOfTheTextMode) {
  const struct {
    uint8_t mode;
    uint32_t width;
    uint32_t height;
    bool showsGreen;  // the rows past 25 are on its first screen
  } cases[] = {
      {1, 160, 100, false},  // VGA25: 25 rows of 16 lines, 640 x 400
      {0, 160, 88, false},   // EGA25: 25 of 14, 640 x 350
      {3, 160, 84, true},    // VGA50: 50 rows of 8 show all 42
      {2, 320, 168, true},   // EGA43: 43 rows of 8 show all 42
      {1, 40, 25, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.width) + " wide");
    host::ExportSettings settings;
    settings.textMode = c.mode;
    settings.thumbnailWidth = c.width;
    const Thumbnailed t = ExportWithThumbnail(ThreeBands(), settings);
    ASSERT_EQ(t.outcome.kind, host::ExportOutcome::Kind::kWritten) << t.outcome.reason;
    EXPECT_EQ(t.outcome.facts.thumbnailWidth, c.width);
    EXPECT_EQ(t.outcome.facts.thumbnailHeight, c.height);
    ASSERT_EQ(t.thumbnail.width, static_cast<int>(c.width));
    ASSERT_EQ(t.thumbnail.height, static_cast<int>(c.height));
    const int w = t.thumbnail.width;
    EXPECT_EQ(t.thumbnail.At(w / 2, 1), testing::Colour(4));
    EXPECT_EQ(t.thumbnail.At(0, 0), testing::Colour(4));
    bool green = false;
    for (const uint32_t dot : t.thumbnail.rgba)
      green = green || ((dot >> 8) & 0xFF) != 0;
    EXPECT_EQ(green, c.showsGreen);
    // Below the middle of the screen the blue band.
    const int blueLine = c.showsGreen ? t.thumbnail.height / 2 + 2 : t.thumbnail.height - 1;
    EXPECT_EQ(t.thumbnail.At(w - 1, blueLine), testing::Colour(1));
  }
}

TEST(Thumbnail, APieceShorterThanAScreenIsShownOnItsScreen) {
  // Ten rows of yellow: the canvas has the screen's 25, as the viewer shows it.
  host::ExportSettings settings;
  settings.thumbnailWidth = 80;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 80 * 10; ++i)
    bytes.insert(bytes.end(), {0xDB, 0x0E});
  const Thumbnailed t = ExportWithThumbnail(bytes, settings);
  ASSERT_EQ(t.outcome.kind, host::ExportOutcome::Kind::kWritten) << t.outcome.reason;
  EXPECT_EQ(t.outcome.facts.rows, 25u);
  ASSERT_EQ(t.thumbnail.width, 80);
  ASSERT_EQ(t.thumbnail.height, 50);
  for (int y = 0; y < t.thumbnail.height; ++y) {
    for (int x = 0; x < t.thumbnail.width; ++x)
      ASSERT_EQ(t.thumbnail.At(x, y), y < 20 ? testing::Colour(14) : testing::Colour(0))
          << x << "," << y;
  }
}

TEST(Thumbnail, IsTheAreaAverageOfThePicturesFirstScreen) {
  // Shades of every colour on every background, so that each thumbnail dot blends several: the
  // thumbnail, by whichever way it is summed, is the picture's first screen averaged.
  std::vector<uint8_t> cells;
  for (int i = 0; i < 80 * 30; ++i) {
    const auto shade = static_cast<uint8_t>(0xB0 + i % 3);
    cells.insert(cells.end(), {shade, static_cast<uint8_t>((i * 7 + i / 80) % 256)});
  }
  const struct {
    uint8_t mode;
    uint32_t width;
  } cases[] = {{1, 160}, {1, 150}, {1, 640}, {1, 40}, {0, 320}, {3, 97}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.width) + " wide");
    TempFolder folder;
    folder.Write("SHADES.BIN", cells);
    host::ExportSettings settings;
    settings.textMode = c.mode;
    settings.iceColour = 1;
    settings.thumbnailWidth = c.width;
    const fs::path picture = folder.path() / "SHADES.BIN.png";
    const fs::path thumbnail = folder.path() / "thumbnail.png";
    const host::ExportOutcome o = host::ExportFile(folder.path() / "SHADES.BIN", "SHADES.BIN",
                                                   {picture, nullptr, thumbnail}, settings);
    ASSERT_EQ(o.kind, host::ExportOutcome::Kind::kWritten) << o.reason;
    machine::Frame whole;
    machine::Frame small;
    ASSERT_TRUE(host::ReadPng(picture.string(), &whole));
    ASSERT_TRUE(host::ReadPng(thumbnail.string(), &small));
    // The first screen, or the whole picture where it is shorter (31 rows in VGA50).
    const int screen = std::min(whole.height, c.mode == 3   ? 50 * 8
                                              : c.mode == 0 ? 25 * 14
                                                            : 25 * 16);
    AreaScaler reference(static_cast<uint32_t>(whole.width), static_cast<uint32_t>(screen), c.width,
                         static_cast<uint32_t>(small.height));
    std::vector<uint8_t> rgb(static_cast<size_t>(whole.width) * 3);
    for (int y = 0; y < screen; ++y) {
      for (int x = 0; x < whole.width; ++x) {
        const uint32_t dot = whole.At(x, y);
        rgb[3 * x] = static_cast<uint8_t>(dot);
        rgb[3 * x + 1] = static_cast<uint8_t>(dot >> 8);
        rgb[3 * x + 2] = static_cast<uint8_t>(dot >> 16);
      }
      reference.AddLine(rgb.data());
    }
    EXPECT_EQ(small.height, static_cast<int>(host::ThumbnailHeight(
                                static_cast<uint32_t>(whole.width), screen, c.width)));
    const std::vector<uint8_t> expected = reference.Result();
    int worst = 0;
    for (int y = 0; y < small.height; ++y) {
      for (int x = 0; x < small.width; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
          const int got = static_cast<int>((small.At(x, y) >> (8 * channel)) & 0xFF);
          const int want = expected[(static_cast<size_t>(y) * c.width + x) * 3 + channel];
          worst = std::max(worst, std::abs(got - want));
        }
      }
    }
    EXPECT_LE(worst, 1) << "the thumbnail is not its picture's average";
  }
}

TEST(ScaledPicture, EveryDotIsRepeatedAcrossAndDown) {
  // Colours of every bit depth: 2 (one bit), 4, and 16 (four bits) of them.
  const std::string pieces[] = {"\x1b[31mA\x1b[0m b", "\x1b[31mA\x1b[32mB\x1b[34mC",
                                "\x1b[31mA\x1b[32mB\x1b[33mC\x1b[34mD\x1b[35mE\x1b[36mF\x1b[1m"
                                "\x1b[31mA\x1b[32mB\x1b[33mC\x1b[34mD\x1b[35mE\x1b[36mF\x1b[37mW"};
  for (const std::string& piece : pieces) {
    const testing::Exported plain = testing::ExportBytes("A.ANS", testing::Art(piece));
    ASSERT_EQ(plain.outcome.kind, host::ExportOutcome::Kind::kWritten);
    for (const int scale : {2, 3}) {
      SCOPED_TRACE("depth " + std::to_string(plain.bitDepth) + ", scale " + std::to_string(scale));
      host::ExportSettings settings;
      settings.scale = static_cast<uint8_t>(scale);
      const testing::Exported scaled = testing::ExportBytes("A.ANS", testing::Art(piece), settings);
      ASSERT_EQ(scaled.outcome.kind, host::ExportOutcome::Kind::kWritten);
      EXPECT_EQ(scaled.bitDepth, plain.bitDepth);
      ASSERT_EQ(scaled.picture.width, plain.picture.width * scale);
      ASSERT_EQ(scaled.picture.height, plain.picture.height * scale);
      EXPECT_EQ(scaled.outcome.facts.width, static_cast<uint32_t>(scaled.picture.width));
      EXPECT_EQ(scaled.outcome.facts.height, static_cast<uint32_t>(scaled.picture.height));
      for (int y = 0; y < scaled.picture.height; ++y) {
        for (int x = 0; x < scaled.picture.width; ++x)
          ASSERT_EQ(scaled.picture.At(x, y), plain.picture.At(x / scale, y / scale))
              << x << "," << y;
      }
    }
  }
}

TEST(ScaledPicture, RepeatDotsPacksEachDepth) {
  // Dots 1, 0, 1 at one bit; 3, 1 at two; 0xA, 0x5 at four; 7, 200 at eight.
  const struct {
    int bits;
    std::vector<uint8_t> packed;
    uint32_t width;
    std::vector<uint8_t> twice;
  } cases[] = {
      {1, {0b10100000}, 3, {0b11001100}},
      {2, {0b11010000}, 2, {0b11110101}},
      {4, {0xA5}, 2, {0xAA, 0x55}},
      {8, {7, 200}, 2, {7, 7, 200, 200}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(host::PackedBytes(c.width * 2, c.bits), 0xFF);
    host::RepeatDots(c.packed.data(), c.width, c.bits, 2, out.data());
    EXPECT_EQ(out, c.twice) << c.bits << " bits";
  }
}

}  // namespace
}  // namespace zentil
