/* Looks at an X window for the window test.
 *
 *   window_probe pixels WINDOW   prints the window's width, height, the number of its pixels
 *                                that are not black and the number of colours it shows (up to 64)
 *   window_probe save WINDOW FILE
 *                                writes what the window shows to FILE as a binary PPM (P6)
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

/* What the whole window shows, with its size; null when it cannot be read. */
static XImage* GrabWindow(Display* display, Window window, XWindowAttributes* attributes) {
  if (!XGetWindowAttributes(display, window, attributes) || xError != 0)
    return NULL;
  XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes->width,
                            (unsigned)attributes->height, AllPlanes, ZPixmap);
  XSync(display, False);
  if (image != NULL && xError != 0) {
    XDestroyImage(image);
    return NULL;
  }
  return image;
}

static int CountPixels(Display* display, Window window) {
  XWindowAttributes attributes;
  XImage* image = GrabWindow(display, window, &attributes);
  if (image == NULL)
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

/* The 8-bit value of the channel that `mask` selects in a true-colour pixel. */
static unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0)
    return 0;
  pixel &= mask;
  while ((mask & 1ul) == 0) {
    mask >>= 1;
    pixel >>= 1;
  }
  return (unsigned char)(pixel * 255ul / mask);
}

static int SaveImage(Display* display, Window window, const char* path) {
  XWindowAttributes attributes;
  XImage* image = GrabWindow(display, window, &attributes);
  if (image == NULL)
    return 1;
  FILE* file = fopen(path, "wb");
  int result = file == NULL;
  if (file != NULL) {
    fprintf(file, "P6\n%d %d\n255\n", attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        const unsigned char rgb[3] = {Channel(pixel, image->red_mask),
                                      Channel(pixel, image->green_mask),
                                      Channel(pixel, image->blue_mask)};
        fwrite(rgb, 1, 3, file);
      }
    }
    result = fclose(file) != 0;
  }
  XDestroyImage(image);
  return result;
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
  const int save = argc == 4 && strcmp(argv[1], "save") == 0;
  if (!save && (argc != 3 || (strcmp(argv[1], "pixels") != 0 && strcmp(argv[1], "close") != 0))) {
    fprintf(stderr, "usage: window_probe pixels|close WINDOW, or window_probe save WINDOW FILE\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "window_probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(RecordError);
  const Window window = (Window)strtoul(argv[2], NULL, 0);
  int result;
  if (save) {
    result = SaveImage(display, window, argv[3]);
  } else if (strcmp(argv[1], "pixels") == 0) {
    result = CountPixels(display, window);
  } else {
    result = AskToClose(display, window);
  }
  XCloseDisplay(display);
  return result;
}
