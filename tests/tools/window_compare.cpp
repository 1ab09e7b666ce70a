// Compares what a window showed with the frame it was given, for the window test.
//
//   window_compare FRAME.png WINDOW.ppm|PICTURE.png WIDTH HEIGHT
//
// The window's capture (or a picture F12 saved, which must show what the window shows) must be
// WIDTH × HEIGHT, black outside the frame's placement, and inside it show at each pixel the frame
// pixel that its row and column map to (the nearest to the left and top), exactly. Exits with 0
// when it does, 1 when it does not (saying where), 2 when a file cannot be read.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless/png.h"
#include "host/sdl/layout.h"

namespace {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// A binary PPM (P6) with a maximum of 255 and no comments, as window_probe writes it.
bool ReadPpm(const char* path, Capture& capture) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  if (!(in >> magic >> capture.width >> capture.height >> maximum) || magic != "P6" ||
      maximum != 255 || capture.width <= 0 || capture.height <= 0) {
    return false;
  }
  in.get();
  capture.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return capture.rgb.size() ==
         static_cast<size_t>(capture.width) * static_cast<size_t>(capture.height) * 3;
}

// A PNG, as F12 saves it.
bool ReadPicture(const char* path, Capture& capture) {
  zentil::machine::Frame picture;
  if (!zentil::host::ReadPng(path, &picture))
    return false;
  capture.width = picture.width;
  capture.height = picture.height;
  capture.rgb.clear();
  for (const uint32_t pixel : picture.rgba) {
    capture.rgb.push_back(static_cast<unsigned char>(pixel & 0xFF));
    capture.rgb.push_back(static_cast<unsigned char>((pixel >> 8) & 0xFF));
    capture.rgb.push_back(static_cast<unsigned char>((pixel >> 16) & 0xFF));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: window_compare FRAME.png WINDOW.ppm|PICTURE.png WIDTH HEIGHT\n");
    return 2;
  }
  zentil::machine::Frame frame;
  std::string error;
  if (!zentil::host::ReadPng(argv[1], &frame, &error)) {
    std::fprintf(stderr, "window_compare: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  Capture capture;
  const std::string second = argv[2];
  const bool png = second.size() > 4 && second.compare(second.size() - 4, 4, ".png") == 0;
  if (!(png ? ReadPicture(argv[2], capture) : ReadPpm(argv[2], capture))) {
    std::fprintf(stderr, "window_compare: %s is not a capture\n", argv[2]);
    return 2;
  }
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  if (capture.width != width || capture.height != height) {
    std::printf("the window is %dx%d, not %dx%d\n", capture.width, capture.height, width, height);
    return 1;
  }
  const zentil::host::Placement p =
      zentil::host::PlaceFrame(width, height, frame.width, frame.height);
  long wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t expected = 0;
      if (x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height) {
        expected = frame.At((x - p.x) * frame.width / p.width, (y - p.y) * frame.height / p.height);
      }
      const unsigned char* rgb = &capture.rgb[(static_cast<size_t>(y) * width + x) * 3];
      const uint32_t shown = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
      if (shown != (expected & 0xFFFFFFu)) {
        if (wrong == 0) {
          std::printf("pixel %d,%d shows %06X, the frame %06X\n", x, y, shown,
                      expected & 0xFFFFFFu);
        }
        ++wrong;
      }
    }
  }
  if (wrong != 0) {
    std::printf("%ld of %d pixels differ from the frame\n", wrong, width * height);
    return 1;
  }
  return 0;
}
