#include "machine/dos/names.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <unordered_map>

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

std::string_view DosNameOf(const DosNameField& field) {
  const std::string_view all(field.data(), field.size());
  return all.substr(0, all.find('\0'));
}

namespace {

// The DOS names given so far, as places in the output fields: an open-addressed table of 4-byte
// indexes, so that a folder of a million names needs a few megabytes to tell which are taken.
class TakenNames {
 public:
  TakenNames(std::span<const DosNameField> fields, size_t expected) : fields_(fields) {
    size_t capacity = 16;
    while (capacity < expected * 2)
      capacity *= 2;
    slots_.assign(capacity, kEmpty);
  }
  bool Contains(std::string_view name) const {
    for (size_t at = Hash(name) & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at] == kEmpty)
        return false;
      if (DosNameOf(fields_[slots_[at]]) == name)
        return true;
    }
  }
  // Records that the field `index` holds a name now; every field is recorded at most once.
  void Insert(uint32_t index) {
    size_t at = Hash(DosNameOf(fields_[index])) & (slots_.size() - 1);
    while (slots_[at] != kEmpty)
      at = (at + 1) & (slots_.size() - 1);
    slots_[at] = index;
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
  std::span<const DosNameField> fields_;
  std::vector<uint32_t> slots_;
};

void Store(DosNameField& field, std::string_view name) {
  field.fill('\0');
  std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
}

}  // namespace

void AssignAliases(std::span<const std::string_view> names, NameCharset charset,
                   std::span<DosNameField> out) {
  std::vector<uint32_t> order(names.size());
  std::iota(order.begin(), order.end(), uint32_t{0});
  // A directory's names usually come sorted already; sorting them again costs more than the rest.
  if (!std::is_sorted(names.begin(), names.end()))
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
  for (DosNameField& field : out)
    field.fill('\0');

  TakenNames taken(out, names.size());
  for (uint32_t i : order) {
    if (!FitsEightDotThree(names[i], charset))
      continue;
    const std::string upper = UpperAscii(names[i]);
    if (taken.Contains(upper))
      continue;
    Store(out[i], upper);
    taken.Insert(i);
  }

  // The next number to try for each basis, so that many names on one basis do not retry every
  // number taken before them.
  std::unordered_map<std::string, uint32_t> nextNumber;
  for (uint32_t i : order) {
    if (out[i][0] != '\0')
      continue;
    const AliasBasis basis = BasisOf(names[i], charset);
    uint32_t& n = nextNumber[basis.name + "." + basis.extension];
    if (n == 0)
      n = 1;
    for (; n <= 999'999; ++n) {
      const std::string alias = Candidate(basis, n);
      if (taken.Contains(alias))
        continue;
      Store(out[i], alias);
      taken.Insert(i);
      ++n;
      break;
    }
  }
}

std::vector<std::string> AssignAliases(const std::vector<std::string>& hostNames,
                                       NameCharset charset) {
  const std::vector<std::string_view> names(hostNames.begin(), hostNames.end());
  std::vector<DosNameField> fields(names.size());
  AssignAliases(names, charset, fields);
  std::vector<std::string> result;
  result.reserve(fields.size());
  for (const DosNameField& field : fields)
    result.emplace_back(DosNameOf(field));
  return result;
}

}  // namespace zentil::machine
