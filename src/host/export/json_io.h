// JSON as zentil-export writes it: keys in the order they are set, one line, UTF-8 kept as it is,
// and the bytes of a host file name that are not UTF-8 shown as U+FFFD instead of ending the run.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "host/export/piece_record.h"

namespace zentil::host {

using Json = nlohmann::ordered_json;

inline std::string DumpJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The fields by the names the manifest gives them.
void to_json(Json& j, const SauceFields& f);
void from_json(const Json& j, SauceFields& f);
void to_json(Json& j, const PieceFacts& f);
void from_json(const Json& j, PieceFacts& f);

}  // namespace zentil::host
