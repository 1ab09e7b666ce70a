// A palette PNG written a row at a time, through libpng, so that a picture of any height never
// needs to be in memory whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zentil::host {

struct PngColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// How zlib works on the rows. The defaults are what measured best on text art (README): level 6
// with a shorter search for matches than zlib's own (48 candidates, not 128; the longest match
// taken at once, the lazy search up to 32), the default strategy, and no row filter, since rows
// of cells repeat byte for byte and every filter only hides those repeats from the matcher.
struct PngCompression {
  int level = 6;
  int strategy = 0;  // Z_DEFAULT_STRATEGY
  // zlib's deflateTune for the level; a chain of 0 keeps the level's own.
  int goodLength = 8;
  int lazyLength = 32;
  int niceLength = 258;
  int maxChain = 48;
  // The filter type of every row: 0 none, 1 sub, 2 up, 3 average, 4 Paeth. Any other than none
  // leaves the rows to libpng's own compression (at `level` and `strategy`, without the tuning):
  // for measuring only.
  int filter = 0;
  // Threads that deflate the rows side by side (ParallelDeflate).
  unsigned threads = 1;
};

// A text chunk (iTXt, UTF-8, uncompressed) written in front of the rows.
struct PngText {
  std::string keyword;  // 1 to 79 Latin-1 characters
  std::string text;
};

class PaletteWriter {
 public:
  // Starts a `width` x `height` picture with `bitDepth` bits a pixel (1, 2, 4 or 8) on `out`,
  // which stays the caller's to close.
  PaletteWriter(std::FILE* out, uint32_t width, uint32_t height, int bitDepth,
                const std::vector<PngColour>& palette, PngCompression compression = {},
                const std::vector<PngText>& texts = {});
  ~PaletteWriter();
  PaletteWriter(const PaletteWriter&) = delete;
  PaletteWriter& operator=(const PaletteWriter&) = delete;

  // One row of packed pixels, leftmost in the high bits. Rows past the height are ignored.
  void WriteRow(const uint8_t* packed);
  // Ends the picture. False, with the reason in `error`, when libpng or the stream failed at any
  // point; the file is then not a picture.
  bool Finish(std::string* error);

  // What libpng's callbacks reach; opaque outside png_stream.cpp.
  struct State;

 private:
  State* state_;
};

}  // namespace zentil::host
