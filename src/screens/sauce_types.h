// The names the SAUCE information screen gives to a record's data type and file type.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zentil {

// A `fileType` of kAnyFileType names every file type of its data type.
inline constexpr int kAnyFileType = -1;

struct SauceTypeName {
  uint8_t dataType = 0;
  int fileType = kAnyFileType;
  std::string_view name;
};

// Every pair the screen names, in the order they are looked up.
std::span<const SauceTypeName> SauceTypeNames();

// The name of a record's type; empty for a pair that the table does not hold.
std::string_view SauceTypeNameOf(uint8_t dataType, uint8_t fileType);

}  // namespace zentil
