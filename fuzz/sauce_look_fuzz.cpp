// Feeds SAUCE records with arbitrary font names and flags, behind arbitrary text, through the whole
// view of one file: the record read and its look decided as the run's options allow, the canvas
// allocated, the display prepared with the font loaded through the BIOS and the letter width set
// in the card's registers, the document interpreted (classically or the modern way), one frame of
// the text display drawn and scanned out, and the view ended. It checks what the display must
// then show whatever the record says:
//   - the character generator holds exactly the glyphs of the design the name chooses (the
//     viewer's font for any name that is not one of the known ones), in the text mode's cell
//     height;
//   - the cells are 9 dots wide exactly when the flags' bits 1-2 are 10b and the run honours
//     SAUCE fonts, the line 80 of them at the refresh rate of 70 Hz;
//   - the block layout samples the design's 16-line glyphs;
//   - after the view the card is back in 8-dot cells and the block layout samples the viewer font.
//
// The first input byte steers the harness: bits 0-1 the text mode, bit 2 the modern reading,
// bit 3 --fonts vga, bit 4 the end-of-file mark in front of the record, bit 5 the block layout;
// the next 22 bytes are the font name, the next one the flags, and the rest the text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

#include "fuzz_drive.h"
#include "machine/vga/vga.h"
#include "platform/fonts.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "sauce/sauce.h"
#include "state/art_reading.h"
#include "state/settings.h"
#include "viewer/formats/art_view.h"
#include "viewer/renderer.h"
#include "viewer/sauce_look.h"
#include "viewer/scrollers.h"
#include "viewer/text_display.h"
#include "viewer/text_frame.h"
#include "viewer/view_file.h"
#include "viewer/view_record.h"
#include "viewer/view_state.h"

namespace {

using namespace zentil;
using fuzzing::Check;

constexpr uint32_t kXmsKb = 1024;
constexpr size_t kHeader = 1 + 22 + 1;

struct FuzzMachine : fuzzing::FuzzDrive {
  FuzzMachine() : FuzzDrive(kXmsKb) { XmsInit(); }
};

FuzzMachine& Fixture() {
  static FuzzMachine fixture;
  return fixture;
}

std::vector<uint8_t> RecordFor(const uint8_t* name, uint8_t flags) {
  std::vector<uint8_t> record(128, ' ');
  const char id[] = "SAUCE00";
  std::copy(id, id + 7, record.begin());
  record[94] = 1;   // Character
  record[95] = 1;   // ANSi
  record[96] = 80;  // TInfo1: 80 columns
  record[97] = 0;
  record[104] = 0;  // no comments
  record[105] = flags;
  std::copy(name, name + 22, record.begin() + 106);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMachine& fixture = Fixture();
  if (size < kHeader)
    return 0;
  const uint8_t steer = data[0];
  const uint8_t* name = data + 1;
  const uint8_t flags = data[23];
  std::vector<uint8_t> file(data + kHeader, data + size);
  if (steer & 0x10)
    file.push_back(0x1A);
  const std::vector<uint8_t> record = RecordFor(name, flags);
  file.insert(file.end(), record.begin(), record.end());
  {
    std::ofstream out(fixture.folder / "FUZZ.ANS", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }

  Settings = SettingsRecord{};
  ResetSettingsForStart();
  View = ViewRecord{};
  viewState = ViewState{};
  artReading = {};
  artReading.ansi = (steer & 0x04) ? AnsiReading::kModern : AnsiReading::kClassic;
  artReading.fonts = (steer & 0x08) ? SauceFonts::kVga : SauceFonts::kSauce;

  ViewParameters view;
  view.textMode = steer & 3;
  view.displayKind = (steer & 0x20) ? Settings.vgaCode : Settings.textCode;
  const ViewOpening opening =
      OpenView("FUZZ.ANS", 0, ArtFormat::kNone, AnimationChoice::kInterpret);
  Check(opening.outcome == ViewOpening::Outcome::kOpened);
  Check(InterpretPass("FUZZ.ANS", view));

  const SauceLook expected =
      artReading.fonts == SauceFonts::kVga
          ? SauceLook{}
          : DecideSauceLook(ParseSauceRecord({record.data(), record.size()}));
  Check(ViewLook() == expected);
  Check(blockFont == &LookSampleFont());
  const std::vector<uint8_t> sample = ViewerGlyphs(expected.design, 16);
  Check(std::equal(sample.begin(), sample.end(), LookSampleFont().begin()));

  const machine::Vga& card = fixture.pc->vga();
  if (LayoutForDisplayKind(view.displayKind) == CanvasLayout::textLayout) {
    const uint8_t height = TextGeometryFor(view.textMode).cellHeight;
    Check(card.crtc().maximumScanLine.maximumScanLine() + 1u == height);
    const std::vector<uint8_t> glyphs = ViewerGlyphs(expected.design, height);
    for (uint32_t code = 0; code < 256; ++code) {
      Check(std::equal(glyphs.begin() + code * height, glyphs.begin() + (code + 1) * height,
                       card.Plane(2) + code * 32));
    }
    Check(card.sequencer().clockingMode.eightDotChars() == !expected.ninePixelLetters);

    TakePassPalette(view);
    viewState = ViewState{};
    viewState.screenRows = TextGeometryFor(view.textMode).screenRows;
    viewState.cellHeight = height;
    viewState.cellDots = LookCellDots();
    ShowSmoothFrame(View.canvas, view);
    // The frame the card would scan out: 80 characters of 8 or 9 dots, the dot clock to match.
    const machine::VideoTiming timing =
        machine::ComputeTiming(card.crtc(), card.sequencer(), card.miscOutput());
    Check(timing.displayChars * timing.dotsPerChar == (expected.ninePixelLetters ? 720u : 640u));
    Check(timing.RefreshHz() > 69.0 && timing.RefreshHz() < 71.0);
  }

  // The end of the view, less its waits: the block freed and the browser's text mode set.
  XmsFree(View.canvas.handle);
  SetVideoMode(0x03);
  EndArtView();
  EndSauceLook();
  Check(card.sequencer().clockingMode.eightDotChars());
  Check(blockFont == &ViewerFont);
  artReading = {};
  fuzzing::CheckAllFilesClosed("FUZZ.ANS");
  return 0;
}
