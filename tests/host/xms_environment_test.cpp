#include "host/sdl/xms_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zentil::host {
namespace {

TEST(XmsEnvironment, SizesTheDriverUnlessTheCommandLineDoes) {
  struct Case {
    const char* value;
    std::vector<std::string_view> args;
    uint32_t xmsKb;  // after applying, from 12345
    bool error;
  };
  const std::vector<Case> cases = {
      {nullptr, {}, 12345, false},
      {"0", {}, 0, false},
      {"65535", {}, 65535, false},
      {"1024", {"--dir", "/art"}, 1024, false},
      {"0", {"--xms", "64"}, 12345, false},
      {"0", {"--xms=64"}, 12345, false},
      {"65536", {}, 12345, true},
      {"", {}, 12345, true},
      {"-1", {}, 12345, true},
      {"12k", {}, 12345, true},
      {" 1", {}, 12345, true},
  };
  for (const Case& c : cases) {
    RunOptions run;
    run.xmsKb = 12345;
    const std::string error = ApplyXmsEnvironment(c.value, c.args, run);
    EXPECT_EQ(run.xmsKb, c.xmsKb) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(!error.empty(), c.error) << (c.value ? c.value : "(unset)") << ": " << error;
  }
}

}  // namespace
}  // namespace zentil::host
