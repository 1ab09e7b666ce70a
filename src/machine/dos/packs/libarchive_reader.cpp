// Packs read through libarchive: tar (plain and compressed), 7z, RAR, LHA, CAB, and ZIP members
// in the methods libarchive unpacks. LHA members in the oldest methods, which libarchive lacks,
// go to liblhasa from their header on.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <utility>

#include "machine/dos/directory.h"
#include "machine/dos/names.h"
#include "machine/dos/packs/lha_methods.h"
#include "machine/dos/packs/libarchive_access.h"
#include "machine/dos/packs/pack_names.h"
#include "machine/dos/packs/pack_reader.h"

namespace zentil::machine {

namespace {

// Bytes libarchive is handed at a time from a host file.
constexpr size_t kReadBlockBytes = 64 * 1024;

// A window of a pack's bytes as libarchive reads it: positions count from the window's start.
struct ArchiveStream {
  PackSource source;
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t at = 0;  // absolute
  std::vector<uint8_t> block;
};

la_ssize_t StreamRead(archive* a, void* data, const void** buffer) {
  auto* s = static_cast<ArchiveStream*>(data);
  const uint64_t left = s->end > s->at ? s->end - s->at : 0;
  const uint64_t length = std::min<uint64_t>(left, kReadBlockBytes);
  if (s->source.data() != nullptr) {
    *buffer = s->source.data() + s->at;
    s->at += length;
    return static_cast<la_ssize_t>(length);
  }
  s->block.resize(kReadBlockBytes);
  const int64_t n = s->source.ReadSome(s->at, s->block.data(), length);
  if (n < 0) {
    archive_set_error(a, EIO, "the pack cannot be read");
    return -1;
  }
  s->at += static_cast<uint64_t>(n);
  *buffer = s->block.data();
  return static_cast<la_ssize_t>(n);
}

la_int64_t StreamSkip(archive*, void* data, la_int64_t request) {
  auto* s = static_cast<ArchiveStream*>(data);
  const uint64_t left = s->end > s->at ? s->end - s->at : 0;
  const uint64_t skip =
      std::min<uint64_t>(left, static_cast<uint64_t>(std::max<la_int64_t>(0, request)));
  s->at += skip;
  return static_cast<la_int64_t>(skip);
}

la_int64_t StreamSeek(archive*, void* data, la_int64_t offset, int whence) {
  auto* s = static_cast<ArchiveStream*>(data);
  const auto length = static_cast<la_int64_t>(s->end - s->start);
  la_int64_t target = offset;
  if (whence == SEEK_CUR)
    target = static_cast<la_int64_t>(s->at - s->start) + offset;
  else if (whence == SEEK_END)
    target = length + offset;
  if (target < 0)
    return ARCHIVE_FATAL;
  target = std::min(target, length);
  s->at = s->start + static_cast<uint64_t>(target);
  return target;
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

// A libarchive reader with the stream it reads.
struct Archive {
  archive* reader = nullptr;
  std::unique_ptr<ArchiveStream> stream;
  Archive() = default;
  Archive(Archive&& other) noexcept
      : reader(std::exchange(other.reader, nullptr)), stream(std::move(other.stream)) {}
  Archive& operator=(Archive&& other) noexcept {
    Close();
    reader = std::exchange(other.reader, nullptr);
    stream = std::move(other.stream);
    return *this;
  }
  ~Archive() { Close(); }
  void Close() {
    if (reader != nullptr)
      archive_read_free(reader);
    reader = nullptr;
    stream.reset();
  }
};

// kAll for a pack's listing and the packs read from their start; kEntryAt for one member of a
// plain tar or LHA from its own header on; kZipStreaming for a ZIP by its local headers.
enum class Formats { kAll, kEntryAt, kZipStreaming };

// A reader over source[start, end) for `formats`; its reader is null when it cannot be opened.
Archive OpenArchive(const PackSource& source, uint64_t start, uint64_t end, Formats formats) {
  Archive a;
  a.reader = archive_read_new();
  if (a.reader == nullptr)
    return a;
  // The formats of packs, each read within the library. Formats that read files named inside
  // them from the host (mtree) are never enabled: a pack must not reach the host's files.
  if (formats == Formats::kAll) {
    archive_read_support_format_zip(a.reader);
    archive_read_support_format_7zip(a.reader);
    archive_read_support_format_rar(a.reader);
    archive_read_support_format_rar5(a.reader);
    archive_read_support_format_lha(a.reader);
    archive_read_support_format_tar(a.reader);
    archive_read_support_format_cab(a.reader);
    for (FilterSupport support : LinkedFilters())
      support(a.reader);
  } else if (formats == Formats::kEntryAt) {
    archive_read_support_format_tar(a.reader);
    archive_read_support_format_lha(a.reader);
  } else {
    archive_read_support_format_zip_streamable(a.reader);
  }
  a.stream = std::make_unique<ArchiveStream>();
  a.stream->source = source;
  a.stream->start = start;
  a.stream->end = end;
  a.stream->at = start;
  archive_read_set_callback_data(a.reader, a.stream.get());
  archive_read_set_read_callback(a.reader, StreamRead);
  archive_read_set_skip_callback(a.reader, StreamSkip);
  archive_read_set_seek_callback(a.reader, StreamSeek);
  if (archive_read_open1(a.reader) != ARCHIVE_OK)
    a.Close();
  return a;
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
  if (text.find("cannot be read") != std::string::npos)
    return DosError::kReadFault;
  return DosError::kInvalidData;
}

// The current member's data, at most `limit` bytes.
DosError UnpackData(archive* reader, uint64_t limit, std::vector<uint8_t>& out) {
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

std::string HeaderPath(archive_entry* header) {
  return MemberPathToCp437(archive_entry_pathname(header), archive_entry_pathname_w(header));
}

// A header's path as a listing gives it back: its parts joined by "/".
std::string NormalPath(std::string_view path) {
  std::string joined;
  for (const std::string& part : MemberPathParts(path)) {
    if (!joined.empty())
      joined += '/';
    joined += part;
  }
  return joined;
}

bool IsPlainFile(archive_entry* header) {
  return archive_entry_filetype(header) == AE_IFREG && archive_entry_hardlink(header) == nullptr;
}

// Whether each member of the pack `reader` reads can be read on its own from its header on: a
// plain tar or LHA, whose headers lie in the pack's own bytes one after another.
bool EntriesStandAlone(archive* reader) {
  const int format = archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK;
  return (format == ARCHIVE_FORMAT_TAR || format == ARCHIVE_FORMAT_LHA) &&
         archive_filter_count(reader) == 1;
}

// Reads every header with `formats` into `builder`; false when the pack could not be opened or
// no header at all could be read (an empty pack reads as true with none). `standAlone` tells
// whether the members' places are their headers' offsets (EntriesStandAlone) or their indexes.
bool ReadHeaders(const PackSource& source, Formats formats, ListingBuilder& builder, bool& complete,
                 bool& standAlone) {
  complete = false;
  standAlone = false;
  Archive a = OpenArchive(source, 0, source.size(), formats);
  if (a.reader == nullptr)
    return false;
  complete = true;
  bool sawEnd = false;
  bool any = false;
  // Every header costs at least a block of the pack's bytes, so the loop ends with them.
  for (uint64_t index = 0;; ++index) {
    archive_entry* header = nullptr;
    const int r = archive_read_next_header(a.reader, &header);
    if (r == ARCHIVE_EOF) {
      sawEnd = true;
      break;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      complete = false;
      break;
    }
    if (!any)
      standAlone = formats == Formats::kAll && EntriesStandAlone(a.reader);
    any = true;
    if (builder.full()) {
      builder.CountUnreached(1);
      continue;
    }
    const std::string path = HeaderPath(header);
    PackHeader h;
    h.path = path;
    h.place = standAlone ? static_cast<uint64_t>(archive_read_header_position(a.reader)) : index;
    const mode_t type = archive_entry_filetype(header);
    if (type == AE_IFDIR)
      h.kind = MemberKind::kFolder;
    else if (!IsPlainFile(header))
      h.kind = MemberKind::kSpecial;
    h.encrypted = archive_entry_is_encrypted(header) != 0;
    h.sizeKnown = archive_entry_size_is_set(header) != 0;
    h.size = h.sizeKnown
                 ? static_cast<uint64_t>(std::max<la_int64_t>(0, archive_entry_size(header)))
                 : 0;
    if (archive_entry_mtime_is_set(header) != 0) {
      const time_t modified = archive_entry_mtime(header);
      std::tm local{};
      if (localtime_r(&modified, &local) != nullptr)
        PackDosDateTime(local, h.date, h.time);
    }
    builder.Add(h);
  }
  return sawEnd || any;
}

class LibarchiveReader final : public PackReader {
 public:
  std::shared_ptr<PackListing> List(const PackSource& source, uint32_t maxEntries) override {
    ListingBuilder builder(maxEntries);
    bool complete = true;
    bool standAlone = false;
    const bool read = ReadHeaders(source, Formats::kAll, builder, complete, standAlone);
    const PackFormat format = standAlone ? PackFormat::kArchiveAt : PackFormat::kArchive;
    if (read && (builder.listed() > 0 || complete))
      return builder.Finish(format, complete);
    // Nothing came of the pack (a ZIP whose central directory is cut off cannot even be opened):
    // a ZIP cut short still has its local headers.
    ListingBuilder streamed(maxEntries);
    bool streamedComplete = true;
    if (ReadHeaders(source, Formats::kZipStreaming, streamed, streamedComplete, standAlone) &&
        streamed.listed() > 0) {
      return streamed.Finish(PackFormat::kZipStreaming, streamedComplete);
    }
    if (read)
      return builder.Finish(format, complete);
    return nullptr;
  }

  DosError Unpack(const UnpackRequest& request, std::vector<uint8_t>& out) override;

  void Release() override { active_ = Active{}; }

 private:
  // A member of a plain tar or LHA, read by a reader of its own from its header on, so that
  // members are reached in any order at the cost of one each.
  static DosError UnpackAt(const UnpackRequest& request, std::vector<uint8_t>& out);

  // The reader left where its last member ended, so that members opened in the order of the
  // pack (as the SAUCE titles are read) are not each read again from the start.
  struct Active {
    std::string key;
    PackFormat format = PackFormat::kArchive;
    std::shared_ptr<const MemberBytes> image;  // keeps a pack inside a pack's bytes alive
    Archive archive;
    uint64_t next = 0;  // the place of the header the next call to read one gives
  };

  // Whether the member whose header the reader has just read is worth keeping on the way to a
  // later one; when so, it is unpacked into `passed`. False when the reader failed.
  bool KeepPassed(archive_entry* header, uint64_t place, PassedMembers& passed);

  Active active_;
  // Off while a member is unpacked again after one on the way to it failed to unpack.
  bool keepPassed_ = true;
};

bool LibarchiveReader::KeepPassed(archive_entry* header, uint64_t place, PassedMembers& passed) {
  // A ZIP reaches any member by its offset: nothing is unpacked on the way.
  if ((archive_format(active_.archive.reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP)
    return true;
  if (!IsPlainFile(header) || archive_entry_is_encrypted(header) != 0 ||
      archive_entry_size_is_set(header) == 0) {
    return true;
  }
  const auto size = static_cast<uint64_t>(std::max<la_int64_t>(0, archive_entry_size(header)));
  if (!passed.Wants(place, size))
    return true;
  std::vector<uint8_t> out;
  out.reserve(size);
  if (UnpackData(active_.archive.reader, size, out) != DosError::kNone)
    return false;
  passed.Keep(place, std::move(out));
  return true;
}

DosError LibarchiveReader::UnpackAt(const UnpackRequest& request, std::vector<uint8_t>& out) {
  const uint64_t at = request.member.place;
  Archive a = OpenArchive(request.source, at, request.source.size(), Formats::kEntryAt);
  if (a.reader == nullptr)
    return DosError::kInvalidData;
  archive_entry* header = nullptr;
  const int r = archive_read_next_header(a.reader, &header);
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
    return DosError::kInvalidData;
  if (NormalPath(HeaderPath(header)) != request.listing.PathOf(request.folder, request.member))
    return DosError::kReadFault;
  if (request.member.sizeKnown())
    out.reserve(std::min<uint64_t>(request.member.size, request.limit));
  DosError e = UnpackData(a.reader, request.limit, out);
  // libarchive lacks LHA's oldest methods; liblhasa reads such a member from its header on.
  if (e == DosError::kInvalidFormat &&
      (archive_format(a.reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_LHA) {
    e = LhaMemberAt(request.source, at, request.limit, out);
  }
  return e;
}

DosError LibarchiveReader::Unpack(const UnpackRequest& request, std::vector<uint8_t>& out) {
  const PackMember& member = request.member;
  const PackFormat format = request.listing.format;
  if (format == PackFormat::kArchiveAt)
    return UnpackAt(request, out);
  if (active_.archive.reader == nullptr || active_.key != request.key || active_.format != format ||
      active_.next > member.place) {
    Release();
    active_.key = request.key;
    active_.format = format;
    active_.image = request.listing.image;
    active_.archive =
        OpenArchive(request.source, 0, request.source.size(),
                    format == PackFormat::kZipStreaming ? Formats::kZipStreaming : Formats::kAll);
    if (active_.archive.reader == nullptr) {
      Release();
      return DosError::kReadFault;
    }
  }

  archive_entry* header = nullptr;
  int64_t headerOffset = -1;
  while (active_.next <= member.place) {
    const int r = archive_read_next_header(active_.archive.reader, &header);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      // The headers end before the member: the pack is damaged there.
      Release();
      return DosError::kInvalidData;
    }
    headerOffset = archive_read_header_position(active_.archive.reader);
    const uint64_t passed = active_.next++;
    if (passed < member.place && keepPassed_ && request.passed != nullptr &&
        !KeepPassed(header, passed, *request.passed)) {
      // A member on the way is damaged, and the reader may not go on after it: the member is
      // reached again, skipping the others as libarchive does.
      Release();
      keepPassed_ = false;
      const DosError again = Unpack(request, out);
      keepPassed_ = true;
      return again;
    }
  }
  if (NormalPath(HeaderPath(header)) != request.listing.PathOf(request.folder, member)) {
    Release();
    return DosError::kReadFault;
  }

  if (member.sizeKnown())
    out.reserve(std::min<uint64_t>(member.size, request.limit));
  DosError e = UnpackData(active_.archive.reader, request.limit, out);
  archive* reader = active_.archive.reader;
  // libarchive lacks LHA's oldest methods; liblhasa reads such a member from its header on, when
  // the header's place is a place in the pack's own bytes (no filter in between).
  if (e == DosError::kInvalidFormat &&
      (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_LHA &&
      archive_filter_count(reader) == 1 && headerOffset >= 0) {
    e = LhaMemberAt(request.source, static_cast<uint64_t>(headerOffset), request.limit, out);
  }
  if (e != DosError::kNone)
    Release();
  return e;
}

}  // namespace

std::unique_ptr<PackReader> NewLibarchiveReader() {
  return std::make_unique<LibarchiveReader>();
}

DosError UnpackZipEntryThroughLibarchive(const PackSource& source, uint64_t localHeader,
                                         uint64_t end, uint64_t limit, std::vector<uint8_t>& out) {
  out.clear();
  Archive a = OpenArchive(source, localHeader, end, Formats::kZipStreaming);
  if (a.reader == nullptr)
    return DosError::kInvalidData;
  archive_entry* header = nullptr;
  const int r = archive_read_next_header(a.reader, &header);
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
    return ReaderError(a.reader) == DosError::kReadFault ? DosError::kReadFault
                                                         : DosError::kInvalidData;
  if (archive_entry_is_encrypted(header) != 0)
    return DosError::kAccessDenied;
  return UnpackData(a.reader, limit, out);
}

}  // namespace zentil::machine
