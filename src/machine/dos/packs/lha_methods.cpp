#include "machine/dos/packs/lha_methods.h"

#include <lha_decoder.h>
#include <lha_input_stream.h>
#include <lha_reader.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/dos/packs/methods.h"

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
  static const LHAInputStreamType kType = {ReadSource, SkipSource, CloseSource};
  SourceInput input{&source, headerOffset};
  LHAInputStream* stream = lha_input_stream_new(&kType, &input);
  if (stream == nullptr)
    return DosError::kNotEnoughMemory;
  LHAReader* reader = lha_reader_new(stream);
  DosError result = DosError::kInvalidData;
  if (LHAFileHeader* header = reader != nullptr ? lha_reader_next_file(reader) : nullptr) {
    const std::string method(header->compress_method, strnlen(header->compress_method, 5));
    std::string name = method;
    if (lha_decoder_for_name(name.data()) == nullptr) {
      result = DosError::kInvalidFormat;
    } else if (header->length > limit) {
      result = DosError::kNotEnoughMemory;
    } else {
      out.resize(header->length);
      size_t made = 0;
      while (made < out.size()) {
        const size_t n = lha_reader_read(reader, out.data() + made, out.size() - made);
        if (n == 0)
          break;
        made += n;
      }
      if (made == out.size() && packs::Crc16(out) == header->crc)
        result = DosError::kNone;
    }
  }
  if (reader != nullptr)
    lha_reader_free(reader);
  lha_input_stream_free(stream);
  if (result != DosError::kNone)
    out.clear();
  return result;
}

}  // namespace zentil::machine
