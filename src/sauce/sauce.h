// The SAUCE record: the 128-byte metadata trailer at the very end of an art file, and the comment
// block in front of it.
//
// The record is found only by its position and its five-byte id; no other field is validated, so
// a record with odd values is still a record, and each reader decides what its fields mean. Every
// field is read at a fixed distance from the end of the file, and text fields are taken exactly as
// stored, at their full width. Nothing here ever writes to a file, and every reader closes what it
// opened before it returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_designs.h"
#include "platform/strings.h"

namespace zentil {

inline constexpr uint32_t kSauceRecordSize = 128;
inline constexpr uint32_t kSauceCommentLineSize = 64;

// The record as stored, field by field. Text fields are code page 437 bytes, normally padded with
// spaces and not NUL-terminated; each keeps its full width as its length. Numbers are
// little-endian in the file.
struct SauceRecord {
  PString<5> ID;       // "SAUCE"
  PString<2> Version;  // normally "00"; not examined
  PString<35> Title;
  PString<20> Author;
  PString<20> Group;
  PString<8> Date;        // CCYYMMDD, shown as stored
  uint32_t FileSize = 0;  // the size before the trailer; read past, never used
  uint8_t DataType = 0;   // 0 None, 1 Character, 2 Graphics, 3 Vector, 4 Sound, 5 Binary
  uint8_t FileType = 0;   // the type within the data type
  uint16_t TInfo1 = 0;    // width in character cells for character data
  uint16_t TInfo2 = 0;
  uint16_t TInfo3 = 0;
  uint16_t TInfo4 = 0;
  uint8_t Comments = 0;  // 64-byte comment lines in front of the record
  uint8_t TFlags = 0;    // bit 0: iCE colours; bits 1-2: letter spacing; bits 3-4: aspect ratio
  // TInfoS: the name of the font the piece was drawn in, NUL-terminated and padded with NULs
  // (the viewer reads it; the information screen shows none of it).
  std::array<uint8_t, 22> Filler{};
};

using SauceCommentLine = PString<64>;

inline constexpr uint8_t kSauceDataTypeCharacter = 1;
inline constexpr uint8_t kSauceDataTypeBinary = 5;
inline constexpr uint8_t kSauceFileTypeAnsimation = 2;  // with the Character data type
inline constexpr uint8_t kSauceFlagIceColours = 0x01;
// TFlags bits 1-2, letter spacing: 01b asks for 8-pixel letters, 10b for 9-pixel letters, 00b
// says nothing and 11b is not defined.
inline constexpr uint8_t kSauceLetterSpacingMask = 0x06;
inline constexpr uint8_t kSauceNinePixelLetters = 0x04;

// --- The record as bytes -----------------------------------------------------------------------

// True when the first five bytes are "SAUCE", upper case, byte for byte.
bool IsSauceId(std::span<const uint8_t> bytes);

// The record held in `bytes`, which must be exactly the 128 bytes of a trailer; absent when there
// are not 128 of them or they do not start with the id.
std::optional<SauceRecord> ParseSauceRecord(std::span<const uint8_t> bytes);

// The record at the end of a whole file's bytes; absent for a file shorter than 128 bytes.
std::optional<SauceRecord> FindSauceRecord(std::span<const uint8_t> file);

// Where the first of `comments` comment lines starts, counted from the start of a file of
// `fileSize` bytes: 128 + 64 × `comments` bytes before the end. Absent when the file is too short
// to hold that many lines in front of its record.
std::optional<uint32_t> SauceCommentsOffset(uint32_t fileSize, uint8_t comments);

// The comment lines of a whole file's bytes, as `ReadSauceComments` gives them.
std::vector<SauceCommentLine> FindSauceComments(std::span<const uint8_t> file,
                                                const SauceRecord& record, uint8_t maxLines);

// --- The readers, through the DOS file services ----------------------------------------------

// Opens `path` (NUL-terminated DOS path) read-only, reads the record and closes the file. A file
// that cannot be opened, is shorter than 128 bytes, or whose read fails has no record.
std::optional<SauceRecord> ReadSauceRecord(const char* path);

// The same record with fewer DOS calls, for a reader that meets many files in a row (the search):
// one seek to 128 bytes before the end instead of taking the size first. A file shorter than 128
// bytes has no record, as for ReadSauceRecord, and is not read: DOS's move before its start
// wraps round to a position that no record can start at.
std::optional<SauceRecord> ReadSauceRecordAtEnd(const char* path);

// The same on a file that the caller has open: takes its size, seeks to 128 bytes before its end
// and reads the record. The caller closes the file; its position afterwards is not defined.
std::optional<SauceRecord> ReadSauceRecordFrom(uint16_t handle);

// Where the file's own bytes end, in front of its SAUCE trailer: the start of the comment block
// when `Comments` lines lie in front of the record and begin with "COMNT", else the start of the
// record. The file's size for a file without a record, or whose size cannot be taken. The caller
// has the file open; its position afterwards is not defined.
uint32_t ReadSauceDataEnd(uint16_t handle);

// min(`Comments`, `maxLines`) lines of 64 characters, read consecutively from 128 + 64 ×
// `Comments` bytes before the end of the file. A comment count larger than the file can hold
// gives no lines, and a read that ends early gives only the lines it transferred whole, so no
// line ever shows bytes from outside the file's comment block.
std::vector<SauceCommentLine> ReadSauceComments(const char* path, const SauceRecord& record,
                                                uint8_t maxLines);

// --- What each reader of the program takes ----------------------------------------------------

// The file list: when `path` has a record, its title and author replace `title` and `author`, all
// 35 and 20 characters as stored; otherwise both are left as they are. Returns whether a record
// was found.
bool ReadSauceTitleAndAuthor(const char* path, PString<35>& title, PString<20>& author);

// The viewer's decisions from a file's record.
struct ViewerSauce {
  uint16_t width = 80;       // document width in character cells
  uint8_t iceFlag = 0;       // the record asks for iCE colours
  bool modemReplay = false;  // an ANSI animation: replayed at modem speed, not loaded
};

// The width is `TInfo1` when it lies in 5..319, else `defaultWidthCells`; a BIN file whose data
// type is Binary is 2 × `FileType` cells wide instead, when that lies in 5..319. Without a record
// the file has the default width, no iCE flag and is loaded normally.
ViewerSauce DecideViewerSauce(const std::optional<SauceRecord>& record, bool isBinary,
                              uint16_t defaultWidthCells);

// --- The look a record asks for --------------------------------------------------------------

// The font name of TInfoS as text: the bytes up to its first NUL (all 22 when it has none), with
// trailing spaces left off.
std::string SauceFontName(const SauceRecord& record);

// The design a font name chooses, in upper or lower case:
//   "IBM VGA", "IBM VGA50", "IBM VGA25G", "IBM EGA", "IBM EGA43", alone or followed by " 437":
//       the viewer's font;
//   the same followed by " " and a code page that has a design ("IBM VGA 866", "IBM EGA KAM"):
//       that code page drawn in the IBM designs;
//   "Amiga Topaz 1", "Amiga Topaz 1+", "Amiga Topaz 2", "Amiga Topaz 2+", "Amiga P0T-NOoDLE",
//   "Amiga MicroKnight", "Amiga MicroKnight+", "Amiga mOsOul": the Amiga ROM font;
//   anything else (another family, a code page without a design, bytes outside ASCII): the
//   viewer's font.
FontDesign FontDesignForName(std::string_view name);

// 9-pixel letters are asked for by TFlags bits 1-2 = 10b alone; every other value (00b, 01b and
// the undefined 11b) keeps the 8-pixel cells.
bool AsksForNinePixelLetters(uint8_t tflags);

// What the record asks of the display: the glyph design and the letter width. Without a record:
// the viewer's font in 8-pixel cells.
struct SauceLook {
  FontDesign design;
  bool ninePixelLetters = false;
  friend bool operator==(const SauceLook&, const SauceLook&) = default;
};
SauceLook DecideSauceLook(const std::optional<SauceRecord>& record);

// The information screen: the file's size, its record if any and at most 8 of its comment lines.
// A file that cannot be opened, or whose size cannot be taken, has no size: `sizeKnown` is false
// and `fileSize` 0.
struct SauceInformation {
  bool sizeKnown = false;
  uint32_t fileSize = 0;
  std::optional<SauceRecord> record;
  std::vector<SauceCommentLine> comments;
};

inline constexpr uint8_t kSauceInformationMaxComments = 8;

SauceInformation ReadSauceInformation(const char* path);

}  // namespace zentil
