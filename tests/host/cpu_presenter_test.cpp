#include "host/sdl/cpu_presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/sdl/layout.h"

namespace zentil::host {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr MakeSurface(int width, int height, uint32_t format) {
  return SurfacePtr(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(format), format),
      &SDL_FreeSurface);
}

// A frame whose every pixel differs from its neighbours in all three channels, so that a pixel
// taken from the wrong row or column shows.
machine::Frame MakeFrame(int width, int height) {
  machine::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 5 + y) & 0xFFu;
      const uint32_t g = static_cast<uint32_t>(y * 3 + x * 7) & 0xFFu;
      const uint32_t b = static_cast<uint32_t>(x ^ (y * 11)) & 0xFFu;
      frame.rgba[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          r | (g << 8) | (b << 16) | 0xFF000000u;
    }
  }
  return frame;
}

uint32_t PixelAt(const SDL_Surface& surface, int x, int y) {
  const auto* row = static_cast<const uint8_t*>(surface.pixels) + y * surface.pitch;
  if (surface.format->BytesPerPixel == 2) {
    uint16_t pixel;
    std::memcpy(&pixel, row + x * 2, 2);
    return pixel;
  }
  uint32_t pixel;
  std::memcpy(&pixel, row + x * 4, 4);
  return pixel;
}

uint32_t Expected(const SDL_Surface& surface, uint32_t rgba) {
  return SDL_MapRGB(surface.format, rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF);
}

// Every pixel of the surface: black outside the frame's placement; inside it, the frame pixel
// whose row and column the picture's row and column fall on, the nearest one to their left and
// top.
void ExpectShowsFrame(const SDL_Surface& surface, const machine::Frame& frame) {
  const Placement p = PlaceFrame(surface.w, surface.h, frame.width, frame.height);
  const uint32_t black = SDL_MapRGB(surface.format, 0, 0, 0);
  int wrong = 0;
  for (int y = 0; y < surface.h && wrong < 5; ++y) {
    for (int x = 0; x < surface.w && wrong < 5; ++x) {
      const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
      uint32_t expected = black;
      if (inside) {
        const int fx = (x - p.x) * frame.width / p.width;
        const int fy = (y - p.y) * frame.height / p.height;
        expected = Expected(surface, frame.At(fx, fy));
      }
      const uint32_t actual = PixelAt(surface, x, y);
      if (actual != expected) {
        ++wrong;
        ADD_FAILURE() << "pixel " << x << "," << y << " of " << surface.w << "x" << surface.h
                      << " is " << std::hex << actual << ", not " << expected;
      }
    }
  }
}

