#include "shell/browser_standin.h"

#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/vga.h"
#include "platform/video_memory.h"

namespace zentil {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint32_t kBottomRowOffset = 24 * 80 * 2;
constexpr uint8_t kNoticeAttribute = 0x70;  // black on light grey
constexpr std::string_view kNotice =
    " STAND-IN: the browser is not built yet. Esc ends the program.";

void ShowNotice() {
  for (uint32_t column = 0; column < 80; ++column) {
    const char c = column < kNotice.size() ? kNotice[column] : ' ';
    PokeText(kBottomRowOffset + 2 * column, static_cast<uint8_t>(c));
    PokeText(kBottomRowOffset + 2 * column + 1, kNoticeAttribute);
  }
}

}  // namespace

void RunBrowserStandIn() {
  ShowNotice();
  // One poll a frame, as the browser loop will: the retrace wait paces it, so it costs nothing
  // while the user does nothing.
  while (ReadKeyCode() != kEsc)
    WaitVerticalRetrace();
}

}  // namespace zentil
