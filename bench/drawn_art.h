// A generated document for the benchmarks: rows of 80 cells in runs of shading, block and letter
// characters, each run after a colour sequence, as drawn art is, ended with the end-of-file
// character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zentil {

inline std::string DrawnArt(size_t bytes) {
  static const char kCells[] = "\xb0\xb1\xb2\xdb\xdc\xdf \xdd\xde.,:;ZENTILzentil";
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::string doc;
  while (doc.size() < bytes) {
    for (int column = 0; column < 80;) {
      doc += "\x1b[" + std::to_string(next(2)) + ";3" + std::to_string(next(8)) + ";4" +
             std::to_string(next(8)) + "m";
      const int run = 1 + static_cast<int>(next(12));
      for (int i = 0; i < run && column < 80; ++i, ++column)
        doc += kCells[next(sizeof kCells - 1)];
    }
    doc += "\r\n";
  }
  doc.resize(bytes);
  doc += '\x1a';
  return doc;
}

}  // namespace zentil
