// One zlib stream, compressed on several threads at once as pigz does for gzip: the bytes are cut
// into segments, each segment is deflated on its own thread with the 32 KB before it as its
// dictionary (so the matches across a cut are not lost) and ended on a byte boundary, and the
// compressed segments are handed back in order with the stream's header and checksum. At most
// `threads` segments are in memory at once. With one thread it is one zlib stream, compressed as
// the bytes arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "host/export/png_stream.h"

struct z_stream_s;

namespace zentil::host {

class ParallelDeflate {
 public:
  static constexpr size_t kSegmentBytes = 256 * 1024;

  explicit ParallelDeflate(const PngCompression& settings);
  ~ParallelDeflate();
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // Appends bytes to the stream. Waits for the oldest segment when `threads` are busy.
  void Add(const uint8_t* data, size_t size);
  // Ends the stream: every segment compressed and handed back, the checksum last.
  void Finish();
  // The next piece of the compressed stream, in order, when one is ready.
  bool TakeReady(std::vector<uint8_t>& piece);
  // Whether zlib refused any segment (out of memory).
  bool Failed() const { return failed_; }

  // One segment on its way through a thread; opaque outside parallel_deflate.cpp.
  struct Segment;

 private:
  void Launch(bool last);
  void CollectOldest();
  void SerialDeflate(const uint8_t* data, size_t size, int flush);

  PngCompression settings_;
  unsigned threads_;
  std::unique_ptr<z_stream_s> serial_;  // the stream of the one-thread case
  std::vector<uint8_t> serialOut_;
  size_t serialUsed_ = 0;
  std::unique_ptr<Segment> filling_;
  std::deque<std::unique_ptr<Segment>> inFlight_;
  std::deque<std::vector<uint8_t>> ready_;
  unsigned long adler_ = 1;
  bool headerDone_ = false;
  bool finished_ = false;
  bool failed_ = false;
};

}  // namespace zentil::host
