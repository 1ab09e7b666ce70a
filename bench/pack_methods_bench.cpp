// The older packers' methods decoding pieces of art, for the figure they must meet: at least
// 50 MB/s for implode and for ARJ's method 1 (BM_Explode, BM_ArjDecode/1), counted in bytes
// of art made. The pieces are the shared corpus's where it is present (up to 2 MB of them),
// else generated ANSI art of the same sizes; each piece is a member of its own, packed once by
// the tests' packers, or by Debian's arj and arc where they are installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/dos/packs/methods.h"
#include "machine/packs/method_encoders.h"
#include "machine/packs/old_packers.h"

namespace zentil {
namespace {

using machine::packs::MethodResult;
using testing::Bytes;

constexpr size_t kMaxPieces = 2 << 20;
constexpr uintmax_t kMaxPiece = 256 << 10;

struct Member {
  Bytes original;
  Bytes packed;
  int method = 0;
};

// The pieces of art to pack: the corpus's files in name order, else generated ones.
std::vector<Bytes> Pieces() {
  std::vector<Bytes> pieces;
  const std::filesystem::path corpus = "/work/shared/corpus";
  std::error_code error;
  if (std::filesystem::is_directory(corpus, error)) {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(corpus, error)) {
      if (e.is_regular_file() && e.path().filename() != "MANIFEST.tsv" &&
          e.file_size() <= kMaxPiece && e.file_size() > 0)
        paths.push_back(e.path());
    }
    std::sort(paths.begin(), paths.end());
    size_t total = 0;
    for (const auto& path : paths) {
      std::ifstream in(path, std::ios::binary);
      Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      total += bytes.size();
      pieces.push_back(std::move(bytes));
      if (total >= kMaxPieces)
        break;
    }
  }
  if (pieces.empty()) {
    for (uint32_t i = 0; i < 100; ++i)
      pieces.push_back(testing::AnsiArt(4000 + (i * 7919) % 40'000, i));
  }
  return pieces;
}

const std::vector<Bytes>& AllPieces() {
  static const std::vector<Bytes> pieces = Pieces();
  return pieces;
}

// The pieces packed by a real program: `command` run in a folder holding them as P0000.BIN and
// so on, its pack read with `read`.
std::vector<Member> PackedBy(const std::string& program, const std::string& command,
                             const std::string& pack,
                             std::vector<testing::PackedMember> (*read)(const Bytes&)) {
  std::vector<Member> members;
  if (!testing::HaveProgram(program))
    return members;
  const testing::ScratchFolder folder;
  const auto& pieces = AllPieces();
  for (size_t i = 0; i < pieces.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "P%04zu.BIN", i % 10'000);
    folder.Write(name, pieces[i]);
  }
  if (!folder.Run(command))
    return members;
  const auto bytes = folder.Read(pack);
  if (!bytes)
    return members;
  for (testing::PackedMember& m : read(*bytes)) {
    const size_t index = std::stoul(m.name.substr(m.name.find('P') + 1, 4));
    members.push_back({pieces.at(index), std::move(m.packed), m.method});
  }
  return members;
}

template <typename Pack>
std::vector<Member> PackedHere(Pack pack) {
  std::vector<Member> members;
  for (const Bytes& piece : AllPieces())
    members.push_back({piece, pack(piece), 0});
  return members;
}

template <typename Decode>
void DecodeAll(benchmark::State& state, const std::vector<Member>& members, Decode decode) {
  if (members.empty()) {
    state.SkipWithError("no members: the packer is not installed");
    return;
  }
  size_t bytes = 0;
  size_t packedBytes = 0;
  std::vector<uint8_t> out;
  for (const Member& m : members) {
    if (decode(m, out) != MethodResult::kOk || out != m.original) {
      state.SkipWithError("a member did not decode");
      return;
    }
    bytes += m.original.size();
    packedBytes += m.packed.size();
  }
  for (auto _ : state) {
    for (const Member& m : members) {
      decode(m, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["members"] = static_cast<double>(members.size());
  state.counters["packed%"] = 100.0 * static_cast<double>(packedBytes) / static_cast<double>(bytes);
}

void BM_Explode(benchmark::State& state) {
  const uint16_t flags = static_cast<uint16_t>(state.range(0));
  static std::vector<Member> members[8];
  if (members[flags].empty()) {
    members[flags] = PackedHere([flags](const Bytes& piece) {
      return testing::Implode(piece,
                              {.bigDictionary = (flags & 2) != 0, .literalTree = (flags & 4) != 0});
    });
  }
  DecodeAll(state, members[flags], [flags](const Member& m, std::vector<uint8_t>& out) {
    return machine::packs::Explode(m.packed, m.original.size(), flags, out);
  });
}
// Flags 6: the 8 KB dictionary and three trees, as PKZIP packs text; 0: 4 KB and two.
BENCHMARK(BM_Explode)->Arg(6)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ArjDecode(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  static std::vector<Member> members[5];
  if (members[method].empty()) {
    members[method] = PackedBy("arj", "arj a -y -m" + std::to_string(method) + " PACK.ARJ P*.BIN",
                               "PACK.ARJ", testing::ReadArjMembers);
    // Pieces the packer stores are not this method's.
    std::erase_if(members[method], [method](const Member& m) { return m.method != method; });
  }
  DecodeAll(state, members[method], [method](const Member& m, std::vector<uint8_t>& out) {
    return machine::packs::ArjDecode(m.packed, m.original.size(), method, out);
  });
}
BENCHMARK(BM_ArjDecode)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ArcCrunch(benchmark::State& state) {
  static std::vector<Member> members;
  if (members.empty()) {
    members = PackedBy("arc", "arc a PACK.ARC P*.BIN", "PACK.ARC", testing::ReadArcMembers);
    std::erase_if(members, [](const Member& m) { return m.method != 8; });
  }
  DecodeAll(state, members, [](const Member& m, std::vector<uint8_t>& out) {
    return machine::packs::ArcDecode(m.packed, m.original.size(), m.method, out);
  });
}
BENCHMARK(BM_ArcCrunch)->Unit(benchmark::kMillisecond);

void BM_Unshrink(benchmark::State& state) {
  static const std::vector<Member> members =
      PackedHere([](const Bytes& piece) { return testing::Shrink(piece); });
  DecodeAll(state, members, [](const Member& m, std::vector<uint8_t>& out) {
    return machine::packs::Unshrink(m.packed, m.original.size(), out);
  });
}
BENCHMARK(BM_Unshrink)->Unit(benchmark::kMillisecond);

void BM_ZooLzd(benchmark::State& state) {
  static const std::vector<Member> members =
      PackedHere([](const Bytes& piece) { return testing::Lzd(piece); });
  DecodeAll(state, members, [](const Member& m, std::vector<uint8_t>& out) {
    return machine::packs::ZooLzd(m.packed, m.original.size(), out);
  });
}
BENCHMARK(BM_ZooLzd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentil
