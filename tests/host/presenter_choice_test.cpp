#include "host/sdl/presenter_choice.h"

#include <gtest/gtest.h>

namespace zentil::host {
namespace {

TEST(PresenterChoice, DrawsOnTheCpuWhereTheRendererIsASoftwareOne) {
  struct Case {
    PresenterRequest request;
    RendererFacts renderer;
    Presenter expected;
  };
  constexpr auto kAuto = PresenterRequest::kAuto;
  const Case cases[] = {
      // Mesa's software rasterisers, as their OpenGL contexts name themselves.
      {kAuto, {"opengl", false, "llvmpipe (LLVM 15.0.6, 256 bits)"}, Presenter::kCpu},
      {kAuto, {"opengles2", false, "llvmpipe (LLVM 11.0.1, 128 bits)"}, Presenter::kCpu},
      {kAuto, {"opengl", false, "softpipe"}, Presenter::kCpu},
      {kAuto, {"opengl", false, "Mesa X11 swrast"}, Presenter::kCpu},
      {kAuto, {"opengl", false, "Software Rasterizer"}, Presenter::kCpu},
      {kAuto, {"opengl", false, "zink (Vulkan: lavapipe)"}, Presenter::kCpu},
      {kAuto, {"opengl", false, "LLVMPIPE"}, Presenter::kCpu},
      // SDL's own software renderer, by name or by its flag.
      {kAuto, {"software", true, ""}, Presenter::kCpu},
      {kAuto, {"software", false, ""}, Presenter::kCpu},
      {kAuto, {"direct3d", true, ""}, Presenter::kCpu},
      // Real graphics processors, and virtual ones that hand the work to the host's.
      {kAuto, {"opengl", false, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, Presenter::kGpu},
      {kAuto,
       {"opengl", false, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)"},
       Presenter::kGpu},
      {kAuto, {"opengl", false, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2"}, Presenter::kGpu},
      {kAuto, {"opengles2", false, "virgl (Mesa Intel(R) Iris(R) Xe Graphics)"}, Presenter::kGpu},
      {kAuto, {"opengl", false, "SVGA3D; build: RELEASE;  LLVM;"}, Presenter::kGpu},
      // A renderer that says nothing about itself keeps the renderer's path, as before.
      {kAuto, {"opengl", false, ""}, Presenter::kGpu},
      {kAuto, {"metal", false, ""}, Presenter::kGpu},
      {kAuto, {"", false, ""}, Presenter::kGpu},
      // What the user forces wins over what the renderer is.
      {PresenterRequest::kGpu,
       {"opengl", false, "llvmpipe (LLVM 15.0.6, 256 bits)"},
       Presenter::kGpu},
      {PresenterRequest::kGpu, {"software", true, ""}, Presenter::kGpu},
      {PresenterRequest::kCpu,
       {"opengl", false, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2"},
       Presenter::kCpu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePresenter(c.request, c.renderer), c.expected)
        << c.renderer.driver << " / " << c.renderer.glRenderer;
  }
}

TEST(PresenterChoice, TheOptionWinsOverTheEnvironmentAndBadValuesAreRefused) {
  struct Case {
    std::optional<std::string> option;
    const char* environment;
    PresenterRequest expected;
    std::string error;
  };
  const Case cases[] = {
      {std::nullopt, nullptr, PresenterRequest::kAuto, ""},
      {std::nullopt, "", PresenterRequest::kAuto, ""},
      {std::nullopt, "cpu", PresenterRequest::kCpu, ""},
      {std::nullopt, "GPU", PresenterRequest::kGpu, ""},
      {std::nullopt, "Auto", PresenterRequest::kAuto, ""},
      {"gpu", "cpu", PresenterRequest::kGpu, ""},
      {"auto", "cpu", PresenterRequest::kAuto, ""},
      {"cpu", nullptr, PresenterRequest::kCpu, ""},
      {"opengl", nullptr, PresenterRequest::kAuto,
       "--presenter takes auto, gpu or cpu, not 'opengl'"},
      {"", "cpu", PresenterRequest::kAuto, "--presenter takes auto, gpu or cpu, not ''"},
      {std::nullopt, "soft", PresenterRequest::kAuto,
       "ZENTIL_PRESENTER takes auto, gpu or cpu, not 'soft'"},
      {"cpu", "soft", PresenterRequest::kCpu, ""},
  };
  for (const Case& c : cases) {
    PresenterRequest request = PresenterRequest::kAuto;
    EXPECT_EQ(ResolvePresenterRequest(c.option, c.environment, request), c.error)
        << c.option.value_or("(none)");
    if (c.error.empty()) {
      EXPECT_EQ(request, c.expected) << c.option.value_or("(none)");
    }
  }
}

}  // namespace
}  // namespace zentil::host
