#include "viewer/formats/art.h"

#include <algorithm>
#include <cstring>

#include "sauce/sauce.h"

namespace zentil {

namespace {

constexpr uint8_t kEndOfFile = 26;
constexpr std::string_view kXBinId{"XBIN\x1A", 5};
constexpr std::string_view kCommentId{"COMNT"};

bool StartsWith(std::span<const uint8_t> bytes, std::string_view id) {
  return bytes.size() >= id.size() &&
         std::equal(id.begin(), id.end(), bytes.begin(),
                    [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

bool HasSignature(ArtFormat format, std::span<const uint8_t> head) {
  switch (format) {
    case ArtFormat::kXBin:
      return StartsWith(head, kXBinId);
    case ArtFormat::kAdf:
      return !head.empty() && head[0] == 1;  // the format's version
    case ArtFormat::kIdf:
      // 04h and the version "1.x" of the drawing program that wrote it.
      return head.size() >= 4 && head[0] == 4 && head[1] == '1' && head[2] == '.';
    case ArtFormat::kTundra:
      return StartsWith(head, std::string_view{"\x18TUNDRA24", 9});
    case ArtFormat::kPcBoard:
    case ArtFormat::kAvatar:
      return true;  // streams of text without a header
    case ArtFormat::kNone:
      return false;
  }
  return false;
}

}  // namespace

ArtFormat ArtFormatForExtension(std::string_view extension) {
  if (extension == "XB")
    return ArtFormat::kXBin;
  if (extension == "ADF")
    return ArtFormat::kAdf;
  if (extension == "IDF")
    return ArtFormat::kIdf;
  if (extension == "TND")
    return ArtFormat::kTundra;
  if (extension == "PCB")
    return ArtFormat::kPcBoard;
  if (extension == "AVT")
    return ArtFormat::kAvatar;
  return ArtFormat::kNone;
}

ArtFormat ArtFormatOf(std::string_view extension, std::span<const uint8_t> head) {
  const ArtFormat named = ArtFormatForExtension(extension);
  if (named != ArtFormat::kNone)
    return HasSignature(named, head) ? named : ArtFormat::kNone;
  return HasSignature(ArtFormat::kXBin, head) ? ArtFormat::kXBin : ArtFormat::kNone;
}

size_t ArtDataEnd(std::span<const uint8_t> file) {
  const std::optional<SauceRecord> record = FindSauceRecord(file);
  if (!record)
    return file.size();
  size_t end = file.size() - kSauceRecordSize;
  if (record->Comments > 0) {
    const size_t block = kCommentId.size() + size_t{kSauceCommentLineSize} * record->Comments;
    if (end >= block && StartsWith(file.subspan(end - block), kCommentId))
      end -= block;
  }
  if (end > 0 && file[end - 1] == kEndOfFile)
    --end;
  return end;
}

ArtPicture DecodeArt(ArtFormat format, std::span<const uint8_t> file) {
  switch (format) {
    case ArtFormat::kXBin:
      return DecodeXBin(file);
    case ArtFormat::kAdf:
      return DecodeAdf(file);
    case ArtFormat::kIdf:
      return DecodeIdf(file);
    case ArtFormat::kTundra:
      return DecodeTundra(file);
    case ArtFormat::kPcBoard:
      return DecodePcBoard(file, 80);
    case ArtFormat::kAvatar:
      return DecodeAvatar(file, 80);
    case ArtFormat::kNone:
      break;
  }
  return ArtPicture{};
}

// --- Shared ----------------------------------------------------------------------------------

CellGrid::CellGrid(uint16_t width) : width_(std::clamp<uint16_t>(width, 1, kArtMaxWidth)) {}

void CellGrid::GrowTo(uint32_t rows) {
  rows_ = rows;
  cells_.resize(size_t{rows_} * width_ * 2);
}

void CellGrid::Clear() {
  rows_ = 0;
  cells_.clear();
}

void CellGrid::MoveInto(ArtPicture& picture, uint32_t minRows) {
  picture.width = width_;
  picture.height = std::min(std::max(rows_, minRows), kArtMaxRows);
  picture.cells = std::move(cells_);
  cells_.clear();
  rows_ = 0;
}

size_t CopyFrom(std::span<const uint8_t> file, size_t offset, size_t count, uint8_t* out) {
  if (offset >= file.size())
    return 0;
  const size_t n = std::min(count, file.size() - offset);
  std::memcpy(out, file.data() + offset, n);
  return n;
}

void TakeFont(ArtPicture& picture, std::span<const uint8_t> file, size_t offset, uint8_t height,
              uint16_t chars) {
  if (height == 0 || chars == 0)
    return;
  picture.fontHeight = height;
  picture.fontChars = chars;
  picture.font.assign(size_t{chars} * height, 0);
  CopyFrom(file, offset, picture.font.size(), picture.font.data());
}

uint16_t Word16(std::span<const uint8_t> file, size_t offset) {
  uint8_t bytes[2] = {0, 0};
  CopyFrom(file, offset, 2, bytes);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace zentil
