#include "host/sdl/cpu_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentil::host {

bool FrameScaler::Supports(uint32_t pixelFormat) {
  if (SDL_ISPIXELFORMAT_INDEXED(pixelFormat) || SDL_ISPIXELFORMAT_FOURCC(pixelFormat))
    return false;
  const int bytes = SDL_BYTESPERPIXEL(pixelFormat);
  return bytes == 2 || bytes == 4;
}

void FrameScaler::Prepare(const machine::Frame& frame, const SDL_Surface& surface) {
  const SDL_PixelFormat& f = *surface.format;
  if (f.format != pixelFormat_) {
    pixelFormat_ = f.format;
    // What SDL_MapRGB does for a packed format, once for every channel value.
    for (uint32_t v = 0; v < 256; ++v) {
      red_[v] = (((v >> f.Rloss) << f.Rshift) & f.Rmask) | f.Amask;
      green_[v] = ((v >> f.Gloss) << f.Gshift) & f.Gmask;
      blue_[v] = ((v >> f.Bloss) << f.Bshift) & f.Bmask;
    }
    wholeBytes_ = f.BytesPerPixel == 4 && f.Rloss == 0 && f.Gloss == 0 && f.Bloss == 0 &&
                  f.Rmask == 0xFFu << f.Rshift && f.Gmask == 0xFFu << f.Gshift &&
                  f.Bmask == 0xFFu << f.Bshift;
    redShift_ = f.Rshift;
    greenShift_ = f.Gshift;
    blueShift_ = f.Bshift;
    alpha_ = f.Amask;
  }
  if (frame.width == frameWidth_ && frame.height == frameHeight_ && surface.w == surfaceWidth_ &&
      surface.h == surfaceHeight_) {
    return;
  }
  frameWidth_ = frame.width;
  frameHeight_ = frame.height;
  surfaceWidth_ = surface.w;
  surfaceHeight_ = surface.h;
  placement_ = PlaceFrame(surface.w, surface.h, frame.width, frame.height);
  const Placement& p = placement_;
  columns_.resize(static_cast<size_t>(p.width));
  for (int x = 0; x < p.width; ++x)
    columns_[static_cast<size_t>(x)] = FrameLineOf(x, p.width, frame.width);
  rows_.resize(static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    rows_[static_cast<size_t>(y)] = FrameLineOf(y, p.height, frame.height);
  line_.resize(static_cast<size_t>(frame.width));
}

bool FrameScaler::Draw(const machine::Frame& frame, SDL_Surface& surface) {
  if (!Supports(surface.format->format))
    return false;
  Prepare(frame, surface);
  const Placement& p = placement_;
  // The border: black above, below, left and right of the picture.
  const uint32_t black = Convert(0);
  const SDL_Rect border[4] = {
      {0, 0, surface.w, p.y},
      {0, p.y + p.height, surface.w, surface.h - p.y - p.height},
      {0, p.y, p.x, p.height},
      {p.x + p.width, p.y, surface.w - p.x - p.width, p.height},
  };
  for (const SDL_Rect& r : border) {
    if (r.w > 0 && r.h > 0)
      SDL_FillRect(&surface, &r, black);
  }
  if (p.width <= 0 || p.height <= 0)
    return true;
  const bool locked = SDL_MUSTLOCK(&surface);
  if (locked && SDL_LockSurface(&surface) != 0)
    return true;
  if (surface.format->BytesPerPixel == 4) {
    DrawPicture<uint32_t>(frame, surface, 0, frame.height - 1);
  } else {
    DrawPicture<uint16_t>(frame, surface, 0, frame.height - 1);
  }
  if (locked)
    SDL_UnlockSurface(&surface);
  Remember(frame, surface);
  return true;
}

bool FrameScaler::SameSurface(const SDL_Surface& surface) const {
  return surface.pixels == drawnPixels_ && surface.pitch == drawnPitch_ &&
         surface.w == surfaceWidth_ && surface.h == surfaceHeight_ &&
         surface.format->format == pixelFormat_;
}

void FrameScaler::Remember(const machine::Frame& frame, const SDL_Surface& surface) {
  drawn_.assign(frame.rgba.begin(),
                frame.rgba.begin() + static_cast<ptrdiff_t>(frame.width) * frame.height);
  drawnPixels_ = surface.pixels;
  drawnPitch_ = surface.pitch;
}

bool FrameScaler::DrawChanges(const machine::Frame& frame, SDL_Surface& surface,
                              SDL_Rect& changed) {
  const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  if (!Supports(surface.format->format) || !SameSurface(surface) || frame.width != frameWidth_ ||
      frame.height != frameHeight_ || drawn_.size() != pixels) {
    changed = {0, 0, surface.w, surface.h};
    return Draw(frame, surface);
  }
  // The frame rows that differ from the frame drawn last, first to last.
  const size_t fw = static_cast<size_t>(frame.width);
  int first = -1;
  int last = -1;
  changedRows_.assign(static_cast<size_t>(frame.height), 0);
  for (int y = 0; y < frame.height; ++y) {
    const size_t at = static_cast<size_t>(y) * fw;
    if (std::memcmp(&frame.rgba[at], &drawn_[at], fw * sizeof(uint32_t)) != 0) {
      changedRows_[static_cast<size_t>(y)] = 1;
      if (first < 0)
        first = y;
      last = y;
    }
  }
  changed = {0, 0, 0, 0};
  if (first < 0)
    return true;
  const Placement& p = placement_;
  if (p.width > 0 && p.height > 0) {
    const bool locked = SDL_MUSTLOCK(&surface);
    if (locked && SDL_LockSurface(&surface) != 0)
      return true;
    if (surface.format->BytesPerPixel == 4) {
      DrawPicture<uint32_t>(frame, surface, first, last, changedRows_.data());
    } else {
      DrawPicture<uint16_t>(frame, surface, first, last, changedRows_.data());
    }
    if (locked)
      SDL_UnlockSurface(&surface);
    // The picture rows that show frame rows first to last.
    int top = p.height;
    int bottom = -1;
    for (int y = 0; y < p.height; ++y) {
      const int source = rows_[static_cast<size_t>(y)];
      if (source >= first && source <= last) {
        top = std::min(top, y);
        bottom = y;
      }
    }
    if (bottom >= top)
      changed = {p.x, p.y + top, p.width, bottom - top + 1};
  }
  for (int y = first; y <= last; ++y) {
    const size_t at = static_cast<size_t>(y) * fw;
    if (changedRows_[static_cast<size_t>(y)] != 0)
      std::memcpy(&drawn_[at], &frame.rgba[at], fw * sizeof(uint32_t));
  }
  return true;
}

namespace {

// A frame row into a format of 8 bits a channel: the channel moves are constants for the two
// layouts displays use (red at bit 16 as X11 and most others give it, red at bit 0), so the
// compiler turns them into a few masks and shifts over many pixels at once.
template <uint32_t kRed, uint32_t kGreen, uint32_t kBlue>
uint32_t Shift(uint32_t p, uint32_t alpha) {
  return ((p & 0xFFu) << kRed) | (((p >> 8) & 0xFFu) << kGreen) | (((p >> 16) & 0xFFu) << kBlue) |
         alpha;
}

// Eight pixels a step, which the compiler writes as vector operations even where it would not
// vectorise a loop of unknown length.
template <uint32_t kRed, uint32_t kGreen, uint32_t kBlue>
void ShiftLine(const uint32_t* __restrict in, uint32_t* __restrict out, size_t count,
               uint32_t alpha) {
  size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    for (size_t k = 0; k < 8; ++k)
      out[x + k] = Shift<kRed, kGreen, kBlue>(in[x + k], alpha);
  }
  for (; x < count; ++x)
    out[x] = Shift<kRed, kGreen, kBlue>(in[x], alpha);
}

void ShiftLine(const uint32_t* __restrict in, uint32_t* __restrict out, size_t count, uint32_t red,
               uint32_t green, uint32_t blue, uint32_t alpha) {
  if (red == 16 && green == 8 && blue == 0)
    return ShiftLine<16, 8, 0>(in, out, count, alpha);
  if (red == 0 && green == 8 && blue == 16)
    return ShiftLine<0, 8, 16>(in, out, count, alpha);
  for (size_t x = 0; x < count; ++x) {
    const uint32_t p = in[x];
    out[x] = ((p & 0xFFu) << red) | (((p >> 8) & 0xFFu) << green) | (((p >> 16) & 0xFFu) << blue) |
             alpha;
  }
}

}  // namespace

