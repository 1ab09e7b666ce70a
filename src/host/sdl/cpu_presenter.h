// The window's CPU path: frames drawn by the host into the window's own surface, for displays
// without a graphics processor, where SDL's renderer would scale every frame through a software
// rasteriser on a dozen threads. The picture is placed as the renderer places it (the 4:3 shape,
// whole multiples where they fit); each window pixel is the frame pixel its row and column map
// to, with no smoothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/layout.h"
#include "machine/host.h"

struct SDL_Rect;
struct SDL_Surface;
struct SDL_Window;

namespace zentil::host {

// Scales frames into a surface of packed RGB pixels, 2 or 4 bytes each (every format a window
// surface has on a true-colour display). The tables and maps it needs are made again only when
// the surface's format or size or the frame's size change, so drawing a frame allocates nothing.
class FrameScaler {
 public:
  // Draws `frame` into `surface`: the picture at its placement, black around it. Returns false,
  // drawing nothing, when the surface's format is not one it writes.
  bool Draw(const machine::Frame& frame, SDL_Surface& surface);

  // The same where the surface still holds the last frame drawn into it: only the picture rows
  // whose frame rows differ from that frame's are drawn again, and `changed` gets the band of
  // surface rows drawn (of height 0 when nothing changed). Where anything else changed (the
  // surface, the frame's size), the whole surface is drawn, and `changed` is all of it.
  bool DrawChanges(const machine::Frame& frame, SDL_Surface& surface, SDL_Rect& changed);

  // Whether it can write pixels of `pixelFormat` (an SDL_PIXELFORMAT_* value).
  static bool Supports(uint32_t pixelFormat);

 private:
  void Prepare(const machine::Frame& frame, const SDL_Surface& surface);
  uint32_t Convert(uint32_t rgba) const {
    return red_[rgba & 0xFFu] | green_[(rgba >> 8) & 0xFFu] | blue_[(rgba >> 16) & 0xFFu];
  }
  void ConvertLine(const uint32_t* in, size_t count);
  // Draws the picture rows that show frame rows firstRow to lastRow, of those only the ones
  // `changed` marks where it is given.
  template <typename Pixel>
  void DrawPicture(const machine::Frame& frame, SDL_Surface& surface, int firstRow, int lastRow,
                   const uint8_t* changed = nullptr);
  // Whether `surface` is the one drawn into last, at the same place and size.
  bool SameSurface(const SDL_Surface& surface) const;
  void Remember(const machine::Frame& frame, const SDL_Surface& surface);

  // The surface's pixel for each frame channel value; the red table carries the opaque alpha.
  std::array<uint32_t, 256> red_{};
  std::array<uint32_t, 256> green_{};
  std::array<uint32_t, 256> blue_{};
  uint32_t pixelFormat_ = 0;
  // Formats with 8 bits a channel (nearly every display) take each channel by a shift instead,
  // which the compiler does for many pixels at once.
  bool wholeBytes_ = false;
  uint32_t redShift_ = 0;
  uint32_t greenShift_ = 0;
  uint32_t blueShift_ = 0;
  uint32_t alpha_ = 0;

  int frameWidth_ = 0;
  int frameHeight_ = 0;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  Placement placement_;
  std::vector<int> columns_;    // the frame column of each picture column
  std::vector<int> rows_;       // the frame row of each picture row
  std::vector<uint32_t> line_;  // one frame row in the surface's format
  std::vector<uint32_t> wide_;  // that row widened to the picture, as the surface holds it

  // The frame drawn last and the surface it went into, for drawing only what changed.
  std::vector<uint32_t> drawn_;
  std::vector<uint8_t> changedRows_;  // 1 for each frame row that differs from it
  const void* drawnPixels_ = nullptr;
  int drawnPitch_ = 0;
};

class CpuPresenter {
 public:
  // Returns null, with the reason in `error`, when the window has no surface the host can draw
  // into (a display that offers none, or one with a palette).
  static std::unique_ptr<CpuPresenter> Open(SDL_Window* window, std::string& error);

  // Draws `frame` into the window and shows it: all of it when `whole` (the window was uncovered
  // or changed), else the rows that changed since the frame presented last.
  void Present(const machine::Frame& frame, bool whole = true);

 private:
  explicit CpuPresenter(SDL_Window* window) : window_(window) {}
  SDL_Window* window_;
  FrameScaler scaler_;
};

}  // namespace zentil::host
