// The shared corpus of real art beside the checkout and its MANIFEST.tsv, a row of SAUCE fields
// for each file. Tests that read it skip where it is not present.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "machine/machine.h"
#include "platform/pc.h"

namespace zentil::testing {

inline const std::filesystem::path kCorpus = "/work/shared/corpus";

// The manifest's columns, as its header names them.
enum ManifestColumn : size_t {
  kManifestPath = 0,
  kManifestSize = 3,
  kManifestSauce = 4,  // "y" for a file with a SAUCE record
  kManifestDataType = 5,
  kManifestFileType = 6,
  kManifestWidth = 7,
  kManifestFlags = 8,
  kManifestComments = 9,
  kManifestTitle = 16,
  kManifestAuthor = 17,
  kManifestFont = 20,  // the font name of TInfoS
  kManifestColumns = 22,
};

// The rows below the manifest's header, each cut at its tabs into kManifestColumns fields (those
// a row lacks are empty); none where the corpus is not present.
inline std::vector<std::vector<std::string>> ManifestRows() {
  std::vector<std::vector<std::string>> rows;
  std::ifstream manifest(kCorpus / "MANIFEST.tsv");
  std::string line;
  if (!std::getline(manifest, line))
    return rows;
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
      fields.push_back(field);
    if (fields.empty())
      continue;
    fields.resize(kManifestColumns);
    rows.push_back(std::move(fields));
  }
  return rows;
}

// A SAUCE field as the manifest gives it: without the blanks and NULs that pad it in the record.
inline std::string Unpadded(std::string_view field) {
  const size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  return std::string(end == std::string_view::npos ? std::string_view{} : field.substr(0, end + 1));
}

// A machine whose drive C: is the corpus and whose current directory its top, attached to the
// platform units while it lives.
class CorpusMachine {
 public:
  CorpusMachine() : pc_(Config(), host_) { AttachMachine(&pc_); }
  ~CorpusMachine() { AttachMachine(nullptr); }
  CorpusMachine(const CorpusMachine&) = delete;
  CorpusMachine& operator=(const CorpusMachine&) = delete;

 private:
  static machine::MachineConfig Config() {
    machine::MachineConfig config;
    config.useMountTable = false;
    config.rootPath = kCorpus.string();
    config.startDirectory = kCorpus.string();
    return config;
  }

  machine::Host host_;
  machine::Machine pc_;
};

}  // namespace zentil::testing
