#include "host/export/thumbnail.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zentil::host {

namespace {

double ToLinear(double srgb) {
  return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

// The linear light of each 8-bit sRGB value.
const std::array<float, 256>& LinearOf() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int v = 0; v < 256; ++v)
      t[v] = static_cast<float>(ToLinear(v / 255.0));
    return t;
  }();
  return table;
}

// The linear light at which the rounded 8-bit sRGB value steps from k to k + 1, for k = 0..254:
// the value of a linear mean is the number of steps below it, exactly as rounding its sRGB would
// give, with no power taken per dot.
const std::array<float, 255>& Steps() {
  static const std::array<float, 255> table = [] {
    std::array<float, 255> t{};
    for (int k = 0; k < 255; ++k)
      t[k] = static_cast<float>(ToLinear((k + 0.5) / 255.0));
    return t;
  }();
  return table;
}

uint8_t FromLinear(float linear) {
  const std::array<float, 255>& steps = Steps();
  return static_cast<uint8_t>(std::upper_bound(steps.begin(), steps.end(), linear) - steps.begin());
}

}  // namespace

uint32_t ThumbnailHeight(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width) {
  if (sourceWidth == 0)
    return 1;
  const uint64_t height = (uint64_t{sourceHeight} * width + sourceWidth / 2) / sourceWidth;
  return static_cast<uint32_t>(std::clamp<uint64_t>(height, 1, UINT32_MAX));
}

std::vector<std::vector<AreaScaler::Share>> AreaScaler::Shares(uint32_t from, uint32_t to) {
  // Source unit i covers [i * to / from, (i + 1) * to / from) of the thumbnail's units; its
  // share of unit j is the part of [j, j + 1) it covers.
  std::vector<std::vector<Share>> shares(from);
  const double step = static_cast<double>(to) / from;
  for (uint32_t i = 0; i < from; ++i) {
    const double start = i * step;
    const double end = (i + 1) * step;
    for (auto j = static_cast<uint32_t>(start); j < to && j < end; ++j) {
      const double overlap = std::min<double>(end, j + 1) - std::max<double>(start, j);
      if (overlap > 0)
        shares[i].push_back({j, static_cast<float>(overlap)});
    }
  }
  return shares;
}

AreaScaler::AreaScaler(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width, uint32_t height)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      columns_(Shares(sourceWidth, width)),
      rows_(Shares(sourceHeight, height)),
      line_(size_t{width} * 3),
      sums_(size_t{width} * height * 3) {}

void AreaScaler::AddLine(const uint8_t* rgb) {
  if (linesAdded_ >= sourceHeight_)
    return;
  const std::array<float, 256>& linear = LinearOf();
  std::fill(line_.begin(), line_.end(), 0.0f);
  for (uint32_t x = 0; x < sourceWidth_; ++x) {
    const float r = linear[rgb[3 * x]];
    const float g = linear[rgb[3 * x + 1]];
    const float b = linear[rgb[3 * x + 2]];
    for (const Share& share : columns_[x]) {
      float* to = &line_[size_t{share.to} * 3];
      to[0] += r * share.portion;
      to[1] += g * share.portion;
      to[2] += b * share.portion;
    }
  }
  for (const Share& share : rows_[linesAdded_]) {
    float* to = &sums_[size_t{share.to} * width_ * 3];
    for (size_t i = 0; i < line_.size(); ++i)
      to[i] += line_[i] * share.portion;
  }
  ++linesAdded_;
}

std::vector<uint8_t> AreaScaler::Result() const {
  std::vector<uint8_t> rgb(sums_.size());
  for (size_t i = 0; i < sums_.size(); ++i)
    rgb[i] = FromLinear(sums_[i]);
  return rgb;
}

bool WriteThumbnail(Picture& picture, int32_t canvasRows, uint32_t width, std::FILE* out,
                    uint32_t* height, std::string* error) {
  const int32_t rows = std::clamp(canvasRows, 0, picture.CanvasRows());
  const uint32_t lines = static_cast<uint32_t>(rows) * picture.LinesPerCanvasRow();
  const uint32_t sourceWidth = picture.Width();
  AreaScaler scaler(sourceWidth, lines, width, ThumbnailHeight(sourceWidth, lines, width));
  *height = scaler.Height();

  const int bits = picture.BitDepth();
  const std::vector<PngColour>& colours = picture.Colours();
  const uint32_t rowBytes = picture.RowBytes();
  std::vector<uint8_t> packed(size_t{rowBytes} * picture.LinesPerCanvasRow());
  std::vector<uint8_t> rgb(size_t{sourceWidth} * 3);
  const uint32_t perByte = 8u / static_cast<uint32_t>(bits);
  const uint32_t mask = (1u << bits) - 1u;
  for (int32_t row = 0; row < rows; ++row) {
    picture.DrawCanvasRow(row, packed.data());
    for (uint32_t y = 0; y < picture.LinesPerCanvasRow(); ++y) {
      const uint8_t* line = packed.data() + size_t{y} * rowBytes;
      for (uint32_t x = 0; x < sourceWidth; ++x) {
        const uint32_t shift = 8u - static_cast<uint32_t>(bits) * (x % perByte + 1u);
        const uint32_t slot = (line[x / perByte] >> shift) & mask;
        const PngColour c = slot < colours.size() ? colours[slot] : PngColour{};
        rgb[3 * x] = c.red;
        rgb[3 * x + 1] = c.green;
        rgb[3 * x + 2] = c.blue;
      }
      scaler.AddLine(rgb.data());
    }
  }
  // A picture with no rows at all gets a black thumbnail of one line.
  const std::vector<uint8_t> thumbnail = scaler.Result();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = scaler.Width();
  image.height = scaler.Height();
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_stdio(&image, out, 0, thumbnail.data(), 0, nullptr)) {
    *error = image.message;
    png_image_free(&image);
    return false;
  }
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zentil::host
