// Draws the program's icon from the browser's logo at build time: the "ZENTiL" wordmark of the
// browser frame (rows 1-6), as the emulated VGA shows it, set on two lines ("ZEN" over "TIL") so
// that it fills a square, on the frame's black.
//
// The logo is not redrawn here: the frame's cells go into text memory of a machine in the colour
// text mode with the browser's font, and the VGA scans them out, so the icon has the very pixels
// the browser shows. From 256 pixels up the wordmark is set at its own size; smaller icons are
// that square shrunk, each pixel the average (in linear light) of the area it covers; below 48
// pixels, where the two lines would be a blur of letters four pixels wide, the icon is the
// wordmark's "Z" alone, shrunk the same way.
//
// usage: zentil_icongen OUT.png SIZE
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/display.h"
#include "host/headless/png.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/fonts.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "platform/video_memory.h"

namespace {

using zentil::machine::Frame;

// Where the wordmark lies in the 80 x 25 browser frame, in cells: rows 1-6, with its first three
// letters in columns 2-32 and its last three in 35-58; the "Z" is columns 2-10.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kFirstRow = 1;
constexpr int kRows = 6;
struct Span {
  int firstColumn;
  int columns;
};
constexpr Span kFirstLine{2, 31};
constexpr Span kSecondLine{35, 24};
constexpr Span kFirstLetter{2, 9};
constexpr int kColourText80x25 = 3;
// The size the two lines are set at, and the smallest icon that still shows them.
constexpr int kWordmarkSize = 256;
constexpr int kSmallestWordmark = 48;
constexpr int kSmallestIcon = 16;

// Whether a column of the wordmark's rows holds only blanks on black, as the gaps between the
// lines must, so that a change of the frame picture cannot cut a letter without stopping here.
bool ColumnIsBlank(int column) {
  for (int row = kFirstRow; row < kFirstRow + kRows; ++row) {
    const size_t at = static_cast<size_t>(row * 80 + column) * 2;
    const uint8_t character = zentil::BrowserFrame[at];
    const uint8_t background = zentil::BrowserFrame[at + 1] >> 4;
    if ((character != ' ' && character != 0) || background != 0)
      return false;
  }
  return true;
}

void Copy(const Frame& from, Span span, Frame& to, int x, int y) {
  for (int row = 0; row < kRows * kCellHeight; ++row) {
    for (int dot = 0; dot < span.columns * kCellWidth; ++dot) {
      const int fromX = span.firstColumn * kCellWidth + dot;
      const int fromY = kFirstRow * kCellHeight + row;
      to.rgba[static_cast<size_t>(y + row) * to.width + x + dot] = from.At(fromX, fromY);
    }
  }
}

Frame Blank(int size) {
  Frame icon;
  icon.width = size;
  icon.height = size;
  icon.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0xFF000000u);
  return icon;
}

// "ZEN" over "TIL" in a square of `size` pixels, at least the wordmark's own size.
Frame Wordmark(const Frame& screen, int size) {
  const int lineHeight = kRows * kCellHeight;
  Frame icon = Blank(size);
  const int gap = (size - 2 * lineHeight) / 3;
  Copy(screen, kFirstLine, icon, (size - kFirstLine.columns * kCellWidth) / 2, gap);
  Copy(screen, kSecondLine, icon, (size - kSecondLine.columns * kCellWidth) / 2,
       2 * gap + lineHeight);
  return icon;
}

