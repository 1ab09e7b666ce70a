#include "sauce/sauce.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "platform/dos_files.h"

namespace zentil {

namespace {

constexpr uint8_t kOpenReadOnly = 0;
constexpr uint8_t kSeekFromStart = 0;
constexpr uint8_t kSeekFromEnd = 2;
constexpr std::array<uint8_t, 5> kSauceId{'S', 'A', 'U', 'C', 'E'};
constexpr std::array<uint8_t, 5> kCommentId{'C', 'O', 'M', 'N', 'T'};

// Distances of the fields from the start of the record.
constexpr size_t kIdAt = 0;
constexpr size_t kVersionAt = 5;
constexpr size_t kTitleAt = 7;
constexpr size_t kAuthorAt = 42;
constexpr size_t kGroupAt = 62;
constexpr size_t kDateAt = 82;
constexpr size_t kFileSizeAt = 90;
constexpr size_t kDataTypeAt = 94;
constexpr size_t kFileTypeAt = 95;
constexpr size_t kTInfo1At = 96;
constexpr size_t kTInfo2At = 98;
constexpr size_t kTInfo3At = 100;
constexpr size_t kTInfo4At = 102;
constexpr size_t kCommentsAt = 104;
constexpr size_t kTFlagsAt = 105;
constexpr size_t kFillerAt = 106;

template <size_t N>
PString<N> TextField(std::span<const uint8_t> record, size_t at) {
  PString<N> text;
  std::memcpy(text.chars.data(), record.data() + at, N);
  text.length = static_cast<uint8_t>(N);
  return text;
}

uint16_t Word16(std::span<const uint8_t> record, size_t at) {
  return static_cast<uint16_t>(record[at] | (record[at + 1] << 8));
}

uint32_t Word32(std::span<const uint8_t> record, size_t at) {
  return uint32_t{Word16(record, at)} | (uint32_t{Word16(record, at + 2)} << 16);
}

// DOS takes a seek offset as the 32 bits of CX:DX; from the start of the file they count as an
// unsigned position, so a position above 2 GB keeps its bits.
int32_t SeekOffset(uint32_t position) {
  return static_cast<int32_t>(position);
}

// A file opened read-only for the length of one reader; closed on every way out.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* path) {
    uint16_t handle = 0;
    FileOpen(path, kOpenReadOnly, handle);
    if (dosError == 0)
      handle_ = handle;
  }
  ~ReadOnlyFile() {
    if (handle_)
      FileClose(*handle_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  const std::optional<uint16_t>& handle() const { return handle_; }

 private:
  std::optional<uint16_t> handle_;
};

std::optional<uint32_t> SizeOf(uint16_t handle) {
  const uint32_t size = FileSizeOf(handle);
  if (dosError != 0)
    return std::nullopt;
  return size;
}

std::optional<SauceRecord> ReadRecordAt(uint16_t handle, uint32_t fileSize) {
  if (fileSize < kSauceRecordSize)
    return std::nullopt;
  FileSeek(handle, kSeekFromStart, SeekOffset(fileSize - kSauceRecordSize));
  if (dosError != 0)
    return std::nullopt;
  // A fresh buffer for every file, so that nothing of a file read before can pass for this one's
  // record.
  std::array<uint8_t, kSauceRecordSize> bytes{};
  FileRead(handle, static_cast<uint16_t>(bytes.size()), bytes.data());
  if (dosError != 0 || bytesRead != bytes.size())
    return std::nullopt;
  return ParseSauceRecord(bytes);
}

std::vector<SauceCommentLine> LinesFrom(std::span<const uint8_t> bytes) {
  std::vector<SauceCommentLine> lines;
  for (size_t at = 0; at + kSauceCommentLineSize <= bytes.size(); at += kSauceCommentLineSize) {
    lines.push_back(TextField<kSauceCommentLineSize>(bytes, at));
  }
  return lines;
}

bool InWidthRange(unsigned cells) {
  return cells >= 5 && cells <= 319;
}

// `text` in upper case, ASCII letters only; any byte outside ASCII makes it match no name.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The IBM families, each of which may be followed by a code page.
constexpr std::string_view kIbmFamilies[] = {"IBM VGA", "IBM VGA50", "IBM VGA25G", "IBM EGA",
                                             "IBM EGA43"};

// The Amiga fonts, in upper case.
constexpr std::string_view kAmigaFonts[] = {
    "AMIGA TOPAZ 1",    "AMIGA TOPAZ 1+",    "AMIGA TOPAZ 2",      "AMIGA TOPAZ 2+",
    "AMIGA P0T-NOODLE", "AMIGA MICROKNIGHT", "AMIGA MICROKNIGHT+", "AMIGA MOSOUL",
};

}  // namespace

bool IsSauceId(std::span<const uint8_t> bytes) {
  return bytes.size() >= kSauceId.size() &&
         std::equal(kSauceId.begin(), kSauceId.end(), bytes.begin());
}

std::optional<SauceRecord> ParseSauceRecord(std::span<const uint8_t> bytes) {
  if (bytes.size() != kSauceRecordSize || !IsSauceId(bytes))
    return std::nullopt;
  SauceRecord r;
  r.ID = TextField<5>(bytes, kIdAt);
  r.Version = TextField<2>(bytes, kVersionAt);
  r.Title = TextField<35>(bytes, kTitleAt);
  r.Author = TextField<20>(bytes, kAuthorAt);
  r.Group = TextField<20>(bytes, kGroupAt);
  r.Date = TextField<8>(bytes, kDateAt);
  r.FileSize = Word32(bytes, kFileSizeAt);
  r.DataType = bytes[kDataTypeAt];
  r.FileType = bytes[kFileTypeAt];
  r.TInfo1 = Word16(bytes, kTInfo1At);
  r.TInfo2 = Word16(bytes, kTInfo2At);
  r.TInfo3 = Word16(bytes, kTInfo3At);
  r.TInfo4 = Word16(bytes, kTInfo4At);
  r.Comments = bytes[kCommentsAt];
  r.TFlags = bytes[kTFlagsAt];
  std::copy_n(bytes.begin() + kFillerAt, r.Filler.size(), r.Filler.begin());
  return r;
}

std::optional<SauceRecord> FindSauceRecord(std::span<const uint8_t> file) {
  if (file.size() < kSauceRecordSize)
    return std::nullopt;
  return ParseSauceRecord(file.last(kSauceRecordSize));
}

std::optional<uint32_t> SauceCommentsOffset(uint32_t fileSize, uint8_t comments) {
  const uint32_t distance = kSauceRecordSize + kSauceCommentLineSize * uint32_t{comments};
  if (distance > fileSize)
    return std::nullopt;
  return fileSize - distance;
}

std::vector<SauceCommentLine> FindSauceComments(std::span<const uint8_t> file,
                                                const SauceRecord& record, uint8_t maxLines) {
  if (file.size() > UINT32_MAX)
    return {};
  const auto offset = SauceCommentsOffset(static_cast<uint32_t>(file.size()), record.Comments);
  if (!offset)
    return {};
  const size_t lines = std::min(record.Comments, maxLines);
  return LinesFrom(file.subspan(*offset, lines * kSauceCommentLineSize));
}

std::optional<SauceRecord> ReadSauceRecordFrom(uint16_t handle) {
  const auto size = SizeOf(handle);
  if (!size)
    return std::nullopt;
  return ReadRecordAt(handle, *size);
}

uint32_t ReadSauceDataEnd(uint16_t handle) {
  const auto size = SizeOf(handle);
  if (!size)
    return 0;
  const std::optional<SauceRecord> record = ReadRecordAt(handle, *size);
  if (!record)
    return *size;
  const uint32_t recordStart = *size - kSauceRecordSize;
  const auto comments = SauceCommentsOffset(*size, record->Comments);
  if (record->Comments == 0 || !comments || *comments < kCommentId.size())
    return recordStart;
  const uint32_t blockStart = *comments - static_cast<uint32_t>(kCommentId.size());
  FileSeek(handle, kSeekFromStart, SeekOffset(blockStart));
  if (dosError != 0)
    return recordStart;
  std::array<uint8_t, 5> id{};
  FileRead(handle, static_cast<uint16_t>(id.size()), id.data());
  if (dosError != 0 || bytesRead != id.size() || id != kCommentId)
    return recordStart;
  return blockStart;
}

std::optional<SauceRecord> ReadSauceRecord(const char* path) {
  const ReadOnlyFile file(path);
  if (!file.handle())
    return std::nullopt;
  return ReadSauceRecordFrom(*file.handle());
}

std::optional<SauceRecord> ReadSauceRecordAtEnd(const char* path) {
  const ReadOnlyFile file(path);
  if (!file.handle())
    return std::nullopt;
  const uint32_t position =
      FileSeek(*file.handle(), kSeekFromEnd, -static_cast<int32_t>(kSauceRecordSize));
  // A file shorter than the record leaves the position wrapped round past 4 GB - 129, the
  // highest a record can start at. It is not read at all: a host file that reports no size (as
  // those of /proc do) may be one whose read waits.
  if (dosError != 0 || position > 0xFFFFFFFFu - kSauceRecordSize)
    return std::nullopt;
  std::array<uint8_t, kSauceRecordSize> bytes{};
  FileRead(*file.handle(), static_cast<uint16_t>(bytes.size()), bytes.data());
  if (dosError != 0 || bytesRead != bytes.size())
    return std::nullopt;
  return ParseSauceRecord(bytes);
}

std::vector<SauceCommentLine> ReadSauceComments(const char* path, const SauceRecord& record,
                                                uint8_t maxLines) {
  const size_t lines = std::min(record.Comments, maxLines);
  if (lines == 0)
    return {};
  const ReadOnlyFile file(path);
  if (!file.handle())
    return {};
  const auto size = SizeOf(*file.handle());
  if (!size)
    return {};
  // The comment count comes from the file and may claim more lines than lie in front of the
  // record; seeking there would mean a position before the start of the file.
  const auto offset = SauceCommentsOffset(*size, record.Comments);
  if (!offset)
    return {};
  FileSeek(*file.handle(), kSeekFromStart, SeekOffset(*offset));
  if (dosError != 0)
    return {};
  std::vector<uint8_t> bytes(lines * kSauceCommentLineSize);
  FileRead(*file.handle(), static_cast<uint16_t>(bytes.size()), bytes.data());
  if (dosError != 0)
    return {};
  bytes.resize(std::min<size_t>(bytesRead, bytes.size()));
  return LinesFrom(bytes);
}

bool ReadSauceTitleAndAuthor(const char* path, PString<35>& title, PString<20>& author) {
  const auto record = ReadSauceRecord(path);
  if (!record)
    return false;
  title = record->Title;
  author = record->Author;
  return true;
}

ViewerSauce DecideViewerSauce(const std::optional<SauceRecord>& record, bool isBinary,
                              uint16_t defaultWidthCells) {
  ViewerSauce v;
  v.width = defaultWidthCells;
  if (!record)
    return v;
  if (InWidthRange(record->TInfo1))
    v.width = record->TInfo1;
  if (isBinary && record->DataType == kSauceDataTypeBinary) {
    const unsigned cells = 2u * record->FileType;
    if (InWidthRange(cells))
      v.width = static_cast<uint16_t>(cells);
  }
  if ((record->TFlags & kSauceFlagIceColours) != 0)
    v.iceFlag = 1;
  v.modemReplay =
      record->DataType == kSauceDataTypeCharacter && record->FileType == kSauceFileTypeAnsimation;
  return v;
}

std::string SauceFontName(const SauceRecord& record) {
  const auto end = std::find(record.Filler.begin(), record.Filler.end(), uint8_t{0});
  std::string name(record.Filler.begin(), end);
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  return name;
}

FontDesign FontDesignForName(std::string_view name) {
  const std::string upper = Upper(name);
  const std::string_view text(upper);
  for (std::string_view amiga : kAmigaFonts) {
    if (text == amiga)
      return {FontDesignKind::kAmiga, 0};
  }
  for (std::string_view family : kIbmFamilies) {
    if (!text.starts_with(family))
      continue;
    const std::string_view rest = text.substr(family.size());
    if (rest.empty() || rest == " 437")
      return {};
    if (rest.size() < 2 || rest.front() != ' ')
      continue;  // "IBM VGA50" reaches here as "IBM VGA" followed by "50"
    if (const auto page = FindCodePageDesign(rest.substr(1)))
      return {FontDesignKind::kCodePage, *page};
    return {};
  }
  return {};
}

bool AsksForNinePixelLetters(uint8_t tflags) {
  return (tflags & kSauceLetterSpacingMask) == kSauceNinePixelLetters;
}

SauceLook DecideSauceLook(const std::optional<SauceRecord>& record) {
  if (!record)
    return {};
  return {FontDesignForName(SauceFontName(*record)), AsksForNinePixelLetters(record->TFlags)};
}

SauceInformation ReadSauceInformation(const char* path) {
  SauceInformation info;
  {
    const ReadOnlyFile file(path);
    if (!file.handle())
      return info;
    const auto size = SizeOf(*file.handle());
    if (!size)
      return info;
    info.sizeKnown = true;
    info.fileSize = *size;
    info.record = ReadRecordAt(*file.handle(), *size);
  }
  if (info.record) {
    info.comments = ReadSauceComments(path, *info.record, kSauceInformationMaxComments);
  }
  return info;
}

}  // namespace zentil
