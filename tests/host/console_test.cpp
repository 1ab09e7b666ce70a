#include "host/headless/console.h"

#include <gtest/gtest.h>

#include <string>

namespace zentil::host {
namespace {

TEST(ConsoleOutput, BecomesUtf8ForTheHostTerminal) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"C:\\ART>zentil\r\n", "C:\\ART>zentil\n"},
      {"a\tb\bc", "a\tb\bc"},
      {"bell\x07!", "bell!"},
      {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},  // ╔═╗
      {"\x01\x7F", "\u263A\u2302"},            // ☺⌂
      {std::string("\0x", 2), " x"},
      {"\x82t\x82", "\u00E9t\u00E9"},  // été
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConsoleToUtf8(c.bytes), c.text);
}

}  // namespace
}  // namespace zentil::host
