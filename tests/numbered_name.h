// Names of generated test files and lines: a prefix, a number and a suffix ("F1000.ANS").
#pragma once

#include <string>
#include <string_view>

namespace zentil::test {

// Built by appending to a string that starts as the prefix: the form `"F" + std::to_string(i)`
// inserts into a temporary, where GCC 12 at -O3 reports an overlap in the inlined copy that
// cannot happen (-Wrestrict).
inline std::string NumberedName(std::string_view prefix, int number, std::string_view suffix = {}) {
  std::string name(prefix);
  name += std::to_string(number);
  name += suffix;
  return name;
}

}  // namespace zentil::test
