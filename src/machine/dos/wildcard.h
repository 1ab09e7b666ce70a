// DOS wildcard matching. DOS matches a search pattern in the 11-character form of a directory
// entry: 8 name characters and 3 extension characters, each padded with blanks. A "*" fills the
// rest of its part with "?", and "?" matches any character, the padding blank included, so "?"
// also matches nothing at the end of a part; "*" alone therefore matches only names without an
// extension, and "*.*" matches every name.
#pragma once

#include <array>
#include <string_view>

namespace zentil::machine {

using FcbName = std::array<char, 11>;

// The 11-character form of a DOS name ("ART.ANS" -> "ART     ANS"); "." and ".." keep their dots
// in the name part, as their directory entries do.
FcbName ToFcbName(std::string_view dosName);

// The template of a search pattern, upper-cased; characters past the 8th of the name or the 3rd
// of the extension are ignored, as DOS ignores them.
FcbName MakeSearchTemplate(std::string_view pattern);

bool MatchesTemplate(const FcbName& pattern, const FcbName& name);

bool HasWildcards(std::string_view text);

}  // namespace zentil::machine
