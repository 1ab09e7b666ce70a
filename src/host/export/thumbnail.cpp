#include "host/export/thumbnail.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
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

// The 8-bit sRGB values of linear means: a table by a mean's first bits gives the least it can
// be, and the steps above it the rest, exactly as rounding its sRGB would.
class Quantiser {
 public:
  static const Quantiser& Get() {
    static const Quantiser quantiser;
    return quantiser;
  }

  uint8_t operator()(float linear) const {
    const float clamped = std::clamp(linear, 0.0f, 1.0f);
    unsigned value = lowest_[static_cast<size_t>(clamped * kBins)];
    while (value < 255 && clamped >= steps_[value])
      ++value;
    return static_cast<uint8_t>(value);
  }

 private:
  static constexpr int kBins = 16384;

  Quantiser() : steps_(Steps()) {
    for (int bin = 0; bin <= kBins; ++bin) {
      const float start = static_cast<float>(bin) / kBins;
      lowest_[bin] = static_cast<uint8_t>(std::upper_bound(steps_.begin(), steps_.end(), start) -
                                          steps_.begin());
    }
  }

  const std::array<float, 255>& steps_;
  std::array<uint8_t, kBins + 1> lowest_{};
};

// libpng reports errors by longjmp: nothing with a destructor lives in the functions that set the
// jump point.
struct RgbWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* write = static_cast<RgbWrite*>(png_get_error_ptr(png));
  std::snprintf(write->message, sizeof write->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

bool WriteRgbRows(RgbWrite* w, std::FILE* out, uint32_t width, uint32_t height,
                  const uint8_t* rgb) {
  if (setjmp(png_jmpbuf(w->png)))
    return false;
  png_init_io(w->png, out);
  png_set_IHDR(w->png, w->info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Measured on the thumbnails of the corpus: unfiltered rows at level 3 are smaller than
  // libpng's default of every filter at level 6, in a quarter of the time; the averaged rows
  // still repeat the art's patterns, which the filters hide from the matcher.
  png_set_compression_level(w->png, 3);
  png_set_filter(w->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(w->png, w->info);
  for (uint32_t y = 0; y < height; ++y)
    png_write_row(w->png, rgb + size_t{y} * width * 3);
  png_write_end(w->png, nullptr);
  return true;
}

bool WriteRgbPng(std::FILE* out, uint32_t width, uint32_t height, const uint8_t* rgb,
                 std::string* error) {
  RgbWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, OnPngError, OnPngWarning);
  w.info = w.png != nullptr ? png_create_info_struct(w.png) : nullptr;
  const bool written = w.info != nullptr && WriteRgbRows(&w, out, width, height, rgb);
  if (w.png != nullptr)
    png_destroy_write_struct(&w.png, w.info != nullptr ? &w.info : nullptr);
  if (!written)
    *error = w.message[0] != 0 ? w.message : "out of memory";
  return written;
}

}  // namespace

uint32_t ThumbnailHeight(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width) {
  if (sourceWidth == 0)
    return 1;
  const uint64_t height = (uint64_t{sourceHeight} * width + sourceWidth / 2) / sourceWidth;
  return static_cast<uint32_t>(std::clamp<uint64_t>(height, 1, UINT32_MAX));
}

float AreaScaler::Linear(uint8_t srgb) {
  return LinearOf()[srgb];
}

std::vector<AreaScaler::Span> AreaScaler::Spans(uint32_t from, uint32_t to) {
  // Source unit i covers [i * to / from, (i + 1) * to / from) of the thumbnail's units; thumbnail
  // unit j takes of each the part that lies in [j, j + 1).
  std::vector<Span> spans(to);
  const double step = static_cast<double>(to) / from;
  const auto part = [&](uint32_t i, uint32_t j) {
    return static_cast<float>(
        std::max(0.0, std::min<double>((i + 1) * step, j + 1) - std::max<double>(i * step, j)));
  };
  for (uint32_t j = 0; j < to && from > 0; ++j) {
    Span& span = spans[j];
    span.first = std::min(from - 1, static_cast<uint32_t>(j / step));
    auto last = static_cast<uint32_t>(std::ceil((j + 1) / step)) - 1;
    last = std::clamp(last, span.first, from - 1);
    // Rounding may put a unit at an end that lies wholly outside.
    while (span.first < last && part(span.first, j) <= 0)
      ++span.first;
    while (last > span.first && part(last, j) <= 0)
      --last;
    span.count = last - span.first + 1;
    span.firstPart = part(span.first, j);
    span.lastPart = part(last, j);
  }
  return spans;
}

AreaScaler::AreaScaler(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width, uint32_t height)
    : sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      whole_(sourceWidth == 0 ? 0.0f
                              : static_cast<float>(static_cast<double>(width) / sourceWidth)),
      columns_(Spans(sourceWidth, width)),
      rows_(sourceHeight),
      line_(size_t{width} * 3),
      sums_(size_t{width} * height * 3) {
  const std::vector<Span> rows = Spans(sourceHeight, height);
  for (uint32_t j = 0; j < height; ++j) {
    const Span& span = rows[j];
    for (uint32_t k = 0; k < span.count; ++k) {
      const float part = k == 0 ? span.firstPart
                         : k + 1 == span.count
                             ? span.lastPart
                             : static_cast<float>(static_cast<double>(height) / sourceHeight);
      rows_[span.first + k].push_back({j, part});
    }
  }
}

void AreaScaler::AddLine(const uint8_t* rgb) {
  const std::array<float, 256>& linear = LinearOf();
  Add([&](uint32_t i) {
    return std::array<float, 3>{linear[rgb[3 * i]], linear[rgb[3 * i + 1]], linear[rgb[3 * i + 2]]};
  });
}

void AreaScaler::AddIndexedLine(const uint8_t* numbers, const float* linearColours) {
  Add([&](uint32_t i) {
    const float* c = linearColours + 3 * size_t{numbers[i]};
    return std::array<float, 3>{c[0], c[1], c[2]};
  });
}

template <typename Dot>
void AreaScaler::Add(Dot at) {
  if (linesAdded_ >= sourceHeight_)
    return;
  for (uint32_t x = 0; x < width_; ++x) {
    const Span& span = columns_[x];
    const std::array<float, 3> first = at(span.first);
    float r = first[0] * span.firstPart;
    float g = first[1] * span.firstPart;
    float b = first[2] * span.firstPart;
    if (span.count > 1) {
      float innerR = 0;
      float innerG = 0;
      float innerB = 0;
      const uint32_t last = span.first + span.count - 1;
      for (uint32_t i = span.first + 1; i < last; ++i) {
        const std::array<float, 3> dot = at(i);
        innerR += dot[0];
        innerG += dot[1];
        innerB += dot[2];
      }
      const std::array<float, 3> end = at(last);
      r += innerR * whole_ + end[0] * span.lastPart;
      g += innerG * whole_ + end[1] * span.lastPart;
      b += innerB * whole_ + end[2] * span.lastPart;
    }
    line_[3 * x] = r;
    line_[3 * x + 1] = g;
    line_[3 * x + 2] = b;
  }
  AddAcrossLine(line_.data());
}

void AreaScaler::AddAcrossLine(const float* across) {
  if (linesAdded_ >= sourceHeight_)
    return;
  for (const auto& [row, part] : rows_[linesAdded_]) {
    float* to = &sums_[size_t{row} * width_ * 3];
    for (size_t i = 0; i < size_t{width_} * 3; ++i)
      to[i] += across[i] * part;
  }
  ++linesAdded_;
}

std::vector<uint8_t> AreaScaler::Result() const {
  const Quantiser& quantise = Quantiser::Get();
  std::vector<uint8_t> rgb(sums_.size());
  for (size_t i = 0; i < sums_.size(); ++i)
    rgb[i] = quantise(sums_[i]);
  return rgb;
}

bool WriteThumbnail(Picture& picture, int32_t canvasRows, uint32_t width, std::FILE* out,
                    uint32_t* height, std::string* error) {
  const int32_t rows = std::clamp(canvasRows, 0, picture.CanvasRows());
  const uint32_t lines = static_cast<uint32_t>(rows) * picture.LinesPerCanvasRow();
  const uint32_t sourceWidth = picture.Width();
  AreaScaler scaler(sourceWidth, lines, width, ThumbnailHeight(sourceWidth, lines, width));
  *height = scaler.Height();

  // Each colour of the picture once in linear light, then each line a lookup a dot.
  const std::vector<PngColour>& colours = picture.Colours();
  std::vector<float> palette(256 * 3, 0.0f);
  for (size_t slot = 0; slot < colours.size() && slot < 256; ++slot) {
    palette[3 * slot] = AreaScaler::Linear(colours[slot].red);
    palette[3 * slot + 1] = AreaScaler::Linear(colours[slot].green);
    palette[3 * slot + 2] = AreaScaler::Linear(colours[slot].blue);
  }
  const auto bits = static_cast<uint32_t>(picture.BitDepth());
  const uint32_t perByte = 8u / bits;
  const uint32_t mask = (1u << bits) - 1u;
  const uint32_t rowBytes = picture.RowBytes();
  // When each thumbnail column gathers whole bytes of a line (640 dots of 4 bits into 160: two
  // bytes), the light of every byte value is summed once, and a column is the sum of its bytes'.
  const uint32_t gathered = sourceWidth % width == 0 ? sourceWidth / width : 0;
  const uint32_t bytesPerColumn = gathered * bits % 8 == 0 ? gathered * bits / 8 : 0;
  std::vector<float> byteLight;
  if (bits < 8 && bytesPerColumn > 0) {
    byteLight.assign(256 * 3, 0.0f);
    const float share = 1.0f / static_cast<float>(gathered);
    for (uint32_t value = 0; value < 256; ++value) {
      for (uint32_t dot = 0; dot < perByte; ++dot) {
        const float* colour = &palette[3 * ((value >> (8u - bits * (dot + 1))) & mask)];
        for (int c = 0; c < 3; ++c)
          byteLight[3 * value + c] += colour[c] * share;
      }
    }
  }
  std::vector<uint8_t> packed(size_t{rowBytes} * picture.LinesPerCanvasRow());
  std::vector<uint8_t> numbers(size_t{rowBytes} * perByte);
  std::vector<float> across(size_t{width} * 3);
  for (int32_t row = 0; row < rows; ++row) {
    picture.DrawCanvasRow(row, packed.data());
    for (uint32_t y = 0; y < picture.LinesPerCanvasRow(); ++y) {
      const uint8_t* line = packed.data() + size_t{y} * rowBytes;
      if (!byteLight.empty()) {
        for (uint32_t x = 0; x < width; ++x) {
          float r = 0;
          float g = 0;
          float b = 0;
          for (uint32_t k = 0; k < bytesPerColumn; ++k) {
            const float* light = &byteLight[3 * size_t{line[x * bytesPerColumn + k]}];
            r += light[0];
            g += light[1];
            b += light[2];
          }
          across[3 * x] = r;
          across[3 * x + 1] = g;
          across[3 * x + 2] = b;
        }
        scaler.AddAcrossLine(across.data());
        continue;
      }
      if (bits == 8) {
        scaler.AddIndexedLine(line, palette.data());
        continue;
      }
      uint8_t* to = numbers.data();
      for (uint32_t byte = 0; byte < rowBytes; ++byte) {
        const uint32_t value = line[byte];
        for (uint32_t dot = 0; dot < perByte; ++dot)
          *to++ = static_cast<uint8_t>((value >> (8u - bits * (dot + 1))) & mask);
      }
      scaler.AddIndexedLine(numbers.data(), palette.data());
    }
  }
  // A picture with no rows at all gets a black thumbnail of one line.
  const std::vector<uint8_t> thumbnail = scaler.Result();
  if (!WriteRgbPng(out, scaler.Width(), scaler.Height(), thumbnail.data(), error))
    return false;
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zentil::host
