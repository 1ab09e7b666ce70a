// Code page 437, the character set of the PC's ROM fonts and of text memory, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace zentil::machine {

// The Unicode character that code page 437 shows for `code`. Codes 1-31 and 127 map to the
// pictures the ROM fonts draw for them (the smiling faces, card suits, arrows, the house), not to
// control characters, because in text memory they are glyphs like any other. Code 0 maps to
// U+0020 SPACE: its glyph is blank, and a text dump of the screen should show a blank there
// rather than a NUL that ends strings and upsets terminals. Code 255 is U+00A0 NO-BREAK SPACE.
char32_t Cp437ToUnicode(uint8_t code);

// The same character encoded as UTF-8 (one to three bytes).
std::string Cp437ToUtf8(uint8_t code);

// Encodes any Unicode scalar value as UTF-8.
std::string EncodeUtf8(char32_t c);

}  // namespace zentil::machine
