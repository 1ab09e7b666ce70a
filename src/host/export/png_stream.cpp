#include "host/export/png_stream.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "host/export/parallel_deflate.h"

namespace zentil::host {

// libpng reports errors by longjmp; every call into it goes through a function that sets the jump
// point and holds no object with a destructor.
struct PaletteWriter::State {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* out = nullptr;
  uint32_t height = 0;
  uint32_t rowsWritten = 0;
  // Unless a filter is asked for, the rows, each after its filter byte, go to this stream, and
  // its pieces become the IDAT chunks.
  std::unique_ptr<ParallelDeflate> parallel;
  std::vector<uint8_t> piece;
  std::vector<uint8_t> row;  // the filter byte and the packed row
  uint8_t filterByte = 0;    // the rows go unfiltered: filter type 0
  size_t rowBytes = 0;
  bool failed = false;
  char message[256] = {};
  std::vector<png_text> texts;  // pointing into the caller's PngText
};

namespace {

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PaletteWriter::State*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// The text chunks for libpng, made apart from the constructor so that no object is made there
// that a jump could pass over.
[[gnu::noinline]] void TakeTexts(PaletteWriter::State* s, const std::vector<PngText>& texts) {
  s->texts.resize(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    png_text& chunk = s->texts[i];
    chunk.compression = PNG_ITXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>(texts[i].keyword.c_str());
    chunk.text = const_cast<char*>(texts[i].text.c_str());
    chunk.itxt_length = texts[i].text.size();
  }
}

constexpr png_byte kIdat[5] = "IDAT";
constexpr png_byte kIend[5] = "IEND";

// Writes the compressed pieces that are ready as IDAT chunks.
void WriteReadyPieces(PaletteWriter::State* s) {
  if (setjmp(png_jmpbuf(s->png))) {
    s->failed = true;
    return;
  }
  while (s->parallel->TakeReady(s->piece)) {
    if (!s->piece.empty())
      png_write_chunk(s->png, kIdat, s->piece.data(), s->piece.size());
  }
}

}  // namespace

PaletteWriter::PaletteWriter(std::FILE* out, uint32_t width, uint32_t height, int bitDepth,
                             const std::vector<PngColour>& palette, PngCompression compression,
                             const std::vector<PngText>& texts)
    : state_(new State) {
  State* s = state_;
  s->out = out;
  s->height = height;
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, OnError, OnWarning);
  if (s->png == nullptr) {
    s->failed = true;
    std::snprintf(s->message, sizeof s->message, "out of memory");
    return;
  }
  s->info = png_create_info_struct(s->png);
  if (s->info == nullptr) {
    s->failed = true;
    std::snprintf(s->message, sizeof s->message, "out of memory");
    return;
  }
  // A PNG picture holds up to 2^31 - 1 pixels each way; libpng's own limits (a million each way
  // by default) would refuse a tall scroller or a 65,535-row XBin, so they are the format's.
  if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) {
    s->failed = true;
    std::snprintf(s->message, sizeof s->message,
                  "a picture of %u x %u pixels cannot be a PNG picture, which holds 1 to %u "
                  "pixels each way",
                  width, height, static_cast<unsigned>(PNG_UINT_31_MAX));
    return;
  }
  png_set_user_limits(s->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_color colours[256];
  const size_t count = palette.size() < 256 ? palette.size() : 256;
  for (size_t i = 0; i < count; ++i)
    colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  TakeTexts(s, texts);
  if (setjmp(png_jmpbuf(s->png))) {
    s->failed = true;
    return;
  }
  png_init_io(s->png, out);
  png_set_IHDR(s->png, s->info, width, height, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(s->png, s->info, colours, static_cast<int>(count));
  if (!s->texts.empty())
    png_set_text(s->png, s->info, s->texts.data(), static_cast<int>(s->texts.size()));
  // The colours are the picture's own, so libpng's check of every pixel against the palette
  // would find nothing; it costs as much as a fast compression level.
  png_set_check_for_invalid_index(s->png, 0);
  png_set_compression_buffer_size(s->png, 1 << 16);
  png_set_compression_level(s->png, compression.level);
  png_set_compression_strategy(s->png, compression.strategy);
  static constexpr int kFilterFlags[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP,
                                          PNG_FILTER_AVG, PNG_FILTER_PAETH};
  const bool known = compression.filter >= 0 && compression.filter < 5;
  png_set_filter(s->png, PNG_FILTER_TYPE_BASE, kFilterFlags[known ? compression.filter : 0]);
  png_write_info(s->png, s->info);
  if (compression.filter == 0) {
    s->parallel = std::make_unique<ParallelDeflate>(compression);
    s->rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(bitDepth) + 7) / 8;
  }
}

PaletteWriter::~PaletteWriter() {
  if (state_->png != nullptr)
    png_destroy_write_struct(&state_->png, state_->info != nullptr ? &state_->info : nullptr);
  delete state_;
}

void PaletteWriter::WriteRow(const uint8_t* packed) {
  State* s = state_;
  if (s->failed || s->rowsWritten >= s->height)
    return;
  if (s->parallel != nullptr) {
    // Rows go to the stream unfiltered: the filter byte says so.
    s->row.resize(1 + s->rowBytes);
    s->row[0] = s->filterByte;
    std::memcpy(s->row.data() + 1, packed, s->rowBytes);
    s->parallel->Add(s->row.data(), s->row.size());
    ++s->rowsWritten;
    WriteReadyPieces(s);
    return;
  }
  if (setjmp(png_jmpbuf(s->png))) {
    s->failed = true;
    return;
  }
  png_write_row(s->png, packed);
  ++s->rowsWritten;
}

bool PaletteWriter::Finish(std::string* error) {
  State* s = state_;
  if (!s->failed && s->rowsWritten < s->height) {
    s->failed = true;
    std::snprintf(s->message, sizeof s->message, "the picture ended after %u of %u rows",
                  s->rowsWritten, s->height);
  }
  if (!s->failed && s->parallel != nullptr) {
    s->parallel->Finish();
    WriteReadyPieces(s);
    if (s->parallel->Failed()) {
      s->failed = true;
      std::snprintf(s->message, sizeof s->message, "zlib could not compress the picture");
    }
  }
  if (!s->failed) {
    if (setjmp(png_jmpbuf(s->png))) {
      s->failed = true;
    } else if (s->parallel != nullptr) {
      png_write_chunk(s->png, kIend, nullptr, 0);
    } else {
      png_write_end(s->png, nullptr);
    }
  }
  if (!s->failed && (std::fflush(s->out) != 0 || std::ferror(s->out) != 0)) {
    s->failed = true;
    std::snprintf(s->message, sizeof s->message, "%s", std::strerror(errno));
  }
  if (s->failed && error != nullptr)
    *error = s->message;
  return !s->failed;
}

}  // namespace zentil::host
