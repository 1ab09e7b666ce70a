#include "viewer/sauce_look.h"

#include <algorithm>
#include <vector>

#include "platform/vga.h"
#include "state/art_reading.h"
#include "viewer/renderer.h"
#include "viewer/scrollers.h"

namespace zentil {

namespace {

constexpr uint8_t kSampleHeight = 16;

// The sample font is the viewer font itself until a design is drawn: ViewerFont is built when
// the program starts, after this record is, so no copy of it is taken here.
struct LookState {
  SauceLook look;
  bool drawn = false;  // sampleFont holds a design
  Font sampleFont{};
};

LookState state;
SauceLook replayLook;

}  // namespace

SauceLook ViewLookFor(const std::optional<SauceRecord>& record) {
  if (artReading.fonts == SauceFonts::kVga)
    return {};
  return DecideSauceLook(record);
}

void BeginSauceLook(const SauceLook& look) {
  state.look = look;
  state.drawn = look.design.kind != FontDesignKind::kViewer;
  if (state.drawn) {
    const std::vector<uint8_t> glyphs = ViewerGlyphs(look.design, kSampleHeight);
    std::copy_n(glyphs.begin(), state.sampleFont.size(), state.sampleFont.begin());
  }
  blockFont = &LookSampleFont();
}

void EndSauceLook() {
  state = LookState{};
  blockFont = &ViewerFont;
}

const SauceLook& ViewLook() {
  return state.look;
}

const Font& LookSampleFont() {
  return state.drawn ? state.sampleFont : ViewerFont;
}

uint8_t LookCellDots() {
  return state.look.ninePixelLetters ? kNineDotCells : kEightDotCells;
}

void ShowLookInText(uint8_t cellHeight, bool ownFont) {
  if (!ownFont && state.look.design.kind != FontDesignKind::kViewer) {
    const std::vector<uint8_t> glyphs = ViewerGlyphs(state.look.design, cellHeight);
    LoadUserGlyphs(glyphs.data(), cellHeight);
  }
  if (state.look.ninePixelLetters)
    SetNineDotCharacters();
}

void BeginReplayLook(const SauceLook& look) {
  replayLook = look;
  ShowReplayLook();
}

void ShowReplayLook() {
  constexpr uint8_t kReplayCellHeight = 16;
  if (replayLook.design.kind != FontDesignKind::kViewer) {
    const std::vector<uint8_t> glyphs = RomGlyphs(replayLook.design, kReplayCellHeight);
    LoadUserGlyphs(glyphs.data(), kReplayCellHeight);
  }
  if (replayLook.ninePixelLetters)
    SetNineDotCharacters();
}

}  // namespace zentil
