/* Looks at an X window for the window test.
 *
 *   window_probe pixels WINDOW   prints the window's width, height, the number of its pixels
 *                                that are not black and the number of colours it shows (up to 64)
 *   window_probe close WINDOW    asks the window to close, as a window manager's close button
 *                                does (WM_DELETE_WINDOW)
 *
 * Exits with 0 on success, 1 when the window cannot be read, 2 on a wrong command line or when
 * there is no display. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int xError = 0;

static int RecordError(Display* display, XErrorEvent* event) {
  (void)display;
  xError = event->error_code;
  return 0;
}

static int CountPixels(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || xError != 0)
    return 1;
  XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                            (unsigned)attributes.height, AllPlanes, ZPixmap);
  XSync(display, False);
  if (image == NULL || xError != 0)
    return 1;
  unsigned long colours[64];
  int colourCount = 0;
  long notBlack = 0;
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFFul;
      if (pixel != 0)
        ++notBlack;
      int known = 0;
      for (int i = 0; i < colourCount && !known; ++i)
        known = colours[i] == pixel;
      if (!known && colourCount < 64)
        colours[colourCount++] = pixel;
    }
  }
  printf("%d %d %ld %d\n", attributes.width, attributes.height, notBlack, colourCount);
  XDestroyImage(image);
  return 0;
}

static int AskToClose(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return xError != 0 ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "pixels") != 0 && strcmp(argv[1], "close") != 0)) {
    fprintf(stderr, "usage: window_probe pixels|close WINDOW\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "window_probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(RecordError);
  const Window window = (Window)strtoul(argv[2], NULL, 0);
  const int result =
      strcmp(argv[1], "pixels") == 0 ? CountPixels(display, window) : AskToClose(display, window);
  XCloseDisplay(display);
  return result;
}
