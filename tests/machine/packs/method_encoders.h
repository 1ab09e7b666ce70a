// Small packers for the methods no Debian program writes: PKZIP's shrink, reduce and implode,
// ZOO's lzd, ARC's crunch with its hashed table (methods 5 to 7) and ARC's run-length coding.
// Each follows the format's description on its own, without the decoders' code, so that a round
// trip tests the decoder against a second reading of the format; the ZIP and ARC ones are also
// checked against Debian's unzip and arc where those read the method.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zentil::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

class LsbBitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (count_ == 0)
        bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << count_);
      count_ = (count_ + 1) & 7;
    }
  }
  Bytes Finish() { return bytes_; }

 private:
  Bytes bytes_;
  int count_ = 0;
};

class MsbBitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (count_ == 0)
        bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (7 - count_));
      count_ = (count_ + 1) & 7;
    }
  }
  Bytes Finish() { return bytes_; }

 private:
  Bytes bytes_;
  int count_ = 0;
};

// --- PKZIP shrink --------------------------------------------------------------------------------

struct ShrinkOptions {
  int partialClearEvery =
      0;  // codes between partial clears the packer sends unasked; 0: only when full
};

inline Bytes Shrink(std::span<const uint8_t> data, ShrinkOptions options = {}) {
  constexpr int kCodes = 8192;
  std::vector<int> prefix(kCodes, -1);  // -1: free (codes from 257)
  std::vector<uint8_t> suffix(kCodes, 0);
  std::map<std::pair<int, int>, int> child;
  int nextFree = 257;
  int width = 9;
  LsbBitWriter out;
  const auto emit = [&](int code) {
    while (code >= (1 << width)) {
      out.Put(256, width);
      out.Put(1, width);
      ++width;
    }
    out.Put(static_cast<uint32_t>(code), width);
  };
  const auto partialClear = [&] {
    out.Put(256, width);
    out.Put(2, width);
    std::vector<bool> isPrefix(kCodes, false);
    for (int c = 257; c < kCodes; ++c) {
      if (prefix[c] >= 0)
        isPrefix[prefix[c]] = true;
    }
    child.clear();
    for (int c = 257; c < kCodes; ++c) {
      if (prefix[c] >= 0 && !isPrefix[c])
        prefix[c] = -1;
      if (prefix[c] >= 0)
        child[{prefix[c], suffix[c]}] = c;
    }
    nextFree = 257;
    while (nextFree < kCodes && prefix[nextFree] >= 0)
      ++nextFree;
  };
  if (data.empty())
    return {};
  int w = data[0];
  int codes = 0;
  for (size_t i = 1; i < data.size(); ++i) {
    const int c = data[i];
    if (auto it = child.find({w, c}); it != child.end()) {
      w = it->second;
      continue;
    }
    emit(w);
    ++codes;
    if (nextFree == kCodes ||
        (options.partialClearEvery > 0 && codes % options.partialClearEvery == 0))
      partialClear();
    if (nextFree < kCodes) {
      prefix[nextFree] = w;
      suffix[nextFree] = static_cast<uint8_t>(c);
      child[{w, c}] = nextFree;
      while (nextFree < kCodes && prefix[nextFree] >= 0)
        ++nextFree;
    }
    w = c;
  }
  emit(w);
  return out.Finish();
}

// --- PKZIP reduce --------------------------------------------------------------------------------