// sRGB to linear light and back, so that colours are averaged as light adds up.
double Linear(uint32_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
uint32_t Encoded(double linear) {
  const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

// The area of `from` at (x, y), `width` x `height`, shrunk to `w` x `h` pixels at (toX, toY) of
// `to`: each pixel the average of the part of the area it covers, the pixels cut by its edges
// weighed by how much of them it covers.
void Shrink(const Frame& from, int x, int y, int width, int height, Frame& to, int toX, int toY,
            int w, int h) {
  const double stepX = static_cast<double>(width) / w;
  const double stepY = static_cast<double>(height) / h;
  for (int oy = 0; oy < h; ++oy) {
    const double top = oy * stepY;
    const double bottom = top + stepY;
    for (int ox = 0; ox < w; ++ox) {
      const double left = ox * stepX;
      const double right = left + stepX;
      double sum[3] = {0, 0, 0};
      double area = 0;
      for (int fy = static_cast<int>(top); fy < height && fy < bottom; ++fy) {
        const double coverY = std::min<double>(fy + 1, bottom) - std::max<double>(fy, top);
        for (int fx = static_cast<int>(left); fx < width && fx < right; ++fx) {
          const double cover =
              coverY * (std::min<double>(fx + 1, right) - std::max<double>(fx, left));
          const uint32_t pixel = from.At(x + fx, y + fy);
          for (int c = 0; c < 3; ++c)
            sum[c] += cover * Linear((pixel >> (8 * c)) & 0xFFu);
          area += cover;
        }
      }
      uint32_t pixel = 0xFF000000u;
      for (int c = 0; c < 3; ++c)
        pixel |= Encoded(sum[c] / area) << (8 * c);
      to.rgba[static_cast<size_t>(toY + oy) * to.width + toX + ox] = pixel;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zentil_icongen OUT.png SIZE\n");
    return 2;
  }
  const std::string out = argv[1];
  const int size = std::atoi(argv[2]);
  if (size < kSmallestIcon) {
    std::fprintf(stderr, "zentil_icongen: %d pixels are too few for the logo (at least %d)\n", size,
                 kSmallestIcon);
    return 2;
  }
  for (int column : {kFirstLine.firstColumn - 1, kFirstLine.firstColumn + kFirstLine.columns,
                     kSecondLine.firstColumn - 1, kSecondLine.firstColumn + kSecondLine.columns,
                     kFirstLetter.firstColumn + kFirstLetter.columns}) {
    if (!ColumnIsBlank(column)) {
      std::fprintf(stderr,
                   "zentil_icongen: column %d of the browser frame's logo rows is not blank; "
                   "the wordmark's place in browser_frame.screen has changed\n",
                   column);
      return 1;
    }
  }

  zentil::machine::Host host;
  zentil::machine::MachineConfig config;
  config.useMountTable = false;
  config.xmsKb = 0;
  zentil::machine::Machine pc(config, host);
  zentil::AttachMachine(&pc);
  zentil::SetVideoMode(kColourText80x25);
  zentil::LoadUserFont(zentil::BrowserFont.data());
  zentil::CopyToText(0, zentil::BrowserFrame.data(), zentil::BrowserFrame.size());
  Frame screen;
  pc.vga().ScanOut(screen);
  zentil::AttachMachine(nullptr);
  if (screen.width != 80 * kCellWidth || screen.height != 25 * kCellHeight) {
    std::fprintf(stderr, "zentil_icongen: the text mode scanned out %d x %d, not 640 x 400\n",
                 screen.width, screen.height);
    return 1;
  }

  Frame icon;
  if (size >= kWordmarkSize) {
    icon = Wordmark(screen, size);
  } else if (size >= kSmallestWordmark) {
    icon = Blank(size);
    Shrink(Wordmark(screen, kWordmarkSize), 0, 0, kWordmarkSize, kWordmarkSize, icon, 0, 0, size,
           size);
  } else {
    // The letter in the middle, with a sixteenth of the icon free above and below it, as wide
    // as its shape gives.
    icon = Blank(size);
    const int width = kFirstLetter.columns * kCellWidth;
    const int height = kRows * kCellHeight;
    const int margin = size / 16;
    const int h = size - 2 * margin;
    const int w = std::max(1, h * width / height);
    Shrink(screen, kFirstLetter.firstColumn * kCellWidth, kFirstRow * kCellHeight, width, height,
           icon, (size - w) / 2, margin, w, h);
  }
  std::string error;
  if (!zentil::host::WritePng(out, icon, &error)) {
    std::fprintf(stderr, "zentil_icongen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
