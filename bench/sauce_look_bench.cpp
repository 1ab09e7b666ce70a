// The cost of a SAUCE font: a screenful of drawn art opened as the viewer opens it (the record
// read, the block allocated, the display prepared with its font and letter width, the document
// interpreted, the palette taken, the block freed), once with a record that names no font and
// once with each kind of design and with 9-pixel letters. The difference is what a font name
// adds to opening a piece; it must stay under a millisecond.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "drawn_art.h"
#include "machine/machine.h"
#include "platform/font_designs.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/formats/art_view.h"
#include "viewer/sauce_look.h"
#include "viewer/text_display.h"
#include "viewer/view_file.h"
#include "viewer/view_record.h"

namespace zentil {
namespace {

constexpr size_t kScreenfulBytes = 80 * 25 * 2;

std::string WithRecord(std::string art, std::string_view font, uint8_t flags) {
  art += '\x1a';
  std::string record(128, ' ');
  record.replace(0, 7, "SAUCE00");
  record[94] = 1;
  record[95] = 1;
  record[96] = 80;
  record[97] = 0;
  record[104] = 0;
  record[105] = static_cast<char>(flags);
  for (size_t i = 0; i < 22; ++i)
    record[106 + i] = i < font.size() ? font[i] : '\0';
  return art + record;
}

void OpenAPiece(benchmark::State& state, std::string_view font, uint8_t flags, uint16_t textMode) {
  bench::BenchFolder folder;
  machine::Host host;
  machine::Machine pc(folder.Config(), host);
  AttachMachine(&pc);
  Settings = SettingsRecord{};
  XmsInit();
  std::ofstream(folder.path / "ART.ANS", std::ios::binary)
      << WithRecord(DrawnArt(kScreenfulBytes), font, flags);
  const ViewParameters view{Settings.textCode, 0, textMode, 0};
  for (auto _ : state) {
    View = ViewRecord{};
    if (OpenView("ART.ANS", 0, ArtFormat::kNone, AnimationChoice::kReplay).outcome !=
        ViewOpening::Outcome::kOpened) {
      state.SkipWithError("the piece did not open");
      break;
    }
    InterpretPass("ART.ANS", view);
    TakePassPalette(view);
    XmsFree(View.canvas.handle);
    EndSauceLook();
  }
  AttachMachine(nullptr);
}

void BM_OpenAPieceWithoutAFont(benchmark::State& state) {
  OpenAPiece(state, "", 0, static_cast<uint16_t>(state.range(0)));
}
void BM_OpenAPieceInACodePage(benchmark::State& state) {
  OpenAPiece(state, "IBM VGA 866", 0, static_cast<uint16_t>(state.range(0)));
}
void BM_OpenAPieceInTheAmigaFont(benchmark::State& state) {
  OpenAPiece(state, "Amiga Topaz 2+", 0, static_cast<uint16_t>(state.range(0)));
}
void BM_OpenAPieceInNinePixelLetters(benchmark::State& state) {
  OpenAPiece(state, "IBM VGA 866", 0x04, static_cast<uint16_t>(state.range(0)));
}
// Text modes EGA25 (14-line cells) and VGA25 (16).
BENCHMARK(BM_OpenAPieceWithoutAFont)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAPieceInACodePage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAPieceInTheAmigaFont)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAPieceInNinePixelLetters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a font name adds by itself, measured apart from the noise of a whole opening: the design
// drawn over the font of the mode's cell height and loaded through the BIOS, and the 9-dot
// registers.
void BM_ShowTheLookOfASauceRecord(benchmark::State& state) {
  bench::BenchFolder folder;
  machine::Host host;
  machine::Machine pc(folder.Config(), host);
  AttachMachine(&pc);
  SetVideoMode(0x03);
  const auto height = static_cast<uint8_t>(state.range(0));
  SauceLook look;
  look.design = {FontDesignKind::kCodePage, FindCodePageDesign("866").value_or(0)};
  look.ninePixelLetters = true;
  BeginSauceLook(look);
  for (auto _ : state)
    ShowLookInText(height, false);
  EndSauceLook();
  AttachMachine(nullptr);
}
BENCHMARK(BM_ShowTheLookOfASauceRecord)->Arg(16)->Arg(14)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zentil