inline Bytes Reduce(std::span<const uint8_t> data, int factor, size_t maxFollowers = 32) {
  constexpr uint8_t kDle = 0x90;
  const size_t lengthMask = 0xFFu >> factor;
  const size_t maxLength = lengthMask + 255 + 3;
  const size_t maxDistance = size_t{256} << factor;
  // The DLE stage: literals and matches as bytes.
  Bytes inter;
  for (size_t i = 0; i < data.size();) {
    size_t bestLength = 0;
    size_t bestDistance = 0;
    for (size_t distance = 1; distance <= std::min(i, maxDistance); ++distance) {
      size_t length = 0;
      while (i + length < data.size() && length < maxLength &&
             data[i + length] == data[i + length - distance])
        ++length;
      if (length > bestLength) {
        bestLength = length;
        bestDistance = distance;
      }
    }
    const size_t high = (bestDistance - 1) >> 8;
    // A match of 3 bytes at most 256 back would be written DLE 00, which is a DLE.
    if (bestLength >= 3 && !(bestLength == 3 && high == 0)) {
      const size_t lengthCode = std::min(bestLength - 3, lengthMask);
      inter.push_back(kDle);
      inter.push_back(static_cast<uint8_t>(high << (8 - factor) | lengthCode));
      if (lengthCode == lengthMask)
        inter.push_back(static_cast<uint8_t>(bestLength - 3 - lengthMask));
      inter.push_back(static_cast<uint8_t>((bestDistance - 1) & 0xFF));
      i += bestLength;
    } else {
      inter.push_back(data[i]);
      if (data[i] == kDle)
        inter.push_back(0);
      ++i;
    }
  }
  // The follower sets: each value's most frequent followers.
  std::map<int, std::map<int, int>> counts;  // value, follower: times
  uint8_t last = 0;
  for (uint8_t byte : inter) {
    ++counts[last][byte];
    last = byte;
  }
  std::vector<Bytes> sets(256);
  for (const auto& [value, followers] : counts) {
    std::vector<std::pair<int, int>> order(followers.begin(), followers.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (size_t k = 0; k < order.size() && k < maxFollowers; ++k)
      sets[value].push_back(static_cast<uint8_t>(order[k].first));
  }
  const auto indexBits = [](size_t n) {
    return n > 16 ? 5 : n > 8 ? 4 : n > 4 ? 3 : n > 2 ? 2 : 1;
  };
  LsbBitWriter out;
  for (int value = 255; value >= 0; --value) {
    out.Put(static_cast<uint32_t>(sets[value].size()), 6);
    for (uint8_t b : sets[value])
      out.Put(b, 8);
  }
  last = 0;
  for (uint8_t byte : inter) {
    const Bytes& set = sets[last];
    if (set.empty()) {
      out.Put(byte, 8);
    } else if (auto it = std::find(set.begin(), set.end(), byte); it != set.end()) {
      out.Put(0, 1);
      out.Put(static_cast<uint32_t>(it - set.begin()), indexBits(set.size()));
    } else {
      out.Put(1, 1);
      out.Put(byte, 8);
    }
    last = byte;
  }
  return out.Finish();
}

// --- PKZIP implode -------------------------------------------------------------------------------

// Huffman bit lengths of at most 16 for every symbol of `frequencies` (each counted at least
// once, as implode's trees give every symbol a code).
inline std::vector<uint8_t> BitLengths(std::vector<uint64_t> frequencies) {
  for (auto& f : frequencies)
    f = f + 1;
  while (true) {
    const size_t n = frequencies.size();
    std::vector<int> parent(2 * n, -1);
    using Node = std::pair<uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    for (size_t i = 0; i < n; ++i)
      queue.push({frequencies[i], static_cast<int>(i)});
    int next = static_cast<int>(n);
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[a.second] = next;
      parent[b.second] = next;
      queue.push({a.first + b.first, next++});
    }
    // Depths from the root down: each node was made after its children.
    std::vector<int> depth(static_cast<size_t>(next), 0);
    for (int node = next - 2; node >= 0; --node)
      depth[node] = depth[parent[node]] + 1;
    std::vector<uint8_t> lengths(n);
    int longest = 0;
    for (size_t i = 0; i < n; ++i) {
      lengths[i] = static_cast<uint8_t>(depth[i]);
      longest = std::max(longest, depth[i]);
    }
    if (longest <= 16)
      return lengths;
    for (auto& f : frequencies)
      f = (f >> 1) | 1;
  }
}

// The codes PKZIP gives those lengths, each as its bits in stream order (first bit in bit 0).
inline std::vector<uint16_t> ImplodeCodes(const std::vector<uint8_t>& lengths) {
  std::vector<int> order(lengths.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return lengths[a] < lengths[b]; });
  std::vector<uint16_t> codes(lengths.size());
  uint32_t code = 0;
  uint32_t step = 0;
  int lastLength = 0;
  for (size_t k = order.size(); k-- > 0;) {
    const int s = order[k];
    code += step;
    if (lengths[s] != lastLength) {
      lastLength = lengths[s];
      step = 1u << (16 - lastLength);
    }
    // The top `length` bits of the 16-bit code, the first of them first in the stream.
    uint16_t bits = 0;
    for (int b = 0; b < lengths[s]; ++b)
      bits = static_cast<uint16_t>(bits | ((code >> (15 - b)) & 1) << b);
    codes[s] = bits;
  }
  return codes;
}

