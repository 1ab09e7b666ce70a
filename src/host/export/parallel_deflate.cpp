#include "host/export/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>

namespace zentil::host {

namespace {

constexpr size_t kWindowBytes = 32 * 1024;

// The zlib header's second byte for a level (the FLEVEL bits), with the check bits that make the
// header a multiple of 31.
uint8_t HeaderFlags(int level) {
  if (level >= 0 && level < 2)
    return 0x01;
  if (level >= 2 && level < 6)
    return 0x5E;
  if (level == 6 || level < 0)
    return 0x9C;
  return 0xDA;
}

}  // namespace

struct ParallelDeflate::Segment {
  std::vector<uint8_t> dictionary;  // the window before the segment
  std::vector<uint8_t> raw;
  std::vector<uint8_t> out;
  unsigned long adler = 1;
  size_t rawBytes = 0;
  bool last = false;
  std::future<bool> done;
};

namespace {

// Deflates one segment as raw deflate blocks: ended with a sync flush so that the next segment's
// blocks follow on a byte boundary, or as the final block.
bool Compress(ParallelDeflate::Segment* s, PngCompression settings);

// Starts `z` at the settings' level, strategy and tuning; `windowBits` as deflateInit2 takes them.
bool StartDeflate(z_stream& z, const PngCompression& settings, int windowBits) {
  if (deflateInit2(&z, settings.level, Z_DEFLATED, windowBits, 8, settings.strategy) != Z_OK)
    return false;
  if (settings.maxChain > 0) {
    deflateTune(&z, settings.goodLength, settings.lazyLength, settings.niceLength,
                settings.maxChain);
  }
  return true;
}

constexpr size_t kSerialOutputBytes = 64 * 1024;

}  // namespace

ParallelDeflate::ParallelDeflate(const PngCompression& settings)
    : settings_(settings), threads_(std::max(1u, settings.threads)) {
  if (threads_ == 1) {
    serial_ = std::make_unique<z_stream>();
    failed_ = !StartDeflate(*serial_, settings_, 15);
    return;
  }
  filling_ = std::make_unique<Segment>();
  filling_->raw.reserve(kSegmentBytes);
}

ParallelDeflate::~ParallelDeflate() {
  for (auto& s : inFlight_) {
    if (s->done.valid())
      s->done.wait();
  }
  if (serial_ != nullptr && !failed_)
    deflateEnd(serial_.get());
}

void ParallelDeflate::SerialDeflate(const uint8_t* data, size_t size, int flush) {
  z_stream& z = *serial_;
  z.next_in = const_cast<uint8_t*>(data);  // zlib's interface; it only reads
  z.avail_in = static_cast<uInt>(size);
  for (;;) {
    // Output collects in one buffer, handed on whole when it is full or the stream ends.
    if (serialOut_.size() == serialUsed_) {
      if (serialUsed_ > 0)
        ready_.push_back(std::move(serialOut_));
      serialOut_.assign(kSerialOutputBytes, 0);
      serialUsed_ = 0;
    }
    z.next_out = serialOut_.data() + serialUsed_;
    z.avail_out = static_cast<uInt>(serialOut_.size() - serialUsed_);
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_ERROR) {
      failed_ = true;
      return;
    }
    serialUsed_ = serialOut_.size() - z.avail_out;
    if (flush == Z_FINISH && result == Z_STREAM_END) {
      serialOut_.resize(serialUsed_);
      ready_.push_back(std::move(serialOut_));
      serialOut_.clear();
      serialUsed_ = 0;
      return;
    }
    if (flush != Z_FINISH && z.avail_out != 0)
      return;
  }
}

void ParallelDeflate::Add(const uint8_t* data, size_t size) {
  if (serial_ != nullptr) {
    if (!failed_ && !finished_ && size > 0)
      SerialDeflate(data, size, Z_NO_FLUSH);
    return;
  }
  while (size > 0) {
    const size_t room = kSegmentBytes - filling_->raw.size();
    const size_t n = std::min(room, size);
    filling_->raw.insert(filling_->raw.end(), data, data + n);
    data += n;
    size -= n;
    if (filling_->raw.size() == kSegmentBytes)
      Launch(false);
  }
}

void ParallelDeflate::Finish() {
  if (finished_)
    return;
  finished_ = true;
  if (serial_ != nullptr) {
    if (!failed_)
      SerialDeflate(nullptr, 0, Z_FINISH);
    return;
  }
  Launch(true);
  while (!inFlight_.empty())
    CollectOldest();
}

bool ParallelDeflate::TakeReady(std::vector<uint8_t>& piece) {
  if (ready_.empty())
    return false;
  piece = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void ParallelDeflate::Launch(bool last) {
  auto next = std::make_unique<Segment>();
  const std::vector<uint8_t>& raw = filling_->raw;
  const size_t keep = std::min(raw.size(), kWindowBytes);
  if (keep < kWindowBytes && !filling_->dictionary.empty()) {
    // A short segment: the window reaches back into the one before it.
    const std::vector<uint8_t>& before = filling_->dictionary;
    const size_t more = std::min(before.size(), kWindowBytes - keep);
    next->dictionary.assign(before.end() - static_cast<std::ptrdiff_t>(more), before.end());
  }
  next->dictionary.insert(next->dictionary.end(), raw.end() - static_cast<std::ptrdiff_t>(keep),
                          raw.end());
  next->raw.reserve(kSegmentBytes);

  Segment* s = filling_.get();
  s->last = last;
  s->done = std::async(std::launch::async, Compress, s, settings_);
  inFlight_.push_back(std::move(filling_));
  filling_ = std::move(next);
  while (inFlight_.size() > threads_)
    CollectOldest();
}

void ParallelDeflate::CollectOldest() {
  std::unique_ptr<Segment> s = std::move(inFlight_.front());
  inFlight_.pop_front();
  if (!s->done.get())
    failed_ = true;
  std::vector<uint8_t> piece;
  if (!headerDone_) {
    piece = {0x78, HeaderFlags(settings_.level)};
    headerDone_ = true;
  }
  piece.insert(piece.end(), s->out.begin(), s->out.end());
  adler_ = adler32_combine(adler_, s->adler, static_cast<z_off_t>(s->rawBytes));
  if (s->last) {
    for (int shift = 24; shift >= 0; shift -= 8)
      piece.push_back(static_cast<uint8_t>(adler_ >> shift));
  }
  ready_.push_back(std::move(piece));
}

namespace {

bool Compress(ParallelDeflate::Segment* s, PngCompression settings) {
  z_stream z{};
  if (!StartDeflate(z, settings, -15))
    return false;
  if (!s->dictionary.empty() &&
      deflateSetDictionary(&z, s->dictionary.data(), static_cast<uInt>(s->dictionary.size())) !=
          Z_OK) {
    deflateEnd(&z);
    return false;
  }
  // The bound covers the blocks; the sync flush adds an empty stored block of 5 bytes.
  s->out.resize(deflateBound(&z, static_cast<uLong>(s->raw.size())) + 16);
  z.next_in = s->raw.data();
  z.avail_in = static_cast<uInt>(s->raw.size());
  z.next_out = s->out.data();
  z.avail_out = static_cast<uInt>(s->out.size());
  const int result = deflate(&z, s->last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool complete = s->last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
  s->out.resize(z.total_out);
  deflateEnd(&z);
  s->adler = adler32(1, s->raw.data(), static_cast<uInt>(s->raw.size()));
  s->rawBytes = s->raw.size();
  std::vector<uint8_t>().swap(s->raw);
  std::vector<uint8_t>().swap(s->dictionary);
  return complete;
}

}  // namespace

}  // namespace zentil::host
