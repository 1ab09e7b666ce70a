// Draws the program's icon from the browser's logo at build time: the "ZENTiL" wordmark of the
// browser frame (rows 1-6), as the emulated VGA shows it, set on two lines ("ZEN" over "TIL") so
// that it fills a square, on the frame's black.
//
// The logo is not redrawn here: the frame's cells go into text memory of a machine in the colour
// text mode with the browser's font, and the VGA scans them out, so the icon has the very pixels
// the browser shows.
//
// usage: zentil_icongen OUT.png SIZE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/display.h"
#include "host/headless/png.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/fonts.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "platform/video_memory.h"

namespace {

using zentil::machine::Frame;

// Where the wordmark lies in the 80 x 25 browser frame, in cells: rows 1-6, with its first three
// letters in columns 2-32 and its last three in 35-58.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kFirstRow = 1;
constexpr int kRows = 6;
struct Span {
  int firstColumn;
  int columns;
};
constexpr Span kFirstLine{2, 31};
constexpr Span kSecondLine{35, 24};
constexpr int kColourText80x25 = 3;

// Whether a column of the wordmark's rows holds only blanks on black, as the gaps between the
// lines must, so that a change of the frame picture cannot cut a letter without stopping here.
bool ColumnIsBlank(int column) {
  for (int row = kFirstRow; row < kFirstRow + kRows; ++row) {
    const size_t at = static_cast<size_t>(row * 80 + column) * 2;
    const uint8_t character = zentil::BrowserFrame[at];
    const uint8_t background = zentil::BrowserFrame[at + 1] >> 4;
    if ((character != ' ' && character != 0) || background != 0)
      return false;
  }
  return true;
}

void Copy(const Frame& from, Span span, Frame& to, int x, int y) {
  for (int row = 0; row < kRows * kCellHeight; ++row) {
    for (int dot = 0; dot < span.columns * kCellWidth; ++dot) {
      const int fromX = span.firstColumn * kCellWidth + dot;
      const int fromY = kFirstRow * kCellHeight + row;
      to.rgba[static_cast<size_t>(y + row) * to.width + x + dot] = from.At(fromX, fromY);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zentil_icongen OUT.png SIZE\n");
    return 2;
  }
  const std::string out = argv[1];
  const int size = std::atoi(argv[2]);
  const int lineHeight = kRows * kCellHeight;
  const int widest = kFirstLine.columns * kCellWidth;
  if (size < widest || size < 2 * lineHeight) {
    std::fprintf(stderr, "zentil_icongen: %d pixels cannot hold the %d x %d wordmark\n", size,
                 widest, 2 * lineHeight);
    return 2;
  }
  for (int column : {kFirstLine.firstColumn - 1, kFirstLine.firstColumn + kFirstLine.columns,
                     kSecondLine.firstColumn - 1, kSecondLine.firstColumn + kSecondLine.columns}) {
    if (!ColumnIsBlank(column)) {
      std::fprintf(stderr,
                   "zentil_icongen: column %d of the browser frame's logo rows is not blank; "
                   "the wordmark's place in browser_frame.screen has changed\n",
                   column);
      return 1;
    }
  }

  zentil::machine::Host host;
  zentil::machine::MachineConfig config;
  config.useMountTable = false;
  config.xmsKb = 0;
  zentil::machine::Machine pc(config, host);
  zentil::AttachMachine(&pc);
  zentil::SetVideoMode(kColourText80x25);
  zentil::LoadUserFont(zentil::BrowserFont.data());
  zentil::CopyToText(0, zentil::BrowserFrame.data(), zentil::BrowserFrame.size());
  Frame screen;
  pc.vga().ScanOut(screen);
  zentil::AttachMachine(nullptr);
  if (screen.width != 80 * kCellWidth || screen.height != 25 * kCellHeight) {
    std::fprintf(stderr, "zentil_icongen: the text mode scanned out %d x %d, not 640 x 400\n",
                 screen.width, screen.height);
    return 1;
  }

  Frame icon;
  icon.width = size;
  icon.height = size;
  icon.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0xFF000000u);
  const int gap = (size - 2 * lineHeight) / 3;
  Copy(screen, kFirstLine, icon, (size - kFirstLine.columns * kCellWidth) / 2, gap);
  Copy(screen, kSecondLine, icon, (size - kSecondLine.columns * kCellWidth) / 2,
       2 * gap + lineHeight);
  std::string error;
  if (!zentil::host::WritePng(out, icon, &error)) {
    std::fprintf(stderr, "zentil_icongen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