struct ImplodeOptions {
  bool bigDictionary = false;  // flag bit 1: 8 KB, else 4 KB
  bool literalTree = false;    // flag bit 2: three trees, else two
  // Where a match may reach before the first byte (into the zeros the dictionary starts as).
  bool matchZerosBeforeStart = false;
};

inline Bytes Implode(std::span<const uint8_t> data, ImplodeOptions options = {}) {
  const size_t minLength = options.literalTree ? 3 : 2;
  const size_t maxLength = minLength + 63 + 255;
  const int lowBits = options.bigDictionary ? 7 : 6;
  const size_t maxDistance = size_t{64} << lowBits;
  struct Token {
    size_t length = 0;  // 0: a literal
    size_t distance = 0;
    uint8_t literal = 0;
  };
  std::vector<Token> tokens;
  // Matches found through chains of earlier positions whose first two bytes hash alike.
  std::vector<int32_t> head(4096, -1);
  std::vector<int32_t> previous(data.size(), -1);
  const auto key = [&](size_t i) { return (data[i] * 33 + data[i + 1]) & 4095; };
  const auto insert = [&](size_t i) {
    if (i + 1 < data.size()) {
      previous[i] = head[key(i)];
      head[key(i)] = static_cast<int32_t>(i);
    }
  };
  for (size_t i = 0; i < data.size();) {
    size_t bestLength = 0;
    size_t bestDistance = 0;
    if (options.matchZerosBeforeStart && data[i] == 0) {
      // A run of zeros copied from wholly before the start.
      size_t length = 0;
      while (i + length < data.size() && length < maxLength && data[i + length] == 0)
        ++length;
      if (length >= minLength && i + length <= maxDistance) {
        bestLength = length;
        bestDistance = i + length;
      }
    }
    if (i + 1 < data.size()) {
      int chain = 0;
      for (int32_t at = head[key(i)]; at >= 0 && chain < 256; at = previous[at], ++chain) {
        const size_t distance = i - static_cast<size_t>(at);
        if (distance > maxDistance)
          break;
        size_t length = 0;
        while (i + length < data.size() && length < maxLength &&
               data[i + length] == data[i + length - distance])
          ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    if (bestLength >= minLength) {
      tokens.push_back({bestLength, bestDistance, 0});
      for (size_t k = 0; k < bestLength; ++k)
        insert(i + k);
      i += bestLength;
    } else {
      tokens.push_back({0, 0, data[i]});
      insert(i);
      ++i;
    }
  }
  std::vector<uint64_t> literalCount(256, 0), lengthCount(64, 0), distanceCount(64, 0);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++literalCount[t.literal];
    } else {
      ++lengthCount[std::min<size_t>(t.length - minLength, 63)];
      ++distanceCount[(t.distance - 1) >> lowBits];
    }
  }
  LsbBitWriter out;
  const auto writeTree = [&](const std::vector<uint8_t>& lengths) {
    Bytes runs;
    for (size_t i = 0; i < lengths.size();) {
      size_t run = 1;
      while (i + run < lengths.size() && run < 16 && lengths[i + run] == lengths[i])
        ++run;
      runs.push_back(static_cast<uint8_t>((run - 1) << 4 | (lengths[i] - 1)));
      i += run;
    }
    out.Put(static_cast<uint32_t>(runs.size() - 1), 8);
    for (uint8_t r : runs)
      out.Put(r, 8);
  };
  const std::vector<uint8_t> literalLengths = BitLengths(literalCount);
  const std::vector<uint8_t> lengthLengths = BitLengths(lengthCount);
  const std::vector<uint8_t> distanceLengths = BitLengths(distanceCount);
  if (options.literalTree)
    writeTree(literalLengths);
  writeTree(lengthLengths);
  writeTree(distanceLengths);
  const std::vector<uint16_t> literalCodes = ImplodeCodes(literalLengths);
  const std::vector<uint16_t> lengthCodes = ImplodeCodes(lengthLengths);
  const std::vector<uint16_t> distanceCodes = ImplodeCodes(distanceLengths);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      out.Put(1, 1);
      if (options.literalTree)
        out.Put(literalCodes[t.literal], literalLengths[t.literal]);
      else
        out.Put(t.literal, 8);
      continue;
    }
    out.Put(0, 1);
    out.Put(static_cast<uint32_t>((t.distance - 1) & ((1u << lowBits) - 1)), lowBits);
    const size_t high = (t.distance - 1) >> lowBits;
    out.Put(distanceCodes[high], distanceLengths[high]);
    const size_t code = std::min<size_t>(t.length - minLength, 63);
    out.Put(lengthCodes[code], lengthLengths[code]);
    if (code == 63)
      out.Put(static_cast<uint32_t>(t.length - minLength - 63), 8);
  }
  return out.Finish();
}

