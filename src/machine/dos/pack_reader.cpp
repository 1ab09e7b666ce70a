// Reading packs through libarchive: which names are packs, the members' names in code page 437,
// a pack's headers into a listing, and one member's bytes.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>
#include <map>

#include "machine/cp437.h"
#include "machine/dos/names.h"
#include "machine/dos/packs.h"

namespace zentil::machine {

namespace {

// Headers read from one pack at most. A pack of more members is listed up to here, as a damaged
// one is, so that a listing's memory stays bounded.
constexpr int64_t kMaxHeaders = 20'000;
// Bytes libarchive reads from a host file at a time.
constexpr size_t kReadBlockBytes = 64 * 1024;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The code page 437 byte of a Unicode character, or "_" when it has none. Codes 1-31 are left
// out: in a name they would only be control characters.
char Cp437Of(char32_t c) {
  static const std::map<char32_t, char> table = [] {
    std::map<char32_t, char> t;
    for (int code = 0x80; code <= 0xFF; ++code)
      t.emplace(Cp437ToUnicode(static_cast<uint8_t>(code)), static_cast<char>(code));
    return t;
  }();
  if (c >= 0x20 && c < 0x7F)
    return static_cast<char>(c);
  auto it = table.find(c);
  return it == table.end() ? '_' : it->second;
}

// Decodes `bytes` as UTF-8; false when they are not valid UTF-8.
bool DecodeUtf8(std::string_view bytes, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(length) > bytes.size())
      return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80)
        return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Over-long forms and surrogates are not UTF-8.
    if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
      return false;
    }
    out.push_back(c);
    i += static_cast<size_t>(length);
  }
  return true;
}

// The filters libarchive decodes in the library itself. One that it would run as an outside
// program (when built without the library for it) is left out: a pack never starts a program.
using FilterSupport = int (*)(archive*);
const std::vector<FilterSupport>& LinkedFilters() {
  static const std::vector<FilterSupport> filters = [] {
    const FilterSupport all[] = {
        archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
        archive_read_support_filter_xz,   archive_read_support_filter_lzma,
        archive_read_support_filter_zstd, archive_read_support_filter_compress};
    std::vector<FilterSupport> linked;
    for (FilterSupport support : all) {
      archive* probe = archive_read_new();
      if (support(probe) == ARCHIVE_OK)
        linked.push_back(support);
      archive_read_free(probe);
    }
    return linked;
  }();
  return filters;
}

DosError ReaderError(archive* reader) {
  const char* message = archive_error_string(reader);
  const std::string text = LowerAscii(message != nullptr ? message : "");
  if (text.find("encrypt") != std::string::npos || text.find("passphrase") != std::string::npos ||
      text.find("password") != std::string::npos) {
    return DosError::kAccessDenied;
  }
  if (text.find("unsupported") != std::string::npos ||
      text.find("not supported") != std::string::npos) {
    return DosError::kInvalidFormat;
  }
  return DosError::kInvalidData;
}

// One header as read, before the folders are built.
struct RawEntry {
  std::vector<std::string> parts;
  MemberKind kind = MemberKind::kFile;
  bool encrypted = false;
  bool sizeKnown = false;
  uint64_t size = 0;
  uint16_t date = 0x21;  // 1 January 1980
  uint16_t time = 0;
  int64_t entry = 0;
  uint64_t pathHash = 0;
};

// Reads every header with `reading`; false when the pack could not be opened or no header at all
// could be read (an empty pack reads as true with none).
bool ReadHeaders(int fd, const MemberBytes* bytes, PackReading reading,
                 std::vector<RawEntry>& entries, bool& complete) {
  complete = false;
  if (fd >= 0 && lseek(fd, 0, SEEK_SET) != 0)
    return false;
  archive* reader = OpenPackReader(fd, bytes, reading);
  if (reader == nullptr)
    return false;
  complete = true;
  bool sawEnd = false;
  for (int64_t index = 0;; ++index) {
    if (index >= kMaxHeaders) {
      complete = false;
      break;
    }
    archive_entry* header = nullptr;
    const int r = archive_read_next_header(reader, &header);
    if (r == ARCHIVE_EOF) {
      sawEnd = true;
      break;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      complete = false;
      break;
    }
    RawEntry raw;
    raw.entry = index;
    const std::string path =
        MemberPathToCp437(archive_entry_pathname(header), archive_entry_pathname_w(header));
    raw.pathHash = std::hash<std::string>{}(path);
    raw.parts = MemberPathParts(path);
    const mode_t type = archive_entry_filetype(header);
    if (type == AE_IFDIR)
      raw.kind = MemberKind::kFolder;
    else if (type != AE_IFREG || archive_entry_hardlink(header) != nullptr)
      raw.kind = MemberKind::kSpecial;
    else if (!raw.parts.empty() && IsPackName(raw.parts.back()))
      raw.kind = MemberKind::kPack;
    raw.encrypted = archive_entry_is_encrypted(header) != 0;
    raw.sizeKnown = archive_entry_size_is_set(header) != 0;
    raw.size = raw.sizeKnown
                   ? static_cast<uint64_t>(std::max<la_int64_t>(0, archive_entry_size(header)))
                   : 0;
    if (archive_entry_mtime_is_set(header) != 0) {
      const time_t modified = archive_entry_mtime(header);
      std::tm local{};
      if (localtime_r(&modified, &local) != nullptr)
        PackDosDateTime(local, raw.date, raw.time);
    }
    if (!raw.parts.empty())
      entries.push_back(std::move(raw));
  }
  archive_read_free(reader);
  return sawEnd || !entries.empty();
}

