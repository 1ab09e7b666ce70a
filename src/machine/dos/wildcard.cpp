#include "machine/dos/wildcard.h"

#include "machine/dos/names.h"

namespace zentil::machine {

namespace {

// Copies one part of a pattern or name into `out` (`width` characters, blank-padded); "*" fills
// the remaining places with "?".
void FillPart(std::string_view part, char* out, size_t width) {
  for (size_t i = 0; i < width; ++i)
    out[i] = ' ';
  for (size_t i = 0; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      for (size_t j = i; j < width; ++j)
        out[j] = '?';
      return;
    }
    out[i] = part[i];
  }
}

FcbName Split(std::string_view text) {
  FcbName out;
  if (text == "." || text == "..") {
    FillPart(text, out.data(), 8);
    FillPart({}, out.data() + 8, 3);
    return out;
  }
  const std::string upper = UpperAscii(text);
  const std::string_view view = upper;
  const size_t dot = view.find('.');
  FillPart(view.substr(0, dot), out.data(), 8);
  FillPart(dot == std::string_view::npos ? std::string_view{} : view.substr(dot + 1),
           out.data() + 8, 3);
  return out;
}

}  // namespace

FcbName ToFcbName(std::string_view dosName) {
  return Split(dosName);
}

FcbName MakeSearchTemplate(std::string_view pattern) {
  return Split(pattern);
}

bool MatchesTemplate(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i])
      return false;
  }
  return true;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("?*") != std::string_view::npos;
}

}  // namespace zentil::machine