// --- ZOO lzd -------------------------------------------------------------------------------------

inline Bytes Lzd(std::span<const uint8_t> data) {
  LsbBitWriter out;
  int width = 9;
  // What the reader's table holds, to know when its codes grow: it adds a code for each code
  // after the first since a clear.
  int readerFree = 258;
  bool readerCleared = true;
  const auto emit = [&](int code) {
    out.Put(static_cast<uint32_t>(code), width);
    if (code == 256) {
      width = 9;
      readerFree = 258;
      readerCleared = true;
    } else if (code != 257 && readerCleared) {
      readerCleared = false;
    } else if (code != 257 && readerFree < 8192) {
      ++readerFree;
      if (readerFree == 1 << width && width < 13)
        ++width;
    }
  };
  std::map<std::pair<int, int>, int> child;
  int nextFree = 258;
  emit(256);
  if (!data.empty()) {
    int w = data[0];
    for (size_t i = 1; i < data.size(); ++i) {
      const int c = data[i];
      if (auto it = child.find({w, c}); it != child.end()) {
        w = it->second;
        continue;
      }
      emit(w);
      if (nextFree < 8192) {
        child[{w, c}] = nextFree++;
      } else {
        emit(256);
        child.clear();
        nextFree = 258;
      }
      w = c;
    }
    emit(w);
  }
  emit(257);
  return out.Finish();
}

// --- ARC -----------------------------------------------------------------------------------------

// ARC's run-length coding: runs of 3 to 255 bytes as the byte, DLE and the count; every DLE as
// DLE 00.
inline Bytes ArcRunLength(std::span<const uint8_t> data) {
  constexpr uint8_t kDle = 0x90;
  Bytes out;
  for (size_t i = 0; i < data.size();) {
    const uint8_t byte = data[i];
    if (byte == kDle) {
      out.push_back(kDle);
      out.push_back(0);
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < data.size() && run < 255 && data[i + run] == byte)
      ++run;
    out.push_back(byte);
    if (run >= 3) {
      out.push_back(kDle);
      out.push_back(static_cast<uint8_t>(run));
    } else if (run == 2) {
      out.push_back(byte);
    }
    i += run;
  }
  return out;
}

enum class CrunchHashing { kOld, kNew };

// ARC's crunch with fixed 12-bit codes, each string in the slot its hash gives it.
inline Bytes ArcCrunch(std::span<const uint8_t> data, CrunchHashing hashing) {
  constexpr int kSlots = 4096;
  constexpr int kNone = 0xFFFF;
  std::vector<bool> used(kSlots, false);
  std::vector<int> link(kSlots, 0);
  int count = 0;
  const auto hash = [&](int prefix, int last) -> int {
    const uint32_t key = static_cast<uint32_t>(prefix + last) & 0xFFFF;
    if (hashing == CrunchHashing::kNew)
      return static_cast<int>((key * 15073) & 0xFFF);
    const uint64_t square = uint64_t{key | 0x800} * (key | 0x800);
    return static_cast<int>((square >> 6) & 0xFFF);
  };
  const auto place = [&](int prefix, int last) {
    int slot = hash(prefix, last);
    if (used[slot]) {
      while (link[slot] != 0)
        slot = link[slot];
      int free = (slot + 101) % kSlots;
      while (used[free])
        free = (free + 1) % kSlots;
      link[slot] = free;
      slot = free;
    }
    used[slot] = true;
    ++count;
    return slot;
  };
  std::array<int, 256> byteCode{};
  for (int b = 0; b < 256; ++b)
    byteCode[b] = place(kNone, b);
  std::map<std::pair<int, int>, int> child;
  MsbBitWriter out;
  if (data.empty())
    return {};
  int w = byteCode[data[0]];
  for (size_t i = 1; i < data.size(); ++i) {
    const int c = data[i];
    if (auto it = child.find({w, c}); it != child.end()) {
      w = it->second;
      continue;
    }
    out.Put(static_cast<uint32_t>(w), 12);
    if (count < kSlots)
      child[{w, c}] = place(w, c);
    w = byteCode[c];
  }
  out.Put(static_cast<uint32_t>(w), 12);
  return out.Finish();
}

}  // namespace zentil::testing
