// The whole program loop with the viewer in it: the browser run on a headless machine over a
// temporary folder, with the keyboard hooks and the XMS driver set up as start-up leaves them, so
// that Enter on a file goes through the dispatcher into the viewer and its keys leave it again.
// The session also hears the speaker and keeps what DOS wrote to the console.
#pragma once

#include <string>

#include "browser/browser_session.h"
#include "modem/modem.h"
#include "platform/keyboard.h"
#include "platform/xms.h"
#include "viewer/view_record.h"
#include "viewer/view_state.h"

namespace zentil::testing {

class ViewerBrowser : public BrowserSession {
 public:
  explicit ViewerBrowser(const TempFolder& folder, const std::string& startIn = "")
      : BrowserSession(folder, startIn) {
    XmsInit();
    InstallKeyboardHook();
    InstallArrowHook();
    View = ViewRecord{};
    viewState = ViewState{};
    modemTerminal = ModemTerminal{};
  }
  ~ViewerBrowser() override {
    RemoveArrowHook();
    RemoveKeyboardHook();
  }

  void Speaker(bool on, double /*hz*/) override { beeps += on ? 1 : 0; }
  void ConsoleOutput(std::string_view bytes) override { console += bytes; }

  int beeps = 0;
  std::string console;
};

// Whether a smooth scroller shows a canvas: they count their frames from 0 at the start of each
// pass, so after a restart a test waits a few frames before it asks.
inline bool Viewing() {
  return viewState.frameCount > 2;
}

// The characters of `count` cells of row `row` of text memory, NUL shown as '.'.
inline std::string ScreenText(int row, int column, int count) {
  std::string s = TextAt(row, column, count);
  for (char& c : s) {
    if (c == '\0')
      c = '.';
  }
  return s;
}

// The browser frame's characters on row `row`, as PaintFrame draws them.
inline std::string FrameText(int row, int column, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += static_cast<char>(BrowserFrame[static_cast<size_t>((row * 80 + column + i) * 2)]);
  return s;
}

}  // namespace zentil::testing
