#include "host/sdl/xms_environment.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace zentil::host {

std::string ApplyXmsEnvironment(const char* value, std::span<const std::string_view> args,
                                RunOptions& run) {
  if (value == nullptr)
    return {};
  const bool optionGiven = std::any_of(args.begin(), args.end(), [](std::string_view a) {
    return a == "--xms" || a.starts_with("--xms=");
  });
  if (optionGiven)
    return {};
  const std::string_view text(value);
  uint32_t kb = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kb);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || kb > 65535) {
    return std::string(kXmsEnvironmentVariable) + " needs a number of KB from 0 to 65535, not '" +
           std::string(text) + "'";
  }
  run.xmsKb = kb;
  return {};
}

}  // namespace zentil::host
