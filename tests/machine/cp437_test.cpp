#include "machine/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>

namespace zentil::machine {
namespace {

TEST(Cp437, CharactersAcrossTheCodePage) {
  const struct {
    uint8_t code;
    char32_t unicode;
  } cases[] = {
      {0x00, U' '},       // NUL shows as a blank
      {0x01, U'\u263A'},  // ☺
      {0x02, U'\u263B'},  // ☻
      {0x0D, U'\u266A'},  // ♪, not a carriage return
      {0x1A, U'\u2192'},  // →, not the end-of-file mark
      {0x1F, U'\u25BC'},  // ▼
      {0x20, U' '},      {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'\u2302'},  // ⌂
      {0x80, U'\u00C7'},                                                 // Ç
      {0x9E, U'\u20A7'},                                                 // ₧
      {0xB0, U'\u2591'},                                                 // ░
      {0xB3, U'\u2502'},                                                 // │
      {0xC4, U'\u2500'},                                                 // ─
      {0xC9, U'\u2554'},                                                 // ╔
      {0xDB, U'\u2588'},                                                 // █
      {0xDC, U'\u2584'},                                                 // ▄
      {0xDF, U'\u2580'},                                                 // ▀
      {0xE1, U'\u00DF'},  // ß, which doubles as beta
      {0xE6, U'\u00B5'},  // µ
      {0xFE, U'\u25A0'},  // ■
      {0xFF, U'\u00A0'},  // no-break space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.code), c.unicode) << "code " << int{c.code};
  }
}

TEST(Cp437, ControlCodesArePictures) {
  std::string pictures;
  for (int code = 1; code < 32; ++code)
    pictures += Cp437ToUtf8(static_cast<uint8_t>(code));
  EXPECT_EQ(pictures, "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(Cp437ToUtf8(127), "⌂");
}

TEST(Cp437, PrintableAsciiIsItself) {
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), static_cast<char32_t>(code));
    EXPECT_EQ(Cp437ToUtf8(static_cast<uint8_t>(code)), std::string(1, static_cast<char>(code)));
  }
}

// The C library's converter carries the same code page; its upper half is the standard table.
TEST(Cp437, UpperHalfAgreesWithTheCLibrary) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library has no IBM437 converter";
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << code;
    const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t{out[3]} << 24);
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), expected) << "code " << code;
  }
  iconv_close(cd);
}

TEST(Cp437, EveryCodeHasItsOwnCharacterExceptNul) {
  std::map<char32_t, int> seen;
  for (int code = 0; code < 256; ++code) {
    const auto [it, fresh] = seen.emplace(Cp437ToUnicode(static_cast<uint8_t>(code)), code);
    if (code == 32) {
      EXPECT_FALSE(fresh) << "the space shares its character with NUL";
    } else {
      EXPECT_TRUE(fresh) << "code " << code << " repeats code " << it->second;
    }
  }
}

TEST(Cp437, Utf8Encoding) {
  const struct {
    char32_t c;
    std::string utf8;
  } cases[] = {
      {U'A', "A"},
      {U'\u00A0', "\xC2\xA0"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u263A', "\xE2\x98\xBA"},
      {U'\uFFFD', "\xEF\xBF\xBD"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EncodeUtf8(c.c), c.utf8) << "U+" << std::hex << static_cast<uint32_t>(c.c);
  EXPECT_EQ(Cp437ToUtf8(0xDB), "\xE2\x96\x88");  // █
  EXPECT_EQ(Cp437ToUtf8(0x82), "\xC3\xA9");      // é
}

}  // namespace
}  // namespace zentil::machine
