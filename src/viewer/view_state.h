// The display state of one view, shared by the scroller loops and the viewer's keys.
#pragma once

#include <cstdint>

namespace zentil {

// Set afresh each time a scroller starts.
struct ViewState {
  // Text rows on the screen: 25, 43 or 50. Graphics kinds: canvas rows a screen, 200 or 120.
  uint16_t screenRows = 25;
  uint8_t cellHeight = 16;  // scan lines per character cell: 14, 16 or 8
  uint8_t cellDots = 8;     // dots per character cell: 8, or 9 for 9-pixel letters
  int32_t lastTopRow = 0;   // the highest canvas row that may stand at the top of the screen
  // Graphics kinds: the canvas rows drawn on each screen, fewer than screenRows for a short
  // document.
  int32_t drawnRows = 0;
  // Smooth scrollers: scan lines from the top of the canvas. Text Manual and the graphics kinds:
  // the top canvas row.
  int32_t scrollY = 0;
  // Smooth scrollers: pixels from the canvas's left edge, cellDots a cell. Text Manual: the first
  // column.
  int16_t scrollX = 0;
  int8_t velocityY = 0;  // scan lines added to scrollY per frame
  int8_t velocityX = 0;  // pixels added to scrollX per frame
  // Frames since the start (passes in the VGA kind); Smooth Auto: an angle in degrees.
  uint16_t frameCount = 0;
  uint8_t autoUp = 0;            // the MCGA sweep heads up (1) or down (0)
  uint8_t restartRequested = 0;  // a key changed a setting that needs a new interpretation pass
  uint8_t leaveRequested = 0;    // Esc or Enter
};

extern ViewState viewState;

}  // namespace zentil
