/* How soon a window program shows itself: starts the command given, and prints how many
 * milliseconds after the start its first window is mapped, and after how many that window first
 * shows more than four colours (for zentil: the browser, after the start report in grey on black).
 *
 *   window_start COMMAND [ARGUMENT...]
 *
 * Watches the display in DISPLAY. Gives up after five seconds (printing -1 for what did not
 * happen). The command is ended once the colours show. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int IgnoreErrors(Display* display, XErrorEvent* event) {
  (void)display;
  (void)event;
  return 0;
}

/* The number of colours (up to 5) in five four-line bands across the window. */
static int ColoursShown(Display* display, Window window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a) || a.width <= 0 || a.height < 10)
    return 0;
  unsigned long colours[5];
  int count = 0;
  for (int band = 1; band < 10 && count < 5; band += 2) {
    XImage* image = XGetImage(display, window, 0, a.height * band / 10, (unsigned)a.width, 4,
                              AllPlanes, ZPixmap);
    if (image == NULL)
      continue;
    for (int y = 0; y < 4 && count < 5; ++y) {
      for (int x = 0; x < a.width && count < 5; x += 2) {
        const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFFul;
        int known = 0;
        for (int i = 0; i < count; ++i)
          known |= colours[i] == pixel;
        if (!known)
          colours[count++] = pixel;
      }
    }
    XDestroyImage(image);
  }
  return count;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: window_start COMMAND [ARGUMENT...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "window_start: no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  Window window = 0;
  double mapped = -1;
  double coloured = -1;
  while (NowMs() - start < 5000 && coloured < 0) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && window == 0) {
        window = event.xmap.window;
        mapped = NowMs() - start;
      }
    }
    if (window != 0 && ColoursShown(display, window) > 4)
      coloured = NowMs() - start;
    fd_set wait;
    FD_ZERO(&wait);
    FD_SET(ConnectionNumber(display), &wait);
    struct timeval step = {0, 2000};
    select(ConnectionNumber(display) + 1, &wait, NULL, NULL, &step);
  }
  printf("mapped %.0f ms, colours %.0f ms\n", mapped, coloured);
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  XCloseDisplay(display);
  return 0;
}
