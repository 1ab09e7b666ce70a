// The window front end's other way to size the XMS driver: the environment variable
// ZENTIL_XMS_KB, for runs started through `make run`, where no option reaches the program.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/headless/runner.h"

namespace zentil::host {

inline constexpr const char* kXmsEnvironmentVariable = "ZENTIL_XMS_KB";

// Takes the variable's `value` (null when it is not set) into `run.xmsKb`: a number of KB from 0
// to 65535, 0 meaning no driver. An --xms option among `args` wins over the variable. Returns an
// error text, or empty when the value was taken or there was nothing to take.
std::string ApplyXmsEnvironment(const char* value, std::span<const std::string_view> args,
                                RunOptions& run);

}  // namespace zentil::host
