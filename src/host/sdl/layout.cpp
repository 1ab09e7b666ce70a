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
  if (outputWidth <= 0 || outputHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
    return p;
  const int pictureWidth = frameWidth;
  const int pictureHeight = frameWidth * 3 / 4;
  const int scale = std::min(outputWidth / pictureWidth, outputHeight / pictureHeight);
  if (scale >= 1) {
    p.width = pictureWidth * scale;
    p.height = pictureHeight * scale;
  } else if (outputWidth * 3 > outputHeight * 4) {
    p.height = outputHeight;
    p.width = std::max(1, outputHeight * 4 / 3);
  } else {
    p.width = outputWidth;
    p.height = std::max(1, outputWidth * 3 / 4);
  }
  p.x = (outputWidth - p.width) / 2;
  p.y = (outputHeight - p.height) / 2;
  p.prescaleX = std::max(1, CeilDiv(p.width, frameWidth));
  p.prescaleY = std::max(1, CeilDiv(p.height, frameHeight));
  return p;
}

int InitialScale(int desktopWidth, int desktopHeight, int pictureWidth, int pictureHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0)
    return 1;
  const int scale =
      std::min(desktopWidth * 9 / 10 / pictureWidth, desktopHeight * 9 / 10 / pictureHeight);
  return std::max(1, scale);
}

}  // namespace zentil::host