void FrameScaler::ConvertLine(const uint32_t* in, size_t count) {
  uint32_t* out = line_.data();
  if (wholeBytes_) {
    ShiftLine(in, out, count, redShift_, greenShift_, blueShift_, alpha_);
    return;
  }
  for (size_t x = 0; x < count; ++x)
    out[x] = Convert(in[x]);
}

namespace {

// One converted frame row widened by a whole factor known when compiling, so that the copies of
// a pixel are written without a loop of their own.
template <int kFactor, typename Pixel>
void Widen(const uint32_t* __restrict line, size_t count, Pixel* __restrict out) {
  constexpr auto kCopies = static_cast<size_t>(kFactor);
  size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    for (size_t i = 0; i < 8; ++i) {
      for (size_t k = 0; k < kCopies; ++k)
        out[(x + i) * kCopies + k] = static_cast<Pixel>(line[x + i]);
    }
  }
  for (; x < count; ++x) {
    for (size_t k = 0; k < kCopies; ++k)
      out[x * kCopies + k] = static_cast<Pixel>(line[x]);
  }
}

// Four copies of each 32-bit pixel are one store of four lanes, two copies of two pixels another.
using FourPixels = uint32_t __attribute__((vector_size(16)));

template <>
void Widen<4, uint32_t>(const uint32_t* __restrict line, size_t count, uint32_t* __restrict out) {
  for (size_t x = 0; x < count; ++x) {
    const uint32_t p = line[x];
    const FourPixels copies = {p, p, p, p};
    std::memcpy(out + 4 * x, &copies, sizeof copies);
  }
}

