// --files-from: the paths to export as a list, one a line or, with -0, each ended by a NUL (as
// `find -print0` writes them, for names that hold a line break).
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace zentil::host {

// Every non-empty entry of `in`, as it stands: no blanks are trimmed, since a name may hold them.
std::vector<std::string> ReadPathList(std::istream& in, char separator);

}  // namespace zentil::host
