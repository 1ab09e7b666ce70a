#include "machine/dos/names.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace zentil::machine {

namespace {

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool FitsPart(std::string_view part, size_t maxLength, NameCharset charset) {
  if (part.empty() || part.size() > maxLength)
    return false;
  return std::all_of(part.begin(), part.end(),
                     [charset](char c) { return IsDosNameChar(UpperChar(c), charset); });
}

// The characters of one part of an alias: spaces and dots dropped, other characters a DOS name
// cannot hold replaced by "_", letters upper-cased.
std::string AliasPart(std::string_view part, NameCharset charset) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.')
      continue;
    const char u = UpperChar(c);
    out.push_back(IsDosNameChar(u, charset) ? u : '_');
  }
  return out;
}

struct AliasBasis {
  std::string name;  // at most 6 characters
  std::string extension;
};

AliasBasis BasisOf(std::string_view hostName, NameCharset charset) {
  std::string_view rest = hostName;
  while (!rest.empty() && rest.front() == '.')
    rest.remove_prefix(1);
  std::string_view namePart = rest;
  std::string_view extensionPart;
  if (const size_t dot = rest.rfind('.'); dot != std::string_view::npos) {
    namePart = rest.substr(0, dot);
    extensionPart = rest.substr(dot + 1);
  }
  AliasBasis basis{AliasPart(namePart, charset), AliasPart(extensionPart, charset)};
  if (basis.name.empty())
    basis.name.push_back('_');
  if (basis.name.size() > 6)
    basis.name.resize(6);
  if (basis.extension.size() > 3)
    basis.extension.resize(3);
  return basis;
}

std::string Candidate(const AliasBasis& basis, uint32_t n) {
  const std::string digits = std::to_string(n);
  const size_t keep = std::min(basis.name.size(), 8 - 1 - digits.size());
  std::string alias = basis.name.substr(0, keep) + "~" + digits;
  if (!basis.extension.empty())
    alias += "." + basis.extension;
  return alias;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = UpperChar(c);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsDosNameChar(char c, NameCharset charset) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80)
    return charset == NameCharset::kCodePage437 && byte != 0xFF;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '^':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~':
      return true;
    default:
      return false;
  }
}

bool FitsEightDotThree(std::string_view name, NameCharset charset) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos)
    return FitsPart(name, 8, charset);
  return FitsPart(name.substr(0, dot), 8, charset) && FitsPart(name.substr(dot + 1), 3, charset);
}

std::vector<std::string> AssignAliases(const std::vector<std::string>& hostNames,
                                       NameCharset charset) {
  std::vector<size_t> order(hostNames.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // A directory's names usually come sorted already; sorting them again costs more than the rest.
  if (!std::is_sorted(hostNames.begin(), hostNames.end())) {
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });
  }

  // The set refers to the names in `result`, which stay where they are once assigned.
  std::vector<std::string> result(hostNames.size());
  std::unordered_set<std::string_view> taken;
  taken.reserve(hostNames.size() * 2);
  for (size_t i : order) {
    if (!FitsEightDotThree(hostNames[i], charset))
      continue;
    std::string upper = UpperAscii(hostNames[i]);
    if (taken.count(upper) != 0)
      continue;
    result[i] = std::move(upper);
    taken.insert(result[i]);
  }

  // The next number to try for each basis, so that many names on one basis do not retry every
  // number taken before them.
  std::unordered_map<std::string, uint32_t> nextNumber;
  for (size_t i : order) {
    if (!result[i].empty())
      continue;
    const AliasBasis basis = BasisOf(hostNames[i], charset);
    uint32_t& n = nextNumber[basis.name + "." + basis.extension];
    if (n == 0)
      n = 1;
    for (; n <= 999'999; ++n) {
      std::string alias = Candidate(basis, n);
      if (taken.count(alias) != 0)
        continue;
      result[i] = std::move(alias);
      taken.insert(result[i]);
      ++n;
      break;
    }
  }
  return result;
}

}  // namespace zentil::machine
