// Feeds arbitrary bytes to DOS's name handling: split at NUL bytes and slashes, as a directory's
// host names they must each get a unique upper-case 8.3 name (or none), the same whatever order
// they come in; whole, as a DOS path and as a search pattern, they must parse without harm.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/drives.h"
#include "machine/dos/names.h"
#include "machine/dos/wildcard.h"

using namespace zentil::machine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> names;
  std::string current;
  for (char c : input) {
    if (c == '\0' || c == '/') {
      if (!current.empty())
        names.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty())
    names.push_back(current);
  // A directory holds each name once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());

  const std::vector<std::string> aliases = AssignAliases(names);
  if (aliases.size() != names.size())
    std::abort();
  std::set<std::string> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& alias = aliases[i];
    if (alias.empty())
      continue;
    if (!FitsEightDotThree(alias) || alias != UpperAscii(alias))
      std::abort();
    if (!seen.insert(alias).second)
      std::abort();
    // A name that fits keeps its letters unless another spelling of it took them first.
    if (FitsEightDotThree(names[i]) && alias != UpperAscii(names[i]) &&
        alias.find('~') == std::string::npos) {
      std::abort();
    }
  }
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  const std::vector<std::string> again = AssignAliases(reversed);
  for (size_t i = 0; i < names.size(); ++i) {
    if (again[names.size() - 1 - i] != aliases[i])
      std::abort();
  }

  DosPath path;
  if (ParseDosPath(input, path) == DosError::kNone) {
    for (const std::string& part : path.parts) {
      if (part.empty() || part.find_first_of("\\/") != std::string::npos)
        std::abort();
    }
  }
  const FcbName pattern = MakeSearchTemplate(input);
  for (const std::string& alias : aliases) {
    if (!alias.empty())
      MatchesTemplate(pattern, ToFcbName(alias));
  }
  return 0;
}
