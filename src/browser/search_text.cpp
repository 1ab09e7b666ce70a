#include "browser/search_text.h"

#include <algorithm>
#include <array>

namespace zentil {

namespace {

// Capital, small: the pairs of code page 437 beyond ASCII.
constexpr std::array<std::array<uint8_t, 2>, 10> kCasePairs{{
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
    {0xE4, 0xE5},  // Σ σ
    {0xE8, 0xED},  // Φ φ
}};

constexpr std::array<uint8_t, 256> MakeFoldTable() {
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<uint8_t>(i);
  for (size_t c = 'A'; c <= 'Z'; ++c)
    table[c] = static_cast<uint8_t>(c - 'A' + 'a');
  for (const auto& pair : kCasePairs)
    table[pair[0]] = pair[1];
  return table;
}

constexpr std::array<uint8_t, 256> kFold = MakeFoldTable();

}  // namespace

uint8_t FoldCase437(uint8_t c) {
  return kFold[c];
}

std::string FoldText437(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
  return folded;
}

bool ContainsFolded(std::string_view text, std::string_view folded) {
  if (folded.size() > text.size())
    return false;
  const size_t last = text.size() - folded.size();
  for (size_t start = 0; start <= last; ++start) {
    size_t i = 0;
    while (i < folded.size() &&
           kFold[static_cast<uint8_t>(text[start + i])] == static_cast<uint8_t>(folded[i])) {
      ++i;
    }
    if (i == folded.size())
      return true;
  }
  return false;
}

bool IsSearchCharacter(uint8_t code) {
  return code >= 0x20 && code != 0x7F;
}

std::string SearchStatusLine(const SearchProgress& progress) {
  const std::string head = progress.running ? "Searching: " : "Search: ";
  std::string tail = " (" + std::to_string(progress.found) + " found";
  if (progress.notRead > 0)
    tail.append(", ").append(std::to_string(progress.notRead)).append(" not read");
  if (progress.stopped)
    tail.append(", stopped");
  tail.append(")");
  std::string text(progress.text);
  const size_t room = kStatusFieldWidth - std::min(kStatusFieldWidth, head.size() + tail.size());
  if (text.size() > room) {
    const std::string_view dots = "...";
    text.resize(room > dots.size() ? room - dots.size() : 0);
    text.append(dots.substr(0, std::min(dots.size(), room)));
  }
  std::string line = head;
  line.append(text).append(tail);
  // Counts too long for the field even without the text are cut at its end.
  line.resize(kStatusFieldWidth, ' ');
  return line;
}

}  // namespace zentil
