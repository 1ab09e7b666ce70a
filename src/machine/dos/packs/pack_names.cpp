#include "machine/dos/packs/pack_names.h"

#include <algorithm>
#include <map>

#include "machine/cp437.h"
#include "machine/dos/names.h"

namespace zentil::machine {

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The code page 437 byte of a Unicode character, or "_" when it has none. Codes 1-31 are left
// out: in a name they would only be control characters.
char Cp437Of(char32_t c) {
  static const std::map<char32_t, char> table = [] {
    std::map<char32_t, char> t;
    for (int code = 0x80; code <= 0xFF; ++code)
      t.emplace(Cp437ToUnicode(static_cast<uint8_t>(code)), static_cast<char>(code));
    return t;
  }();
  if (c >= 0x20 && c < 0x7F)
    return static_cast<char>(c);
  auto it = table.find(c);
  return it == table.end() ? '_' : it->second;
}

// Decodes `bytes` as UTF-8; false when they are not valid UTF-8.
bool DecodeUtf8(std::string_view bytes, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(length) > bytes.size())
      return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80)
        return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Over-long forms and surrogates are not UTF-8.
    if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
      return false;
    }
    out.push_back(c);
    i += static_cast<size_t>(length);
  }
  return true;
}

}  // namespace

bool IsPackName(std::string_view name) {
  const std::string lower = LowerAscii(name);
  for (const char* longForm : {".tar.gz", ".tar.bz2", ".tar.xz"}) {
    if (EndsWith(lower, longForm) && lower.size() > std::string_view(longForm).size())
      return true;
  }
  const size_t dot = lower.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return false;
  const std::string_view extension = std::string_view(lower).substr(dot + 1);
  for (const char* known : {"zip", "lzh", "lha", "rar", "7z", "tar", "tgz", "tbz", "txz", "cab",
                            "arj", "arc", "pak", "zoo", "pma"}) {
    if (extension == known)
      return true;
  }
  return false;
}

std::vector<std::string> MemberPathParts(std::string_view path) {
  // A drive letter in front ("C:\ART\X.ANS", "C:X.ANS") names nothing inside the pack.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    const size_t end = path.find_first_of("/\\", i);
    const std::string_view part =
        path.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (!part.empty() && part != "." && part != "..")
      parts.emplace_back(part);
    if (end == std::string_view::npos)
      break;
    i = end + 1;
  }
  return parts;
}

std::string MemberPathToCp437(std::string_view bytes) {
  std::u32string decoded;
  const bool ascii =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii || !DecodeUtf8(bytes, decoded))
    return std::string(bytes);
  std::string out;
  out.reserve(decoded.size());
  for (char32_t c : decoded)
    out.push_back(Cp437Of(c));
  return out;
}

std::string MemberPathToCp437(const char* bytes, const wchar_t* wide) {
  if (bytes != nullptr)
    return MemberPathToCp437(std::string_view(bytes));
  std::string out;
  if (wide != nullptr) {
    for (const wchar_t* w = wide; *w != 0; ++w)
      out.push_back(Cp437Of(static_cast<char32_t>(*w)));
  }
  return out;
}

uint32_t MemberPathHash(std::string_view path) {
  // FNV-1a: the same path gives the same hash in every process and build.
  uint32_t hash = 2166136261u;
  for (char c : path) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace zentil::machine
