// Pictures of every height a canvas can have: past the million lines a PNG library allows by
// default, read back row by row; and a size no PNG can hold refused in words.
#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "host/export/png_stream.h"

namespace zentil {
namespace {

using host::ExportOutcome;
using testing::TempFolder;

// What a palette picture holds, read through libpng a row at a time with its size limits set to
// the format's, so that a tall picture never needs to be in memory whole.
struct PaletteRows {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rowsRead = 0;
  std::vector<uint32_t> firstRow;  // RGBA of each pixel
  std::vector<uint32_t> lastRow;
  bool complete = false;  // every row and the end of the stream read without an error
};

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Only plain C objects live across the jump point.
bool ReadRows(std::FILE* file, PngReader& reader, PaletteRows& rows, std::vector<uint8_t>& line) {
  if (setjmp(png_jmpbuf(reader.png)))
    return false;
  png_init_io(reader.png, file);
  png_set_user_limits(reader.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(reader.png, reader.info);
  rows.width = png_get_image_width(reader.png, reader.info);
  rows.height = png_get_image_height(reader.png, reader.info);
  png_set_expand(reader.png);  // the palette's colours, 8 bits a component
  png_set_add_alpha(reader.png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(reader.png, reader.info);
  line.resize(png_get_rowbytes(reader.png, reader.info));
  auto pixels = [&] {
    std::vector<uint32_t> rgba(rows.width);
    for (uint32_t x = 0; x < rows.width; ++x) {
      const uint8_t* p = line.data() + 4 * x;
      rgba[x] = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    }
    return rgba;
  };
  for (uint32_t y = 0; y < rows.height; ++y) {
    png_read_row(reader.png, line.data(), nullptr);
    ++rows.rowsRead;
    if (y == 0)
      rows.firstRow = pixels();
    if (y + 1 == rows.height)
      rows.lastRow = pixels();
  }
  png_read_end(reader.png, nullptr);
  return true;
}

PaletteRows ReadPaletteRows(const std::filesystem::path& path) {
  PaletteRows rows;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (file == nullptr)
    return rows;
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  reader.info = png_create_info_struct(reader.png);
  std::vector<uint8_t> line;
  rows.complete = ReadRows(file.get(), reader, rows, line);
  return rows;
}

// An XBin of one column and the most rows its header can give, 65,535: in the 16-line cells of
// the VGA25 mode a picture of 1,048,560 lines. Every cell is a yellow full block on blue.
TEST(PngStream, APictureOfMoreThanAMillionLinesIsWrittenWhole) {
  constexpr uint16_t kRows = 65535;
  std::vector<uint8_t> xbin = {'X', 'B', 'I', 'N', 0x1A, 1, 0, kRows & 0xFF, kRows >> 8, 16, 0};
  for (uint32_t i = 0; i < kRows; ++i) {
    xbin.push_back(0xDB);
    xbin.push_back(0x1E);
  }
  TempFolder folder;
  folder.Write("TALL.XB", xbin);
  const std::filesystem::path out = folder.path() / "TALL.XB.png";
  const ExportOutcome outcome =
      host::ExportFile(folder.path() / "TALL.XB", "TALL.XB", {out, nullptr}, {});
  ASSERT_EQ(outcome.kind, ExportOutcome::Kind::kWritten) << outcome.reason;

  const PaletteRows rows = ReadPaletteRows(out);
  EXPECT_TRUE(rows.complete);
  EXPECT_EQ(rows.height, uint32_t{kRows} * 16);
  EXPECT_EQ(rows.rowsRead, rows.height);
  ASSERT_GE(rows.width, 8u);
  for (uint32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(rows.firstRow[x], testing::Colour(14)) << x;
    EXPECT_EQ(rows.lastRow[x], testing::Colour(14)) << x;
  }
}

TEST(PngStream, ASizeNoPngCanHoldIsRefusedInWords) {
  const struct {
    uint32_t width;
    uint32_t height;
  } sizes[] = {{8, 0x80000000u}, {0x80000000u, 16}, {0, 16}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_NE(file, nullptr);
    std::string error;
    {
      host::PaletteWriter writer(file.get(), size.width, size.height, 1, {{0, 0, 0}, {1, 1, 1}});
      const std::vector<uint8_t> row(1, 0);
      writer.WriteRow(row.data());
      EXPECT_FALSE(writer.Finish(&error));
    }
    EXPECT_EQ(error, "a picture of " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) +
                         " pixels cannot be a PNG picture, which holds 1 to 2147483647 pixels "
                         "each way");
    // Nothing was written that could pass for a picture.
    EXPECT_EQ(std::ftell(file.get()), 0);
  }
}

}  // namespace
}  // namespace zentil