// Builds the folders of a listing from its headers.
void BuildFolders(std::vector<RawEntry>& entries, PackListing& listing) {
  listing.folders.assign(1, PackFolder{});
  // Each folder's subfolders by name, so that the paths of many members meet in one folder.
  std::vector<std::map<std::string, uint32_t>> subfolders(1);
  // Where each folder's own entry is: its parent folder and its place there.
  std::vector<std::pair<uint32_t, uint32_t>> owners(1, {0, 0});

  auto folderFor = [&](uint32_t parent, const std::string& name) -> uint32_t {
    auto it = subfolders[parent].find(name);
    if (it != subfolders[parent].end())
      return it->second;
    const auto index = static_cast<uint32_t>(listing.folders.size());
    listing.folders.emplace_back();
    subfolders.emplace_back();
    PackMember member;
    member.name = name;
    member.kind = MemberKind::kFolder;
    member.folder = index;
    member.date = 0x21;
    listing.folders[index].date = 0x21;
    owners.emplace_back(parent, static_cast<uint32_t>(listing.folders[parent].members.size()));
    listing.folders[parent].members.push_back(std::move(member));
    subfolders[parent].emplace(name, index);
    return index;
  };

  for (RawEntry& raw : entries) {
    uint32_t folder = 0;
    for (size_t i = 0; i + 1 < raw.parts.size(); ++i)
      folder = folderFor(folder, raw.parts[i]);
    if (raw.kind == MemberKind::kFolder) {
      const uint32_t index = folderFor(folder, raw.parts.back());
      PackFolder& self = listing.folders[index];
      self.date = raw.date;
      self.time = raw.time;
      PackMember& own = listing.folders[owners[index].first].members[owners[index].second];
      own.date = raw.date;
      own.time = raw.time;
      own.entry = raw.entry;
      continue;
    }
    PackMember member;
    member.name = std::move(raw.parts.back());
    member.kind = raw.kind;
    member.encrypted = raw.encrypted;
    member.sizeKnown = raw.sizeKnown;
    member.size = raw.size;
    member.date = raw.date;
    member.time = raw.time;
    member.entry = raw.entry;
    member.pathHash = raw.pathHash;
    listing.folders[folder].members.push_back(std::move(member));
  }

  for (PackFolder& folder : listing.folders) {
    std::stable_sort(folder.members.begin(), folder.members.end(),
                     [](const PackMember& a, const PackMember& b) { return a.name < b.name; });
    std::vector<std::string> names;
    names.reserve(folder.members.size());
    for (const PackMember& member : folder.members)
      names.push_back(member.name);
    const std::vector<std::string> dosNames = AssignAliases(names, NameCharset::kCodePage437);
    folder.byDosName.reserve(dosNames.size());
    for (uint32_t i = 0; i < dosNames.size(); ++i) {
      folder.members[i].dosName = dosNames[i];
      if (!dosNames[i].empty())
        folder.byDosName.emplace(dosNames[i], i);
    }
  }
}

}  // namespace

bool IsPackName(std::string_view name) {
  const std::string lower = LowerAscii(name);
  for (const char* longForm : {".tar.gz", ".tar.bz2", ".tar.xz"}) {
    if (EndsWith(lower, longForm) && lower.size() > std::string_view(longForm).size())
      return true;
  }
  const size_t dot = lower.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return false;
  const std::string_view extension = std::string_view(lower).substr(dot + 1);
  for (const char* known : {"zip", "lzh", "lha", "rar", "7z", "tar", "tgz", "tbz", "txz", "cab"}) {
    if (extension == known)
      return true;
  }
  return false;
}

