// Which renderer SDL would give the window, found out in a child process. Knowing it takes a
// renderer, and an OpenGL renderer drawn by a software rasteriser starts that rasteriser's
// threads, which then live as long as the display connection does; in a child they end with it,
// and the window of the program itself never loads OpenGL unless it draws through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/sdl/presenter_choice.h"

struct SDL_Renderer;

namespace zentil::host {

struct RendererDescription {
  std::string driver;
  bool softwareFlag = false;
  std::string glRenderer;

  RendererFacts Facts() const { return {driver, softwareFlag, glRenderer}; }
  friend bool operator==(const RendererDescription&, const RendererDescription&) = default;
};

// What SDL says about `renderer`; for an OpenGL one, whose context is current once it is made,
// also its GL_RENDERER string.
RendererDescription DescribeRenderer(SDL_Renderer* renderer);

// The description as the child sends it, and back; nothing for text that is not one.
std::string EncodeDescription(const RendererDescription& description);
std::optional<RendererDescription> DecodeDescription(std::string_view text);

// Starts SDL's video in a child process with `initVideo`, makes a hidden window with the
// renderer SDL chooses for it, and returns the description. Nothing when the child cannot make
// one, fails, or has not answered within `timeoutMs`. To be called before this process starts
// SDL's video, so that the child shares none of its state.
std::optional<RendererDescription> ProbeRendererInChild(bool (*initVideo)(std::string& error),
                                                        int timeoutMs);

}  // namespace zentil::host
