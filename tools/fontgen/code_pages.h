// The code pages a SAUCE record can name with the IBM VGA and EGA fonts ("IBM VGA 866"), as the
// Unicode character each byte stands for. The generator draws every byte whose character differs
// from code page 437's with the IBM renderings of that character.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace zentil::fontgen {

struct CodePage {
  std::string_view name;    // as the font names write it: "866", "KAM"
  std::string_view origin;  // the public definition the table follows
  // Bytes 80h-FFh; 0 where the code page has no character (an undefined position, or a control
  // code), which keeps code page 437's glyph. Bytes 20h-7Eh are ASCII in every one of them
  // except where `lowerChanges` says otherwise, and 00h-1Fh and 7Fh show the pictures of the
  // ROM fonts, as they do in every IBM code page.
  std::array<char32_t, 128> upper;
  struct Change {
    unsigned char code;
    char32_t unicode;
  };
  std::span<const Change> lowerChanges = {};

  // The character `code` stands for, or 0 where the code page keeps code page 437's glyph.
  char32_t CharacterOf(unsigned char code) const;
};

std::span<const CodePage> CodePages();

}  // namespace zentil::fontgen
