#include "host/sdl/layout.h"

#include <algorithm>

namespace zentil::host {

namespace {

int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

Placement PlaceFrame(int outputWidth, int outputHeight, int frameWidth, int frameHeight) {
  Placement p;
  if (outputWidth <= 0 || outputHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
    return p;
  }
  // The largest 4:3 picture the output holds.
  int fitWidth = outputWidth;
  int fitHeight = outputWidth * 3 / 4;
  if (fitHeight > outputHeight) {
    fitHeight = outputHeight;
    fitWidth = outputHeight * 4 / 3;
  }
  const int pictureWidth = frameWidth;
  const int pictureHeight = frameWidth * 3 / 4;
  const int scale =
      pictureHeight > 0 ? std::min(outputWidth / pictureWidth, outputHeight / pictureHeight) : 0;
  if (scale >= 1 && 8 * pictureWidth * scale >= 7 * fitWidth) {
    p.width = pictureWidth * scale;
    p.height = pictureHeight * scale;
  } else {
    p.width = std::max(1, fitWidth);
    p.height = std::max(1, fitHeight);
  }
  p.x = (outputWidth - p.width) / 2;
  p.y = (outputHeight - p.height) / 2;
  p.prescaleX = std::max(1, CeilDiv(p.width, frameWidth));
  p.prescaleY = std::max(1, CeilDiv(p.height, frameHeight));
  return p;
}

}  // namespace zentil::host
