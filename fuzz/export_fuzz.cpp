// Feeds arbitrary bytes to zentil-export as the contents of one art file, through the program's
// loading path into each display kind's canvas and out as a PNG, and checks that every input
// comes out as a picture that libpng reads back whole, at the size the canvas gives it: the
// drawing never reads past a canvas row or a glyph, the colours always fit the bit depth, and the
// compressed stream (on one thread or three) is always complete. The record each picture keeps of
// its piece (the SAUCE fields of any bytes, decoded to UTF-8) reads back as the facts the export
// reported. An input of odd length also gets a thumbnail, read back at the size its first screen
// gives (not every input: averaging every dot of a screen is slow under the sanitizers).
// The first input byte steers the harness: bits 0-1 the display kind, bits 2-3 the text mode,
// bits 4-5 the palette, bit 6 BIN pairs, bit 7 three compression threads. The rest is the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/export/export_file.h"
#include "host/export/report.h"
#include "host/export/thumbnail.h"
#include "host/export/up_to_date.h"
#include "host/headless/png.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "zentil-export-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t steer = data[0];
  zentil::host::ExportSettings settings;
  settings.displayKind = static_cast<uint8_t>((steer & 3) % 3);
  settings.textMode = static_cast<uint8_t>((steer >> 2) & 3);
  settings.paletteMode = static_cast<uint8_t>(((steer >> 4) & 3) % 3);
  settings.compression.threads = (steer & 0x80) ? 3 : 1;
  settings.compression.level = 1;  // the same stream, sooner: the fuzzer runs many inputs
  settings.xmsKb = 4096;           // a 1 MB file fits; larger canvases fail, which is checked too
  const std::string name = (steer & 0x40) ? "ART.BIN" : "ART.ANS";

  const fs::path file = Folder() / name;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const fs::path picture = Folder() / "out.png";
  const fs::path thumbnail = Folder() / "thumbnail.png";
  fs::remove(picture);
  fs::remove(thumbnail);
  const bool thumbnailed = size % 2 == 1;
  settings.thumbnailWidth = thumbnailed ? 80 : 0;
  const zentil::host::ExportOutcome outcome =
      zentil::host::ExportFile(file, name, {picture, nullptr, thumbnail}, settings);
  if (outcome.kind != zentil::host::ExportOutcome::Kind::kWritten) {
    // Only a canvas that outgrows the block may fail, and it leaves no picture.
    if (outcome.reason.find("needs more extended memory") == std::string::npos ||
        fs::exists(picture))
      std::abort();
    return 0;
  }
  zentil::machine::Frame read;
  std::string error;
  if (!zentil::host::ReadPng(picture.string(), &read, &error))
    std::abort();
  if (read.width <= 0 || read.height <= 0)
    std::abort();
  const zentil::host::PieceFacts& facts = outcome.facts;
  if (facts.width != static_cast<uint32_t>(read.width) ||
      facts.height != static_cast<uint32_t>(read.height))
    std::abort();
  zentil::machine::Frame small;
  if (thumbnailed &&
      (!zentil::host::ReadPng(thumbnail.string(), &small, &error) || small.width != 80 ||
       facts.thumbnailWidth != 80 || facts.thumbnailHeight != static_cast<uint32_t>(small.height) ||
       small.height >
           static_cast<int>(zentil::host::ThumbnailHeight(facts.width, facts.height, 80))))
    std::abort();
  if (!thumbnailed && (facts.thumbnailWidth != 0 || fs::exists(thumbnail)))
    std::abort();
  uint32_t width = 0;
  uint32_t height = 0;
  std::string text;
  zentil::host::PieceFacts kept;
  std::string settingsKey;
  if (!zentil::host::ReadPngHead(picture, zentil::host::kPieceRecordKeyword, &width, &height,
                                 &text) ||
      !zentil::host::ParsePictureRecord(text, &kept, &settingsKey) ||
      settingsKey != zentil::host::SettingsKey(settings))
    std::abort();
  kept.thumbnailWidth = facts.thumbnailWidth;
  kept.thumbnailHeight = facts.thumbnailHeight;
  if (!(kept == facts) || width != facts.width || height != facts.height)
    std::abort();
  return 0;
}
