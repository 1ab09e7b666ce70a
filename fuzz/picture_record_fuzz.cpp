// Feeds arbitrary bytes to --update's reading of a picture in the output folder, as a file that
// anything may have put there: the PNG head walked chunk by chunk up to the image data, the text
// of the record chunk taken and read as the facts of a piece. Checks that no bytes make it read
// outside what it was given, and that a record it accepts, written out again, reads back as the
// same facts and settings.
// The first input byte steers the harness: bit 0 wraps the rest in a PNG signature, header and an
// iTXt chunk of the record's keyword with a right checksum, so that the record's JSON is reached.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/export/export_file.h"
#include "host/export/piece_record.h"
#include "host/export/up_to_date.h"

namespace {

namespace fs = std::filesystem;

const fs::path& File() {
  static const fs::path file = [] {
    std::string pattern = (fs::temp_directory_path() / "zentil-record-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    return fs::path(pattern) / "picture.png";
  }();
  return file;
}

void BigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  BigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  BigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                             static_cast<uInt>(typed.size()))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string bytes;
  if (data[0] & 1) {
    bytes = "\x89PNG\r\n\x1a\n";
    Chunk(bytes, "IHDR", std::string("\0\0\0\x10\0\0\0\x08\x04\x03\0\0\0", 13));
    Chunk(bytes, "iTXt",
          std::string(zentil::host::kPieceRecordKeyword) + '\0' + '\0' + '\0' + '\0' + '\0' + rest);
    Chunk(bytes, "IDAT", "");
  } else {
    bytes = rest;
  }
  {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  uint32_t width = 0;
  uint32_t height = 0;
  std::string text;
  if (!zentil::host::ReadPngHead(File(), zentil::host::kPieceRecordKeyword, &width, &height, &text))
    return 0;
  if ((data[0] & 1) && (width != 16 || height != 8 || text != rest))
    std::abort();
  zentil::host::PieceFacts facts;
  std::string settings;
  if (!zentil::host::ParsePictureRecord(text, &facts, &settings))
    return 0;
  zentil::host::PieceFacts again;
  std::string settingsAgain;
  if (!zentil::host::ParsePictureRecord(zentil::host::PictureRecordText(facts, settings), &again,
                                        &settingsAgain) ||
      !(again == facts) || settingsAgain != settings)
    std::abort();
  return 0;
}
