// Length-prefixed strings of at most 255 characters, and the two conversions to DOS's
// NUL-terminated form.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentil {

// A length byte and up to N characters. Fixed-width record fields keep their full width as their
// length (a NUL-padded name, a blank-padded title).
template <size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255);
  uint8_t length = 0;
  std::array<char, N> chars{};

  PString() = default;
  PString(std::string_view text) { Assign(text); }  // NOLINT: strings convert as in the program

  static constexpr size_t Capacity() { return N; }
  std::string_view View() const { return std::string_view(chars.data(), length); }
  std::string Str() const { return std::string(View()); }

  // Takes at most N characters of `text`.
  void Assign(std::string_view text) {
    length = static_cast<uint8_t>(std::min(text.size(), N));
    std::copy_n(text.data(), length, chars.data());
  }
  // Appends what fits.
  void Append(std::string_view text) {
    const size_t n = std::min(text.size(), N - length);
    std::copy_n(text.data(), n, chars.data() + length);
    length = static_cast<uint8_t>(length + n);
  }
  // Sets the length to `width`, filling with `pad` past the current end.
  void PadTo(size_t width, char pad) {
    width = std::min(width, N);
    for (size_t i = length; i < width; ++i)
      chars[i] = pad;
    length = static_cast<uint8_t>(width);
  }
  char& operator[](size_t i) { return chars[i]; }
  char operator[](size_t i) const { return chars[i]; }
};

using ShortString = PString<255>;

// Number of bytes before the first NUL.
uint16_t LengthZ(const char* text);

// Copies the characters of `text` to `destination` and appends a NUL; returns `destination`.
// `destination` must hold text.length + 1 bytes.
template <size_t N>
char* ToZ(char* destination, const PString<N>& text) {
  std::copy_n(text.chars.data(), text.length, destination);
  destination[text.length] = '\0';
  return destination;
}

}  // namespace zentil
