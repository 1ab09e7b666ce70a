#include "host/export/path_list.h"

namespace zentil::host {

std::vector<std::string> ReadPathList(std::istream& in, char separator) {
  std::vector<std::string> paths;
  for (std::string entry; std::getline(in, entry, separator);) {
    if (!entry.empty())
      paths.push_back(std::move(entry));
  }
  return paths;
}

}  // namespace zentil::host
