// A part of an archive for one of several machines: the files whose path, as walked below the
// folder or list it was found through, hashes into part K of N. The hash depends on nothing but
// the bytes of that path, so every machine, every run and every version divides an archive alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentil::host {

struct Shard {
  uint32_t index = 1;  // K, counted from 1
  uint32_t count = 1;  // N
};

// The most parts an archive can be cut into.
inline constexpr uint32_t kMaxShards = 1u << 20;

// "K/N" with 1 <= K <= N <= kMaxShards, as decimal numbers; absent for anything else.
std::optional<Shard> ParseShard(std::string_view text);

// FNV-1a over the bytes, then the splitmix64 finaliser so that every bit of the path reaches the
// low bits a remainder takes. Never to change: machines running different versions must agree.
uint64_t StablePathHash(std::string_view path);

// Whether `path` (with "/" between its folders, as walked) belongs to `shard`.
bool InShard(std::string_view path, const Shard& shard);

}  // namespace zentil::host
