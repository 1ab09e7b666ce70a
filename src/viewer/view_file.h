// The viewer: a file that is neither a picture nor a program is either replayed at modem speed,
// or interpreted into a canvas in extended memory and shown there until the user leaves; a change
// of the display settings while it is shown interprets it again into the same block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/canvas.h"
#include "viewer/formats/art.h"

namespace zentil {

// `fileName` is NUL-terminated and relative to the current directory. `displayKind` is compared
// with the codes of Settings as they stand during the call.
void ViewFile(const char* fileName, uint16_t textMode, uint16_t palette, uint16_t displayKind,
              uint8_t isBinary);

// The canvas layout of a display kind.
CanvasLayout LayoutForDisplayKind(uint16_t displayKind);

// --- The start of a view ----------------------------------------------------------------------

struct ViewOpening {
  enum class Outcome : uint8_t {
    kOpened,       // View.canvas holds the width, the iCE flag and the allocated block
    kModemReplay,  // the SAUCE record marks an animation, to be replayed instead of viewed
    kCannotOpen,   // the file cannot be opened: `dosErrorCode` says why
    kNoMemory,     // no block: View.canvas.sizeKB was the largest free, `xmsErrorCode` the
                   // driver's answer
  };
  Outcome outcome = Outcome::kOpened;
  uint16_t dosErrorCode = 0;
  uint8_t xmsErrorCode = 0;
};

// What a file whose SAUCE record marks an animation is opened for.
enum class AnimationChoice : uint8_t {
  kReplay,     // the viewer replays it at modem speed
  kInterpret,  // interpreted into a canvas like any other file, for a picture of where it ends
};

// Opens the file, takes its SAUCE width and iCE flag into View.canvas (the default width of
// Settings for a file without them), begins the art view of a file in one of the art formats
// (`format`, as ProbeArtFormat found it; EndArtView ends it), and allocates the largest free
// extended-memory block for the canvas. The file is closed again in every case.
ViewOpening OpenView(const char* fileName, uint8_t isBinary, ArtFormat format,
                     AnimationChoice animations);

// --- One interpretation pass, in the order ViewFile runs it -------------------------------------
// Between the two halves ViewFile prepares the display and takes the renderer's copy of the
// colour registers.

// Opens the reader and sets the pass up on `View.canvas`, whose block, size and width are given:
// the layout of the view's display kind, the start of the block zeroed (with whatever an earlier
// pass wrote), an empty row buffer, the cursor home in light grey on black. False, with nothing
// opened, when the file cannot be opened.
bool StartPass(const char* fileName, const ViewParameters& view);

// Interprets the whole file into the canvas, closes the reader and sets `rowCount` and
// `usedRows`.
void LoadDocument();

// The whole pass: StartPass, the display prepared for `view`, the renderer's copy of the colour
// registers, LoadDocument. False, with nothing done, when the file cannot be opened.
bool InterpretPass(const char* fileName, const ViewParameters& view);

// Whether the last pass reached rows beyond the end of the block; those rows are lost.
bool PassLostRows();

// --- Waiting and failures --------------------------------------------------------------------

// Waits a retrace at a time until a key is pressed and returns its key code.
uint8_t WaitForKeystroke();

// The line that says why a file cannot be viewed.
std::string OpenFailureLine(std::string_view fileName, uint16_t dosErrorCode);
std::string MemoryFailureLine(std::string_view fileName, uint16_t largestFreeKb,
                              uint8_t xmsErrorCode);

// Shows `line` in yellow across the bottom row of the text screen and waits for a key.
void ShowFailureLine(std::string_view line);

}  // namespace zentil
