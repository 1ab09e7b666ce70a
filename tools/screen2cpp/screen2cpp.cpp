// Turns a screen picture kept as readable text into a C++ array in text-memory layout.
//
// A .screen file has three sections:
//
//   legend:            one line per colour letter: the letter, then the attribute in hex
//     g 02               (background high nibble, foreground low nibble)
//   text:              H lines of exactly W characters, code page 437 glyphs written as
//     ...                their Unicode characters (box drawing, blocks and so on)
//   colour:            H lines of exactly W legend letters, one per cell
//     ...
//
// Lines starting with '#' outside the text and colour sections are comments.
//
// Usage: zentil_screen2cpp INPUT.screen OUTPUT.cpp NAME WIDTH HEIGHT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "machine/cp437.h"

namespace {

[[noreturn]] void Fail(const std::string& file, int line, const std::string& why) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, why.c_str());
  std::exit(1);
}

// Decodes one UTF-8 character at `pos`; advances `pos`.
bool DecodeUtf8(const std::string& s, size_t& pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  int extra = 0;
  if (b0 < 0x80) {
    out = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    out = b0 & 0x1F;
    extra = 1;
  } else if ((b0 & 0xF0) == 0xE0) {
    out = b0 & 0x0F;
    extra = 2;
  } else if ((b0 & 0xF8) == 0xF0) {
    out = b0 & 0x07;
    extra = 3;
  } else {
    return false;
  }
  ++pos;
  for (int i = 0; i < extra; ++i, ++pos) {
    if (pos >= s.size())
      return false;
    const auto b = static_cast<unsigned char>(s[pos]);
    if ((b & 0xC0) != 0x80)
      return false;
    out = (out << 6) | (b & 0x3F);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s INPUT.screen OUTPUT.cpp NAME WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  const std::string name = argv[3];
  const int width = std::atoi(argv[4]);
  const int height = std::atoi(argv[5]);

  std::map<char32_t, unsigned char> toCp437;
  for (int code = 255; code >= 1; --code) {
    toCp437[zentil::machine::Cp437ToUnicode(static_cast<uint8_t>(code))] =
        static_cast<unsigned char>(code);
  }

  std::ifstream in(input);
  if (!in)
    Fail(input, 0, "cannot open");
  std::map<char, unsigned> legend;
  std::vector<std::vector<unsigned char>> text;
  std::vector<std::string> colour;
  std::string section;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line == "legend:" || line == "text:" || line == "colour:") {
      section = line;
      continue;
    }
    if (section == "legend:" || section.empty()) {
      if (line.empty() || line[0] == '#')
        continue;
      if (section.empty())
        Fail(input, lineNo, "expected a section header");
      std::istringstream fields(line);
      std::string letter, hex;
      fields >> letter >> hex;
      if (letter.size() != 1 || hex.empty())
        Fail(input, lineNo, "legend lines are: LETTER HEX");
      legend[letter[0]] = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    } else if (section == "text:") {
      if (static_cast<int>(text.size()) == height) {
        if (line.empty() || line[0] == '#')
          continue;
        Fail(input, lineNo, "more text rows than the height");
      }
      std::vector<unsigned char> row;
      for (size_t pos = 0; pos < line.size();) {
        char32_t c;
        if (!DecodeUtf8(line, pos, c))
          Fail(input, lineNo, "bad UTF-8");
        auto it = toCp437.find(c);
        if (it == toCp437.end())
          Fail(input, lineNo, "character not in code page 437");
        row.push_back(it->second);
      }
      if (static_cast<int>(row.size()) != width) {
        Fail(input, lineNo,
             "text row has " + std::to_string(row.size()) + " characters, not " +
                 std::to_string(width));
      }
      text.push_back(row);
    } else {
      if (static_cast<int>(colour.size()) == height) {
        if (line.empty() || line[0] == '#')
          continue;
        Fail(input, lineNo, "more colour rows than the height");
      }
      if (static_cast<int>(line.size()) != width) {
        Fail(input, lineNo,
             "colour row has " + std::to_string(line.size()) + " cells, not " +
                 std::to_string(width));
      }
      for (char c : line) {
        if (!legend.count(c))
          Fail(input, lineNo, std::string("colour letter not in legend: ") + c);
      }
      colour.push_back(line);
    }
  }
  if (static_cast<int>(text.size()) != height)
    Fail(input, lineNo, "too few text rows");
  if (static_cast<int>(colour.size()) != height)
    Fail(input, lineNo, "too few colour rows");

  std::ofstream out(output);
  out << "// Generated from " << input << " by zentil_screen2cpp. Do not edit.\n"
      << "#include <array>\n#include <cstdint>\n\nnamespace zentil {\n\n"
      << "extern const std::array<uint8_t, " << width * height * 2 << "> " << name << ";\n"
      << "const std::array<uint8_t, " << width * height * 2 << "> " << name << " = {\n";
  for (int r = 0; r < height; ++r) {
    out << "   ";
    for (int c = 0; c < width; ++c) {
      out << ' ' << static_cast<unsigned>(text[r][c]) << ',' << legend[colour[r][c]] << ',';
    }
    out << '\n';
  }
  out << "};\n\n}  // namespace zentil\n";
  if (!out)
    Fail(output, 0, "cannot write");
  return 0;
}
