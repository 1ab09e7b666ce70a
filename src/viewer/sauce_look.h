// The look a piece's SAUCE record asks for, as the view shows it: the glyph design its font name
// chooses and 9-pixel letters. Both reach the screen the way a DOS program reaches a VGA: the
// design through the BIOS font load into the character generator, in the cell height the text
// mode gives, and the letter width through the sequencer's and attribute controller's registers.
// The graphics kinds' block layout samples the design's 16-line glyphs.
#pragma once

#include <optional>

#include "platform/fonts.h"
#include "sauce/sauce.h"

namespace zentil {

// What the view shows of `record`'s look: the record's own unless the run draws every piece in
// the viewer's font (--fonts vga), when it is the viewer's font in 8-pixel cells.
SauceLook ViewLookFor(const std::optional<SauceRecord>& record);

// Makes `look` the look of the view that begins: the block layout samples its design from now
// on. The view's end (EndSauceLook) gives the viewer's font back.
void BeginSauceLook(const SauceLook& look);
void EndSauceLook();
const SauceLook& ViewLook();

// The design's 16-line glyphs drawn over the viewer font: what the block layout samples, and what
// a picture without a font of its own samples.
const Font& LookSampleFont();

// The dots of a text cell in the view: 9 for 9-pixel letters, else 8.
uint8_t LookCellDots();

// Text kind, after the text mode's rows and font are set: the design loaded in the mode's cell
// height over the font that mode shows (`ownFont`: the picture brought its own, which stays),
// then the 9-dot cells when they are asked for.
void ShowLookInText(uint8_t cellHeight, bool ownFont);

// The replay's screen: BeginReplayLook shows `look`'s design over the 16-line ROM font of the
// text mode just set, and its letter width; ShowReplayLook shows them again, as the modem
// terminal asks after each mode set of its own.
void BeginReplayLook(const SauceLook& look);
void ShowReplayLook();

}  // namespace zentil