std::vector<std::string> MemberPathParts(std::string_view path) {
  // A drive letter in front ("C:\ART\X.ANS", "C:X.ANS") names nothing inside the pack.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    const size_t end = path.find_first_of("/\\", i);
    const std::string_view part =
        path.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (!part.empty() && part != "." && part != "..")
      parts.emplace_back(part);
    if (end == std::string_view::npos)
      break;
    i = end + 1;
  }
  return parts;
}

std::string MemberPathToCp437(const char* bytes, const wchar_t* wide) {
  std::string out;
  if (bytes != nullptr) {
    const std::string_view text = bytes;
    std::u32string decoded;
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii || !DecodeUtf8(text, decoded))
      return std::string(text);
    for (char32_t c : decoded)
      out.push_back(Cp437Of(c));
    return out;
  }
  if (wide != nullptr) {
    for (const wchar_t* w = wide; *w != 0; ++w)
      out.push_back(Cp437Of(static_cast<char32_t>(*w)));
  }
  return out;
}

bool PackStamp::operator==(const PackStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

namespace {
std::optional<PackStamp> StampOf(const struct stat& st) {
  if (!S_ISREG(st.st_mode))
    return std::nullopt;
  return PackStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}
}  // namespace

std::optional<PackStamp> StampOfPath(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0)
    return std::nullopt;
  return StampOf(st);
}

std::optional<PackStamp> StampOfFd(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0)
    return std::nullopt;
  return StampOf(st);
}

uint64_t HeaderPathHash(archive_entry* header) {
  return std::hash<std::string>{}(
      MemberPathToCp437(archive_entry_pathname(header), archive_entry_pathname_w(header)));
}

MemberBytes::~MemberBytes() {
  if (tally)
    *tally -= std::min<uint64_t>(*tally, bytes.size());
}

archive* OpenPackReader(int fd, const MemberBytes* bytes, PackReading reading) {
  archive* reader = archive_read_new();
  if (reader == nullptr)
    return nullptr;
  // The formats of packs, each read within the library. Formats that read files named inside
  // them from the host (mtree) are never enabled: a pack must not reach the host's files.
  if (reading == PackReading::kAnyFormat) {
    archive_read_support_format_zip(reader);
    archive_read_support_format_7zip(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    archive_read_support_format_lha(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_format_cab(reader);
  } else {
    archive_read_support_format_zip_streamable(reader);
  }
  for (FilterSupport support : LinkedFilters())
    support(reader);
  const int opened =
      bytes != nullptr ? archive_read_open_memory(reader, bytes->bytes.data(), bytes->bytes.size())
                       : archive_read_open_fd(reader, fd, kReadBlockBytes);
  if (opened != ARCHIVE_OK) {
    archive_read_free(reader);
    return nullptr;
  }
  return reader;
}

std::shared_ptr<PackListing> ReadPackListing(int fd, const MemberBytes* bytes) {
  auto listing = std::make_shared<PackListing>();
  std::vector<RawEntry> entries;
  bool complete = true;
  bool read = ReadHeaders(fd, bytes, PackReading::kAnyFormat, entries, complete);
  if (entries.empty() && !complete) {
    // Nothing came by the central directory (or the pack could not even be opened): a ZIP cut
    // short still has its local headers.
    std::vector<RawEntry> streamed;
    bool streamedComplete = true;
    if (ReadHeaders(fd, bytes, PackReading::kZipStreaming, streamed, streamedComplete) &&
        !streamed.empty()) {
      entries = std::move(streamed);
      listing->reading = PackReading::kZipStreaming;
      read = true;
    }
  }
  if (!read)
    return nullptr;
  listing->complete = complete;
  BuildFolders(entries, *listing);
  return listing;
}

DosError UnpackMember(archive* reader, uint64_t limit, std::vector<uint8_t>& out) {
  out.clear();
  std::array<uint8_t, 64 * 1024> block{};
  while (true) {
    const la_ssize_t n = archive_read_data(reader, block.data(), block.size());
    if (n == 0)
      return DosError::kNone;
    if (n < 0)
      return ReaderError(reader);
    if (out.size() + static_cast<uint64_t>(n) > limit) {
      out.clear();
      out.shrink_to_fit();
      return DosError::kNotEnoughMemory;
    }
    out.insert(out.end(), block.begin(), block.begin() + n);
  }
}

}  // namespace zentil::machine
