// The window's CPU path: one frame scaled into a window surface, for the sizes a user meets (the
// monitor picture at one and two times, full screen) and the two text frame widths. The surface
// is in memory, so this is the host's own work without the display's.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "host/sdl/cpu_presenter.h"

namespace zentil::host {
namespace {

void BM_ScaleFrame(benchmark::State& state) {
  const int frameWidth = static_cast<int>(state.range(0));
  const int surfaceWidth = static_cast<int>(state.range(1));
  const int surfaceHeight = static_cast<int>(state.range(2));
  machine::Frame frame;
  frame.width = frameWidth;
  frame.height = 400;
  frame.rgba.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
  uint32_t seed = 1;
  for (uint32_t& pixel : frame.rgba) {
    seed = seed * 1103515245u + 12345u;
    pixel = (seed >> 8) | 0xFF000000u;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, surfaceWidth, surfaceHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (surface == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  FrameScaler scaler;
  for (auto _ : state) {
    scaler.Draw(frame, *surface);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_ScaleFrame)
    ->Args({640, 640, 480})
    ->Args({720, 640, 480})
    ->Args({640, 1280, 960})
    ->Args({720, 1280, 960})
    ->Args({720, 1920, 1080})
    ->Args({640, 2560, 1920});

}  // namespace
}  // namespace zentil::host
