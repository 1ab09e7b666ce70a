// One art file into one PNG: a machine of its own, the program's dispatch rules, SAUCE reading,
// loader and interpreter on it, then the finished canvas drawn with the VGA's font and colours.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/export/piece_record.h"
#include "host/export/png_stream.h"
#include "state/art_reading.h"

namespace zentil::machine {
class PackStore;
}

namespace zentil::host {

// The view the pictures show, in the program's own setting values.
struct ExportSettings {
  uint8_t displayKind = 0;  // 0 text, 1 MCGA (the pixel layout), 2 VGA (the block layout)
  uint8_t textMode = 1;     // 0 EGA25, 1 VGA25, 2 EGA43, 3 VGA50
  uint8_t paletteMode = 0;  // 0 ANSi, 1 Grey, 2 Text
  uint8_t iceColour = 0;    // 1: bright backgrounds for every file, not only those SAUCE marks
  int8_t defaultWidth = 1;  // 0..3: 40, 80, 160, 320 cells for files without a SAUCE width
  uint32_t xmsKb = 65535;   // the extended memory of each file's machine
  ArtReading reading;       // SAUCE fonts and letter widths, and the reading of ANSI
  PngCompression compression;
  uint8_t scale = 1;            // each dot of the picture repeated this many times across and down
  uint32_t thumbnailWidth = 0;  // 0: no thumbnail
};

// Where a file's picture goes.
struct ExportTarget {
  ExportTarget() = default;
  ExportTarget(std::filesystem::path pathOf, std::FILE* streamOf,
               std::filesystem::path thumbnailOf = {})
      : path(std::move(pathOf)), stream(streamOf), thumbnail(std::move(thumbnailOf)) {}

  std::filesystem::path path;       // written through a temporary name beside it, then renamed
  std::FILE* stream = nullptr;      // instead of `path` when set (standard output)
  std::filesystem::path thumbnail;  // with a thumbnail width, where the thumbnail goes
};

struct ExportOutcome {
  enum class Kind : uint8_t {
    kWritten,
    kSkipped,  // not art by the dispatcher's rules: a program or a picture
    kFailed,
    kUpToDate,  // its picture is newer than the file and was made with the same settings
  };
  ExportOutcome() = default;
  ExportOutcome(Kind kindOf, std::string reasonOf, PieceFacts factsOf = {})
      : kind(kindOf), reason(std::move(reasonOf)), facts(std::move(factsOf)) {}

  Kind kind = Kind::kWritten;
  std::string reason;  // why it was skipped or failed, for the one line about the file
  PieceFacts facts;    // of a picture written or up to date
};

// The keyword of the text chunk in which a picture keeps the facts of its piece.
inline constexpr const char* kPieceRecordKeyword = "zentil-export";

// A file as the program reaches it.
struct ExportSource {
  std::filesystem::path shown;          // the name the lines about it give
  std::filesystem::path hostDirectory;  // where its machine starts
  std::string dosDirectory;             // the DOS path from there to its folder (inside a pack)
  std::string dosName;                  // its 8.3 name in that folder
  // The packs it is reached through, shared with the walk and the files before it, so that a
  // pack's listing is read once for all its members; null gives the file's machine its own.
  std::shared_ptr<machine::PackStore> packs;
  // Exported only when it is art: it has a SAUCE record, one of the art extensions
  // (kArtExtensions), or the XBin signature. Otherwise it is skipped as not art.
  bool onlyArt = false;
};

// The extensions (of the DOS name) of the files a walk exports without a SAUCE record: the
// formats the viewer reads and the scene's text files.
inline constexpr std::string_view kArtExtensions[] = {
    "ANS", "ASC", "BIN", "ICE", "XB", "ADF", "IDF", "TND", "PCB", "AVT", "DIZ", "NFO", "TXT"};

ExportOutcome ExportFile(const ExportSource& source, const ExportTarget& target,
                         const ExportSettings& settings);

// Writes `bytes` as the whole of the file at `path`, through a temporary name beside it as a
// picture is written.
bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string* error);

// Makes Ctrl+C and the other ending signals remove the temporary file of a picture being written
// before the process ends.
void RemovePicturesCutOffBySignals();

// A host file: `dosName` is its 8.3 name in its directory, as the program sees it.
ExportOutcome ExportFile(const std::filesystem::path& source, const std::string& dosName,
                         const ExportTarget& target, const ExportSettings& settings);

}  // namespace zentil::host
