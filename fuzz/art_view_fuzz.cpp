// Feeds arbitrary bytes to the art view as the contents of a file on the emulated PC's drive C:,
// through one decoder into each of the three canvas layouts, with the display prepared for it as
// a view does (the file's font loaded with its height, its second character set, its colours),
// and checks that the pass ends with a closed file, a row count in range, nothing written past
// the canvas block, and, in the text kind, the cell height the font asks for.
// The first input byte steers the harness: bits 0-2 the format, bits 3-4 the display kind,
// bit 5 the iCE setting. The rest is the file.
#include <array>
#include <cstdint>
#include <fstream>

#include "fuzz_drive.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/fonts.h"
#include "platform/xms.h"
#include "state/settings.h"
#include "viewer/formats/art_view.h"
#include "viewer/renderer.h"
#include "viewer/text_display.h"
#include "viewer/view_file.h"
#include "viewer/view_record.h"

namespace {

using namespace zentil;

constexpr uint16_t kBlockKb = 256;

struct FuzzMachine : fuzzing::FuzzDrive {
  uint16_t handle = 0;
  FuzzMachine() : FuzzDrive(2 * kBlockKb) {
    XmsInit();
    XmsAllocate(kBlockKb, handle);
  }
};

FuzzMachine& Fixture() {
  static FuzzMachine fixture;
  return fixture;
}

using fuzzing::Check;

constexpr std::array<ArtFormat, 8> kFormats{
    ArtFormat::kXBin,    ArtFormat::kAdf,    ArtFormat::kIdf,  ArtFormat::kTundra,
    ArtFormat::kPcBoard, ArtFormat::kAvatar, ArtFormat::kXBin, ArtFormat::kXBin};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMachine& fixture = Fixture();
  if (size == 0)
    return 0;
  const uint8_t steer = data[0];
  {
    std::ofstream out(fixture.folder / "FUZZ.ART", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  const ArtFormat format = kFormats[steer & 7];
  ViewParameters view;
  view.displayKind = static_cast<uint16_t>(((steer >> 3) & 3) % 3);

  ViewRecord& v = View;
  v = ViewRecord{};
  Check(BeginArtView("FUZZ.ART", format, 80));
  const ArtPicture& picture = ArtViewPicture();
  v.canvas.handle = fixture.handle;
  v.canvas.sizeKB = kBlockKb;
  v.canvas.width = std::clamp<uint16_t>(picture.width, 5, kArtMaxWidth);
  v.canvas.iceFlag = picture.iceColours ? 1 : 0;
  v.blockBytes = uint64_t{kBlockKb} * 1024;
  // The block holds whatever the input before wrote: the pass zeroes what it needs.
  v.dirtyEnd = v.blockBytes;
  Check(StartPass("FUZZ.ART", view));
  PrepareDisplay(view.displayKind, 1, 0, (steer >> 5) & 1, v.canvas.iceFlag);
  ReadRegisterCopy();
  LoadDocument();

  const Canvas& c = v.canvas;
  Check(c.rowCount >= MinimumRowCount(c.layout));
  const auto capacity = static_cast<int32_t>(v.blockBytes / c.rowStride);
  Check(c.rowCount <= std::max(capacity, MinimumRowCount(c.layout)));
  Check(c.usedRows <= c.rowCount);
  Check(v.dirtyEnd <= v.blockBytes);
  Check(v.reader.open == 0);
  if (c.layout == CanvasLayout::textLayout && picture.fontHeight != 0) {
    const machine::Vga& vga = fixture.pc->vga();
    Check(vga.crtc().maximumScanLine.maximumScanLine() + 1 == ShownCellHeight(picture.fontHeight));
    Check(fixture.pc->Read8(0x484) + 1u == (400u / ShownCellHeight(picture.fontHeight) & 0xFF));
  }
  EndArtView();
  Check(blockFont == &ViewerFont);
  Check(!IsArtView());
  return 0;
}
