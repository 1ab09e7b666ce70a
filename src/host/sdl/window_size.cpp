#include "host/sdl/window_size.h"

#include <algorithm>

namespace zentil::host {

int WindowScale(int usableWidth, int usableHeight, const WindowFrame& frame, int pictureWidth,
                int pictureHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0)
    return 1;
  const int width = usableWidth - frame.left - frame.right;
  const int height = usableHeight - frame.top - frame.bottom;
  return std::max(1, std::min(width / pictureWidth, height / pictureHeight));
}

}  // namespace zentil::host
