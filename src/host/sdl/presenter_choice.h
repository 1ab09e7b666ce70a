// How the window puts frames on the screen, and how that is chosen. With a graphics processor
// the frame goes to SDL's renderer as a texture, which the GPU scales and smooths. Without one
// (a virtual machine, a remote desktop, a display whose OpenGL is Mesa's software rasteriser),
// the renderer would run that same work through a software rasteriser on a dozen host threads;
// there the window draws the frame itself, with a plain integer scaler on the main thread, into
// the window's own surface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentil::host {

enum class Presenter {
  kGpu,  // SDL's renderer: a streaming texture, scaled and smoothed by the renderer
  kCpu   // the host's own scaler into the window's surface
};

// What the user asked for: the option --presenter or the environment variable, else auto.
enum class PresenterRequest { kAuto, kGpu, kCpu };

inline constexpr const char* kPresenterEnvironmentVariable = "ZENTIL_PRESENTER";

// "auto", "gpu" or "cpu" (in any case); nothing for anything else.
std::optional<PresenterRequest> ParsePresenterRequest(std::string_view text);

// The request from the option's value (nothing when not given) and the environment variable's
// (null or empty when not set); the option wins. Returns an error text for a value that is not
// one of the three.
std::string ResolvePresenterRequest(const std::optional<std::string>& option,
                                    const char* environment, PresenterRequest& request);

// What SDL says about the renderer it gave the window.
struct RendererFacts {
  std::string_view driver;      // SDL's name for the render driver: "opengl", "software", ...
  bool softwareFlag = false;    // SDL reports the renderer as a software fallback
  std::string_view glRenderer;  // GL_RENDERER of an OpenGL driver's context, empty otherwise
};

// Whether an OpenGL renderer string names a rasteriser that runs on the host's processors.
bool IsSoftwareRasteriser(std::string_view glRenderer);

// The presenter for `request` on that renderer: the CPU path where the renderer is SDL's own
// software renderer or OpenGL drawn by a software rasteriser, the GPU path everywhere else, and
// whatever the user forced.
Presenter ChoosePresenter(PresenterRequest request, const RendererFacts& renderer);

}  // namespace zentil::host