template <>
void Widen<2, uint32_t>(const uint32_t* __restrict line, size_t count, uint32_t* __restrict out) {
  size_t x = 0;
  for (; x + 2 <= count; x += 2) {
    const FourPixels copies = {line[x], line[x], line[x + 1], line[x + 1]};
    std::memcpy(out + 2 * x, &copies, sizeof copies);
  }
  for (; x < count; ++x)
    out[2 * x] = out[2 * x + 1] = line[x];
}

// A picture larger than this does not stay in the caches between frames: its rows are written
// past them.
constexpr size_t kStreamedPictureBytes = size_t{8} << 20;

// Copies `bytes` into the window's surface, past the caches where the processor can (`stream`):
// the surface is read next by the display, not by this program, and a large window's picture
// does not fit the caches anyway, so plain stores would first read every line of it from memory.
void StreamOut(uint8_t* out, const uint8_t* in, size_t bytes, bool stream) {
#if defined(__SSE2__)
  if (!stream) {
    std::memcpy(out, in, bytes);
    return;
  }
  while (bytes > 0 && (reinterpret_cast<uintptr_t>(out) & 15u) != 0) {
    *out++ = *in++;
    --bytes;
  }
  for (; bytes >= 16; bytes -= 16, out += 16, in += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
  }
#endif
  (void)stream;
  std::memcpy(out, in, bytes);
}

// Makes the surface's streamed stores seen by whoever reads it next.
void StreamedOut() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

// Each frame row is converted and widened once, and streamed out to every picture row that
// shows it.
template <typename Pixel>
void FrameScaler::DrawPicture(const machine::Frame& frame, SDL_Surface& surface, int firstRow,
                              int lastRow, const uint8_t* changed) {
  const Placement& p = placement_;
  const size_t fw = static_cast<size_t>(frame.width);
  const size_t rowBytes = static_cast<size_t>(p.width) * sizeof(Pixel);
  const int factor = p.width % frame.width == 0 ? p.width / frame.width : 0;
  uint8_t* const picture = static_cast<uint8_t*>(surface.pixels) +
                           static_cast<ptrdiff_t>(p.y) * surface.pitch +
                           static_cast<ptrdiff_t>(p.x) * static_cast<ptrdiff_t>(sizeof(Pixel));
  wide_.resize((rowBytes + sizeof(uint32_t) - 1) / sizeof(uint32_t));
  auto* const out = reinterpret_cast<Pixel*>(wide_.data());
  const bool stream = rowBytes * static_cast<size_t>(p.height) > kStreamedPictureBytes;
  int shownRow = -1;
  for (int y = 0; y < p.height; ++y) {
    uint8_t* const row = picture + static_cast<ptrdiff_t>(y) * surface.pitch;
    const int source = rows_[static_cast<size_t>(y)];
    // A row that shows the frame row it showed before is left as it is (a scroll moves most
    // rows, but the blank ones between pictures and the status line keep theirs).
    if (source < firstRow || source > lastRow ||
        (changed != nullptr && changed[static_cast<size_t>(source)] == 0))
      continue;
    if (source == shownRow) {
      StreamOut(row, reinterpret_cast<const uint8_t*>(out), rowBytes, stream);
      continue;
    }
    shownRow = source;
    ConvertLine(&frame.rgba[static_cast<size_t>(source) * fw], fw);
    const uint32_t* line = line_.data();
    switch (factor) {
      case 1:
        Widen<1>(line, fw, out);
        break;
      case 2:
        Widen<2>(line, fw, out);
        break;
      case 3:
        Widen<3>(line, fw, out);
        break;
      case 4:
        Widen<4>(line, fw, out);
        break;
      default:
        for (int x = 0; x < p.width; ++x)
          out[x] = static_cast<Pixel>(line[static_cast<size_t>(columns_[static_cast<size_t>(x)])]);
        break;
    }
    StreamOut(row, reinterpret_cast<const uint8_t*>(out), rowBytes, stream);
  }
  if (stream)
    StreamedOut();
}

std::unique_ptr<CpuPresenter> CpuPresenter::Open(SDL_Window* window, std::string& error) {
  // Left to itself, SDL would back the window's surface with a texture of its accelerated
  // renderer, which on these displays is the software rasteriser this path is there to avoid.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  if (!FrameScaler::Supports(surface->format->format)) {
    error = std::string("the window's pixel format ") +
            SDL_GetPixelFormatName(surface->format->format) + " is not one the host draws";
    return nullptr;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  return std::unique_ptr<CpuPresenter>(new CpuPresenter(window));
}

void CpuPresenter::Present(const machine::Frame& frame, bool whole) {
  // The surface is made again by SDL when the window's size changes; asking for it every time
  // is how that is seen.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr)
    return;
  if (whole) {
    if (scaler_.Draw(frame, *surface))
      SDL_UpdateWindowSurface(window_);
    return;
  }
  // A blinking cursor or a moved list bar changes a few rows: only those are drawn and sent.
  SDL_Rect changed{};
  if (scaler_.DrawChanges(frame, *surface, changed) && changed.w > 0 && changed.h > 0)
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

}  // namespace zentil::host
