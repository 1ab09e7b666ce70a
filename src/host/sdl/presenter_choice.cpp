#include "host/sdl/presenter_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zentil::host {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::optional<PresenterRequest> ParsePresenterRequest(std::string_view text) {
  const std::string lower = Lower(text);
  if (lower == "auto")
    return PresenterRequest::kAuto;
  if (lower == "gpu")
    return PresenterRequest::kGpu;
  if (lower == "cpu")
    return PresenterRequest::kCpu;
  return std::nullopt;
}

std::string ResolvePresenterRequest(const std::optional<std::string>& option,
                                    const char* environment, PresenterRequest& request) {
  if (option) {
    const std::optional<PresenterRequest> parsed = ParsePresenterRequest(*option);
    if (!parsed)
      return "--presenter takes auto, gpu or cpu, not '" + *option + "'";
    request = *parsed;
    return {};
  }
  if (environment != nullptr && *environment != '\0') {
    const std::optional<PresenterRequest> parsed = ParsePresenterRequest(environment);
    if (!parsed) {
      return std::string(kPresenterEnvironmentVariable) + " takes auto, gpu or cpu, not '" +
             environment + "'";
    }
    request = *parsed;
    return {};
  }
  request = PresenterRequest::kAuto;
  return {};
}

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  // Mesa's gallium drivers llvmpipe and softpipe, its classic swrast ("Software Rasterizer"),
  // and zink over the Vulkan software driver lavapipe name themselves so.
  static constexpr std::array<std::string_view, 5> kNames = {"llvmpipe", "softpipe", "swrast",
                                                             "software rasterizer", "lavapipe"};
  const std::string lower = Lower(glRenderer);
  return std::any_of(kNames.begin(), kNames.end(),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

Presenter ChoosePresenter(PresenterRequest request, const RendererFacts& renderer) {
  switch (request) {
    case PresenterRequest::kGpu:
      return Presenter::kGpu;
    case PresenterRequest::kCpu:
      return Presenter::kCpu;
    case PresenterRequest::kAuto:
      break;
  }
  if (renderer.softwareFlag || Lower(renderer.driver) == "software")
    return Presenter::kCpu;
  return IsSoftwareRasteriser(renderer.glRenderer) ? Presenter::kCpu : Presenter::kGpu;
}

}  // namespace zentil::host
