// --update: whether a file's picture (and thumbnail) can stay as they are. A picture is up to date
// when it is newer than the file (for a pack's member, than the pack), was made with the same
// settings, and keeps the record of its piece, which then stands for the piece in the manifest
// and the gallery without the file being read again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/export/piece_record.h"

namespace zentil::host {

// The size a PNG's header gives and the text of its first iTXt chunk named `keyword` in front of
// the image data (empty without one). False when the file cannot be read or is not a PNG.
bool ReadPngHead(const std::filesystem::path& path, std::string_view keyword, uint32_t* width,
                 uint32_t* height, std::string* text);

struct UpToDateQuestion {
  std::filesystem::path stamp;  // the file, or its pack
  std::filesystem::path picture;
  std::filesystem::path thumbnail;  // empty: none asked for
  uint32_t thumbnailWidth = 0;
  std::string settings;  // SettingsKey of this run
};

// The piece's facts from its picture when everything asked for is up to date.
bool UpToDate(const UpToDateQuestion& question, PieceFacts* facts);

}  // namespace zentil::host
