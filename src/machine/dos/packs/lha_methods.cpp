#include "machine/dos/packs/lha_methods.h"

#include <lha_decoder.h>
#include <lha_input_stream.h>
#include <lha_reader.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/dos/packs/methods.h"
#include "machine/dos/packs/pack_names.h"
#include "machine/dos/packs/pack_reader.h"

namespace zentil::machine {

namespace {

// The packed bytes handed to a decoder as it asks for them.
struct RawInput {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

size_t ReadRaw(void* buffer, size_t length, void* data) {
  auto* input = static_cast<RawInput*>(data);
  const size_t n = std::min(length, input->bytes.size() - input->at);
  std::memcpy(buffer, input->bytes.data() + input->at, n);
  input->at += n;
  return n;
}

// A pack's bytes from a header on, as liblhasa's reader asks for them.
struct SourceInput {
  const PackSource* source = nullptr;
  uint64_t at = 0;
};

int ReadSource(void* handle, void* buffer, size_t length) {
  auto* input = static_cast<SourceInput*>(handle);
  const int64_t n = input->source->ReadSome(input->at, static_cast<uint8_t*>(buffer), length);
  if (n < 0)
    return -1;
  input->at += static_cast<uint64_t>(n);
  return static_cast<int>(n);
}

int SkipSource(void* handle, size_t length) {
  auto* input = static_cast<SourceInput*>(handle);
  if (length > input->source->size() - std::min(input->at, input->source->size()))
    return 0;
  input->at += length;
  return 1;
}

void CloseSource(void*) {}

const LHAInputStreamType kSourceType = {ReadSource, SkipSource, CloseSource};

// A liblhasa reader over a pack's bytes from `offset` on.
class LhaReading {
 public:
  LhaReading(const PackSource& source, uint64_t offset) : input_{&source, offset} {
    stream_ = lha_input_stream_new(&kSourceType, &input_);
    reader_ = stream_ != nullptr ? lha_reader_new(stream_) : nullptr;
    // Each folder once, where its header is, and never again after its contents.
    if (reader_ != nullptr)
      lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
  }
  ~LhaReading() {
    if (reader_ != nullptr)
      lha_reader_free(reader_);
    if (stream_ != nullptr)
      lha_input_stream_free(stream_);
  }
  LhaReading(const LhaReading&) = delete;
  LhaReading& operator=(const LhaReading&) = delete;

  LHAFileHeader* Next() { return reader_ != nullptr ? lha_reader_next_file(reader_) : nullptr; }
  LHAReader* reader() { return reader_; }
  uint64_t at() const { return input_.at; }

 private:
  SourceInput input_;
  LHAInputStream* stream_ = nullptr;
  LHAReader* reader_ = nullptr;
};

std::string MethodOf(const LHAFileHeader& header) {
  return std::string(header.compress_method, strnlen(header.compress_method, 5));
}

std::string PathOf(const LHAFileHeader& header) {
  std::string path = header.path != nullptr ? header.path : "";
  if (header.filename != nullptr)
    path += header.filename;
  return MemberPathToCp437(path);
}

// The member whose header `reader` has just read, at most `limit` bytes, its CRC checked.
DosError ReadMember(LHAReader* reader, const LHAFileHeader& header, uint64_t limit,
                    std::vector<uint8_t>& out) {
  out.clear();
  std::string name = MethodOf(header);
  if (lha_decoder_for_name(name.data()) == nullptr)
    return DosError::kInvalidFormat;
  if (header.length > limit)
    return DosError::kNotEnoughMemory;
  out.resize(header.length);
  size_t made = 0;
  // Each call makes at least one byte until the data or the stated size ends.
  while (made < out.size()) {
    const size_t n = lha_reader_read(reader, out.data() + made, out.size() - made);
    if (n == 0)
      break;
    made += n;
  }
  if (made != out.size() || packs::Crc16(out) != header.crc) {
    out.clear();
    return DosError::kInvalidData;
  }
  return DosError::kNone;
}

// PMarc's packs, whose headers libarchive refuses: listed and unpacked by liblhasa, each member
// found again by its place in the sequence of headers.
class Lhasa final : public PackReader {
 public:
  std::shared_ptr<PackListing> List(const PackSource& source, uint32_t maxEntries) override {
    LhaReading reading(source, 0);
    if (reading.reader() == nullptr)
      return nullptr;
    ListingBuilder builder(maxEntries);
    uint64_t index = 0;
    // Each header takes bytes of the pack, so the loop ends with them.
    for (LHAFileHeader* header; (header = reading.Next()) != nullptr; ++index) {
      if (builder.full()) {
        builder.CountUnreached(1);
        continue;
      }
      const std::string path = PathOf(*header);
      PackHeader h;
      h.path = path;
      if (MethodOf(*header) == "-lhd-")
        h.kind = MemberKind::kFolder;
      else if (header->symlink_target != nullptr)
        h.kind = MemberKind::kSpecial;
      h.size = header->length;
      DosDateTimeOfUnix(header->timestamp, h.date, h.time);
      h.place = index;
      builder.Add(h);
    }
    if (index == 0)
      return nullptr;
    // The headers end at the pack's last byte, its end mark, unless damage ended them before.
    return builder.Finish(PackFormat::kLhasa, reading.at() + 1 >= source.size());
  }

  DosError Unpack(const UnpackRequest& request, std::vector<uint8_t>& out) override {
    out.clear();
    LhaReading reading(request.source, 0);
    LHAFileHeader* header = nullptr;
    for (uint64_t index = 0; index <= request.member.place; ++index) {
      header = reading.Next();
      if (header == nullptr)
        return DosError::kInvalidData;
    }
    // The same bytes give the same headers; a header of another path is no longer that pack.
    std::string path;
    for (const std::string& part : MemberPathParts(PathOf(*header)))
      path += (path.empty() ? "" : "/") + part;
    if (path != request.listing.PathOf(request.folder, request.member))
      return DosError::kReadFault;
    return ReadMember(reading.reader(), *header, request.limit, out);
  }
};

}  // namespace

DosError LhaDecode(const char* method, std::span<const uint8_t> packed, uint64_t size,
                   std::vector<uint8_t>& out) {
  out.clear();
  std::string name = method;
  LHADecoderType* type = lha_decoder_for_name(name.data());
  if (type == nullptr)
    return DosError::kInvalidFormat;
  RawInput input{packed, 0};
  LHADecoder* decoder = lha_decoder_new(type, ReadRaw, &input, size);
  if (decoder == nullptr)
    return DosError::kNotEnoughMemory;
  out.resize(size);
  uint64_t made = 0;
  // Each call makes at least one byte until the data or the stated size ends.
  while (made < size) {
    const size_t n = lha_decoder_read(decoder, out.data() + made, size - made);
    if (n == 0)
      break;
    made += n;
  }
  lha_decoder_free(decoder);
  if (made != size) {
    out.clear();
    return DosError::kInvalidData;
  }
  return DosError::kNone;
}

DosError LhaMemberAt(const PackSource& source, uint64_t headerOffset, uint64_t limit,
                     std::vector<uint8_t>& out) {
  out.clear();
  LhaReading reading(source, headerOffset);
  LHAFileHeader* header = reading.Next();
  if (header == nullptr)
    return DosError::kInvalidData;
  return ReadMember(reading.reader(), *header, limit, out);
}

PackReader& LhasaReader() {
  static Lhasa reader;
  return reader;
}

}  // namespace zentil::machine
