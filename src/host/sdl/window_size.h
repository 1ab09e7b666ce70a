// The window's first size: the largest whole multiple of the 4:3 monitor picture (640 x 480) that
// fits the desktop's usable area (the screen without its panels and docks) together with the
// frame the window manager draws around the window; at least 1.
#pragma once

namespace zentil::host {

// The window manager's frame around a window's drawing area, in screen pixels.
struct WindowFrame {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// What most window managers draw, for when the real frame is not known yet (on X11 it is known
// only once the window is on the screen): a title bar and no side borders.
inline constexpr WindowFrame kUsualWindowFrame{40, 0, 0, 0};

int WindowScale(int usableWidth, int usableHeight, const WindowFrame& frame, int pictureWidth,
                int pictureHeight);

}  // namespace zentil::host
