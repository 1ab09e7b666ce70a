// Whole frames compared pixel for pixel with baseline PNGs kept in the tree. Run with
// ZENTIL_UPDATE_GOLDEN=1 to write new baselines; a mismatch leaves this run's frame and a diff
// image (red where they differ, the baseline dimmed elsewhere) in the build folder's golden-diff/.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/headless/png.h"
#include "machine/host.h"

namespace zentil::testing {

inline machine::Frame GoldenDiffImage(const machine::Frame& expected,
                                      const machine::Frame& actual) {
  machine::Frame d;
  d.width = std::max(expected.width, actual.width);
  d.height = std::max(expected.height, actual.height);
  d.rgba.assign(static_cast<size_t>(d.width) * static_cast<size_t>(d.height), 0xFF0000FFu);
  for (int y = 0; y < std::min(expected.height, actual.height); ++y) {
    for (int x = 0; x < std::min(expected.width, actual.width); ++x) {
      const uint32_t e = expected.At(x, y);
      d.rgba[static_cast<size_t>(y) * d.width + x] =
          e == actual.At(x, y) ? ((e >> 2) & 0x003F3F3Fu) | 0xFF000000u : 0xFF0000FFu;
    }
  }
  return d;
}

// Compares `frame` with `folder`/`name`.png, `folder` relative to the source tree
// ("tests/viewer/golden").
inline void ExpectGoldenFrame(const machine::Frame& frame, const std::string& folder,
                              const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(ZENTIL_SOURCE_DIR) / folder / (name + ".png");
  const char* update = std::getenv("ZENTIL_UPDATE_GOLDEN");
  std::string error;
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(host::WritePng(path.string(), frame, &error)) << error;
    return;
  }
  machine::Frame expected;
  ASSERT_TRUE(host::ReadPng(path.string(), &expected, &error))
      << error << " (ZENTIL_UPDATE_GOLDEN=1 writes the baseline)";
  long differing = 0;
  const bool sameSize = expected.width == frame.width && expected.height == frame.height;
  if (sameSize) {
    for (size_t i = 0; i < frame.rgba.size(); ++i)
      differing += expected.rgba[i] != frame.rgba[i];
  }
  if (sameSize && differing == 0)
    return;
  const std::filesystem::path dir = std::filesystem::path(ZENTIL_BINARY_DIR) / "golden-diff";
  std::filesystem::create_directories(dir);
  host::WritePng((dir / (name + ".png")).string(), frame);
  host::WritePng((dir / (name + "_diff.png")).string(), GoldenDiffImage(expected, frame));
  ADD_FAILURE() << name << ": " << frame.width << "x" << frame.height << " against "
                << expected.width << "x" << expected.height
                << (differing > 0 ? ", " + std::to_string(differing) + " pixels differ" : "")
                << "; see " << dir.string();
}

}  // namespace zentil::testing