TEST(FrameScaler, EveryWindowPixelIsTheFramePixelItsRowAndColumnMapTo) {
  struct Case {
    uint32_t format;
    int surfaceWidth, surfaceHeight, frameWidth, frameHeight;
  };
  const Case cases[] = {
      // The window at one and two times the monitor picture, in the formats X11 gives.
      {SDL_PIXELFORMAT_RGB888, 640, 480, 640, 400},
      {SDL_PIXELFORMAT_RGB888, 1280, 960, 640, 400},
      {SDL_PIXELFORMAT_RGB888, 640, 480, 640, 480},
      {SDL_PIXELFORMAT_RGB888, 1280, 960, 640, 480},
      {SDL_PIXELFORMAT_ARGB8888, 1280, 960, 720, 400},
      {SDL_PIXELFORMAT_ABGR8888, 640, 480, 720, 400},
      {SDL_PIXELFORMAT_BGR888, 640, 480, 640, 350},
      // 16-bit displays.
      {SDL_PIXELFORMAT_RGB565, 1280, 960, 640, 400},
      {SDL_PIXELFORMAT_RGB555, 640, 480, 720, 400},
      // Borders: a wide window, a tall one, one smaller than the picture, full screen.
      {SDL_PIXELFORMAT_RGB888, 1920, 1080, 640, 400},
      {SDL_PIXELFORMAT_RGB888, 700, 1000, 640, 480},
      {SDL_PIXELFORMAT_RGB888, 333, 201, 720, 400},
      {SDL_PIXELFORMAT_RGB888, 2560, 1440, 320, 200},
      // Pictures too large for the caches, whose rows are streamed past them: a 4K screen, a
      // 16-bit one, and one whose rows start at no particular alignment.
      {SDL_PIXELFORMAT_RGB888, 2560, 1920, 640, 400},
      {SDL_PIXELFORMAT_RGB565, 2600, 1950, 720, 400},
      {SDL_PIXELFORMAT_ARGB8888, 2563, 1923, 720, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << SDL_GetPixelFormatName(c.format) << " " << c.surfaceWidth << "x"
                 << c.surfaceHeight << " from " << c.frameWidth << "x" << c.frameHeight);
    SurfacePtr surface = MakeSurface(c.surfaceWidth, c.surfaceHeight, c.format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    // What was there before (another frame, a larger window) must not show through.
    std::memset(surface->pixels, 0x5A, static_cast<size_t>(surface->pitch) * surface->h);
    FrameScaler scaler;
    const machine::Frame frame = MakeFrame(c.frameWidth, c.frameHeight);
    ASSERT_TRUE(scaler.Draw(frame, *surface));
    ExpectShowsFrame(*surface, frame);
  }
}

TEST(FrameScaler, SpreadsFrameRowsEvenlyOverTheMonitorShape) {
  // 400 frame rows over 480 window rows: every fifth frame row shows twice, starting with the
  // first; over 960 rows each shows two or three times.
  SurfacePtr one = MakeSurface(640, 480, SDL_PIXELFORMAT_RGB888);
  SurfacePtr two = MakeSurface(1280, 960, SDL_PIXELFORMAT_RGB888);
  const machine::Frame frame = MakeFrame(640, 400);
  FrameScaler scaler;
  ASSERT_TRUE(scaler.Draw(frame, *one));
  EXPECT_EQ(PixelAt(*one, 3, 0), Expected(*one, frame.At(3, 0)));
  EXPECT_EQ(PixelAt(*one, 3, 1), Expected(*one, frame.At(3, 0)));
  EXPECT_EQ(PixelAt(*one, 3, 2), Expected(*one, frame.At(3, 1)));
  EXPECT_EQ(PixelAt(*one, 3, 6), Expected(*one, frame.At(3, 5)));
  EXPECT_EQ(PixelAt(*one, 3, 7), Expected(*one, frame.At(3, 5)));
  EXPECT_EQ(PixelAt(*one, 3, 479), Expected(*one, frame.At(3, 399)));
  ASSERT_TRUE(scaler.Draw(frame, *two));
  EXPECT_EQ(PixelAt(*two, 6, 0), Expected(*two, frame.At(3, 0)));
  EXPECT_EQ(PixelAt(*two, 7, 2), Expected(*two, frame.At(3, 0)));
  EXPECT_EQ(PixelAt(*two, 7, 3), Expected(*two, frame.At(3, 1)));
  EXPECT_EQ(PixelAt(*two, 1279, 959), Expected(*two, frame.At(639, 399)));
}

TEST(FrameScaler, FollowsTheFrameAndTheSurfaceAsTheyChange) {
  // One scaler, as the window keeps it: the text mode changes, the window grows and shrinks,
  // the display's format changes.
  FrameScaler scaler;
  SurfacePtr small = MakeSurface(640, 480, SDL_PIXELFORMAT_RGB888);
  SurfacePtr large = MakeSurface(1440, 1080, SDL_PIXELFORMAT_RGB888);
  SurfacePtr deep = MakeSurface(640, 480, SDL_PIXELFORMAT_RGB565);
  const machine::Frame text = MakeFrame(720, 400);
  const machine::Frame graphics = MakeFrame(640, 480);
  for (SDL_Surface* surface : {small.get(), large.get(), deep.get(), small.get()}) {
    for (const machine::Frame* frame : {&text, &graphics, &text}) {
      ASSERT_TRUE(scaler.Draw(*frame, *surface));
      ExpectShowsFrame(*surface, *frame);
    }
  }
}

TEST(FrameScaler, DrawsOnlyTheRowsThatChangedAndSaysWhichWindowRowsTheyAre) {
  for (const int scale : {1, 2, 4}) {
    SCOPED_TRACE(scale);
    SurfacePtr surface = MakeSurface(640 * scale, 480 * scale, SDL_PIXELFORMAT_RGB888);
    std::memset(surface->pixels, 0x5A, static_cast<size_t>(surface->pitch) * surface->h);
    FrameScaler scaler;
    machine::Frame frame = MakeFrame(640, 400);
    SDL_Rect changed{};
    // The first draw is whole: the scaler has drawn nothing into the surface yet.
    ASSERT_TRUE(scaler.DrawChanges(frame, *surface, changed));
    EXPECT_EQ(changed.h, surface->h);
    ExpectShowsFrame(*surface, frame);
    // The same frame again: nothing to draw.
    ASSERT_TRUE(scaler.DrawChanges(frame, *surface, changed));
    EXPECT_EQ(changed.h, 0);
    // Two frame rows change, as a blinking cursor's: the window rows that show them, and only
    // those, are drawn again. A wrong pixel anywhere else is left as it is.
    for (int x = 0; x < 640; ++x) {
      frame.rgba[100 * 640 + static_cast<size_t>(x)] ^= 0x00FFFFFFu;
      frame.rgba[101 * 640 + static_cast<size_t>(x)] ^= 0x00FF00FFu;
    }
    const Placement p = PlaceFrame(surface->w, surface->h, 640, 400);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < p.height; ++y) {
      const int source = y * 400 / p.height;
      if (source >= 100 && source <= 101) {
        top = top < 0 ? y : top;
        bottom = y;
      }
    }
    auto* const away = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                   static_cast<ptrdiff_t>(p.y) * surface->pitch);
    const uint32_t kept = *away;
    *away = 0x123456u;
    ASSERT_TRUE(scaler.DrawChanges(frame, *surface, changed));
    EXPECT_EQ(*away, 0x123456u);
    *away = kept;
    EXPECT_EQ(changed.x, p.x);
    EXPECT_EQ(changed.y, p.y + top);
    EXPECT_EQ(changed.w, p.width);
    EXPECT_EQ(changed.h, bottom - top + 1);
    ExpectShowsFrame(*surface, frame);
    // Two rows far apart, as a scroll changes some rows and leaves others: the rows between
    // them, unchanged, are not drawn again.
    for (int x = 0; x < 640; ++x) {
      frame.rgba[10 * 640 + static_cast<size_t>(x)] ^= 0x00FFFFFFu;
      frame.rgba[300 * 640 + static_cast<size_t>(x)] ^= 0x0000FF00u;
    }
    int middle = 0;
    while (middle * 400 / p.height < 150)
      ++middle;
    auto* const between = reinterpret_cast<uint32_t*>(
        static_cast<uint8_t*>(surface->pixels) +
        static_cast<ptrdiff_t>(p.y + middle) * surface->pitch +
        static_cast<ptrdiff_t>(p.x) * static_cast<ptrdiff_t>(sizeof(uint32_t)));
    const uint32_t keptBetween = *between;
    *between = 0x654321u;
    ASSERT_TRUE(scaler.DrawChanges(frame, *surface, changed));
    EXPECT_EQ(*between, 0x654321u);
    *between = keptBetween;
    ExpectShowsFrame(*surface, frame);
    // A frame of another size, and another surface, are drawn whole.
    const machine::Frame other = MakeFrame(720, 400);
    ASSERT_TRUE(scaler.DrawChanges(other, *surface, changed));
    EXPECT_EQ(changed.h, surface->h);
    ExpectShowsFrame(*surface, other);
    SurfacePtr second = MakeSurface(640 * scale, 480 * scale, SDL_PIXELFORMAT_RGB888);
    std::memset(second->pixels, 0x5A, static_cast<size_t>(second->pitch) * second->h);
    ASSERT_TRUE(scaler.DrawChanges(other, *second, changed));
    EXPECT_EQ(changed.h, second->h);
    ExpectShowsFrame(*second, other);
  }
}

TEST(FrameScaler, LeavesAlonePixelFormatsItDoesNotWrite) {
  for (const uint32_t format : {SDL_PIXELFORMAT_INDEX8, SDL_PIXELFORMAT_RGB24}) {
    SurfacePtr surface = MakeSurface(64, 48, format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    std::memset(surface->pixels, 0x5A, static_cast<size_t>(surface->pitch) * surface->h);
    FrameScaler scaler;
    EXPECT_FALSE(FrameScaler::Supports(format));
    EXPECT_FALSE(scaler.Draw(MakeFrame(64, 40), *surface));
    EXPECT_EQ(static_cast<const uint8_t*>(surface->pixels)[0], 0x5A);
  }
}

}  // namespace
}  // namespace zentil::host
