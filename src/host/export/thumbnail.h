// Thumbnails: the first screen of a picture scaled down (or up) by area averaging, each dot of the
// thumbnail the mean of the picture's dots under it weighted by how much of it they cover. The
// mean is taken in linear light, as the eye averages from afar, so a dither of two colours gives
// the brightness it shows on the screen and not the darker mean of their sRGB numbers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/export/canvas_picture.h"

namespace zentil::host {

// The least and most width a thumbnail can be asked for, in dots.
inline constexpr uint32_t kMinThumbnailWidth = 40;
inline constexpr uint32_t kMaxThumbnailWidth = 640;

// The height of a `width`-dot thumbnail of `sourceWidth` x `sourceHeight` dots, keeping the shape:
// rounded, and at least 1.
uint32_t ThumbnailHeight(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width);

// Area averaging of a picture streamed a line at a time.
class AreaScaler {
 public:
  AreaScaler(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width, uint32_t height);

  // The next of the source lines, sourceWidth RGB triples; lines past the height are ignored.
  void AddLine(const uint8_t* rgb);
  // The same as colour numbers, one byte a dot, and the linear light of each number, three floats.
  void AddIndexedLine(const uint8_t* numbers, const float* linearColours);
  // The same already scaled across: `width` dots of linear light, three floats each, each the mean
  // of the source dots under it.
  void AddAcrossLine(const float* across);
  // The scaled picture, width x height RGB triples, once every source line was added.
  std::vector<uint8_t> Result() const;

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }

  // The linear light of an 8-bit sRGB value.
  static float Linear(uint8_t srgb);

 private:
  // The source units that make thumbnail unit j: `count` from `first`, the first and last with
  // the part of them inside it, those between whole.
  struct Span {
    uint32_t first = 0;
    uint32_t count = 0;
    float firstPart = 0;
    float lastPart = 0;
  };
  static std::vector<Span> Spans(uint32_t from, uint32_t to);
  // Adds the next line, whose dot i has the linear light `at(i)` (three floats).
  template <typename Dot>
  void Add(Dot at);

  uint32_t sourceHeight_;
  uint32_t width_;
  uint32_t height_;
  float whole_;  // the part of a thumbnail column one whole source column makes
  uint32_t linesAdded_ = 0;
  std::vector<Span> columns_;
  // For each source line, the thumbnail rows it adds to and its part of each.
  std::vector<std::vector<std::pair<uint32_t, float>>> rows_;
  std::vector<float> line_;  // one source line scaled across, in linear light
  std::vector<float> sums_;  // the thumbnail in linear light
};

// Writes the thumbnail, `width` dots wide, of the picture's first `canvasRows` canvas rows (all
// of them when it has fewer) as an RGB PNG to `out`. False, with the reason in `error`, when it
// could not be written. `height` receives its height.
bool WriteThumbnail(Picture& picture, int32_t canvasRows, uint32_t width, std::FILE* out,
                    uint32_t* height, std::string* error);

}  // namespace zentil::host
