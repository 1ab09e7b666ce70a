// What the export learns about a piece besides its picture: the picture's size and the canvas's,
// the format the piece was read as, and its SAUCE record in UTF-8. A worker sends it to the
// command with its report, the picture keeps it for later runs (--update), and the manifest and
// the gallery are written from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sauce/sauce.h"

namespace zentil::host {

// A SAUCE record's fields, its text decoded from code page 437 to UTF-8 without the blanks and
// NULs that pad it.
struct SauceFields {
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // CCYYMMDD as stored
  uint8_t dataType = 0;
  uint8_t fileType = 0;
  std::array<uint16_t, 4> tinfo{};
  uint8_t flags = 0;
  std::string font;  // the name in the record's last 22 bytes, up to its NUL
  std::vector<std::string> comments;

  friend bool operator==(const SauceFields&, const SauceFields&) = default;
};

SauceFields DecodeSauce(const SauceRecord& record, const std::vector<SauceCommentLine>& comments);

// Code page 437 bytes as UTF-8, the padding (trailing blanks and NULs) left off.
std::string Cp437Field(std::string_view bytes);

struct PieceFacts {
  uint32_t width = 0;  // the picture, in dots (scaled)
  uint32_t height = 0;
  uint32_t columns = 0;  // the canvas: its width and the rows it shows
  uint32_t rows = 0;
  std::string format;           // what the piece was read as: "ansi", "binary", "xbin", ...
  uint32_t thumbnailWidth = 0;  // 0: no thumbnail
  uint32_t thumbnailHeight = 0;
  std::optional<SauceFields> sauce;

  friend bool operator==(const PieceFacts&, const PieceFacts&) = default;
};

// The record a picture keeps (all but the thumbnail's size, which its own file tells), with
// `settings` (a SettingsKey) that made it.
std::string PictureRecordText(const PieceFacts& facts, std::string_view settings);
// False for text that is not such a record.
bool ParsePictureRecord(std::string_view text, PieceFacts* facts, std::string* settings);

}  // namespace zentil::host
