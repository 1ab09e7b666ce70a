#include "viewer/view_file.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

#include "modem/modem.h"
#include "platform/blink.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/text_rows.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "platform/xms.h"
#include "sauce/sauce.h"
#include "state/art_reading.h"
#include "state/settings.h"
#include "viewer/ansi.h"
#include "viewer/formats/art_view.h"
#include "viewer/renderer.h"
#include "viewer/sauce_look.h"
#include "viewer/text_display.h"
#include "viewer/view_record.h"

namespace zentil {

namespace {

constexpr uint8_t kReadOnly = 0;
constexpr uint8_t kModemScroller = 4;
constexpr uint8_t kEndOfFile = 26;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kFirstBlendRegister = 16;
// Step one of a pass zeroes at least this much of the block, in transfers of blankBlock.
constexpr uint64_t kClearedBlockStart = 13 * kBlankBlockBytes;

constexpr uint8_t kFailureAttribute = 0x0E;  // yellow on black
constexpr uint32_t kScreenColumns = 80;
constexpr uint32_t kBottomRow = 24;

// Where the file's own bytes end in front of its SAUCE trailer; everything when it cannot be
// opened (the replay then fails to open it as well).
uint32_t TextEndOf(const char* fileName) {
  uint16_t file = 0;
  FileOpen(fileName, kReadOnly, file);
  if (dosError != 0)
    return UINT32_MAX;
  const uint32_t end = ReadSauceDataEnd(file);
  FileClose(file);
  return end;
}

// The replay instead of a view: the terminal gets the line speed, the palette, the reading of
// ANSI and the look the file's SAUCE record asks for, plays the file, and the screen stays until
// a key is pressed.
void ReplayAtModemSpeed(const char* fileName, const SauceLook& look) {
  modemTerminal.lineSpeed = static_cast<uint16_t>(DumpSpeedBitsPerSecond(Settings.dumpSpeed));
  modemTerminal.terminalPaletteMode = Settings.paletteMode;
  const bool modern = artReading.ansi == AnsiReading::kModern;
  modemTerminal.modernReading = modern ? 1 : 0;
  modemTerminal.textEnd = modern ? TextEndOf(fileName) : UINT32_MAX;
  BeginReplayLook(look);
  modemTerminal.afterModeSet = &ShowReplayLook;
  PlayModem(fileName);
  modemTerminal.afterModeSet = nullptr;
  WaitForKeystroke();
  SetVideoMode(0x03);
  HideCursor();
}

// Zeroes the start of the block and everything earlier passes wrote, so that each pass starts on
// zero bytes whatever layout the one before used.
void ZeroBlockStart() {
  ViewRecord& v = View;
  // Moves are of even lengths, and the block's size is even: the end is rounded up to even.
  const uint64_t written = (std::max(kClearedBlockStart, v.dirtyEnd) + 1) & ~uint64_t{1};
  const uint64_t end = std::min(written, v.blockBytes);
  for (uint64_t offset = 0; offset < end; offset += kBlankBlockBytes) {
    const auto count = static_cast<uint16_t>(std::min<uint64_t>(kBlankBlockBytes, end - offset));
    ZeroCanvas(offset, count);
  }
  v.dirtyEnd = 0;
}

// The pairs of a BIN file: each one a cell, left to right, until a byte 26 in either place.
// Returns whether a byte is pending at the end, in `ch`.
bool LoadBinary(uint8_t& ch) {
  ViewRecord& v = View;
  FileReader& reader = v.reader;
  if (!TakeByte(reader, ch))
    return false;
  for (;;) {
    const uint8_t character = ch;
    if (!TakeByte(reader, ch))
      return false;  // a character without its attribute is not shown
    if (ch == kEndOfFile)
      return true;
    v.cursor.foreground = ch & 0x0F;
    v.cursor.background = static_cast<uint8_t>(ch >> 4);
    PlaceCell(character);
    if (!TakeByte(reader, ch))
      return false;
    if (ch == kEndOfFile)
      return true;
    if (AtEnd(reader))
      return true;  // the file's last byte is pending
  }
}

// Text: each byte interpreted until a byte 26 outside an escape sequence, or until the byte just
// taken is the file's last, which is pending and not interpreted. A byte past the end of the
// file is never taken: there is then nothing pending.
bool LoadText(uint8_t& ch) {
  FileReader& reader = View.reader;
  if (!TakeByte(reader, ch))
    return false;
  for (;;) {
    if (ch == kEndOfFile)
      return true;
    InterpretByte(ch);
    InterpretShownRun();
    if (!TakeByte(reader, ch))
      return false;
    if (AtEnd(reader))
      return true;
  }
}

// The end of loading: the pending byte is placed one row down and one column on, so that the
// row last written reaches the canvas; the byte itself stays in the row buffer unless a wrap
// writes it out. When there is no such byte, or it would land in the row last written (the
// cursor ended one line above it), the row buffer is written as it stands.
void FinishLoading(bool pending, uint8_t ch) {
  ViewRecord& v = View;
  CursorState& c = v.cursor;
  c.row = std::min(c.row + 1, kCursorLimit);
  c.column = std::min(c.column + 1, kCursorLimit);
  if (c.column >= v.canvas.width) {
    c.column = 0;
    AdvanceLines(1);
  }
  if (pending && c.row != v.rowBuffer.bufferedRow)
    PlaceCell(ch);
  else
    FlushRow();
}

// The rows the block can hold: rows past them are lost, and there is nothing there to show.
int32_t CapacityRows() {
  const ViewRecord& v = View;
  return static_cast<int32_t>(
      std::min<uint64_t>(v.blockBytes / v.canvas.rowStride, uint64_t{kCursorLimit}));
}

const char* DosErrorText(uint16_t code) {
  switch (code) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "access denied";
    // The next four come from members of packs: one that would unpack past the DOS layer's
    // bound, one packed in a method it cannot unpack, damaged data, and a pack changed since.
    case 8:
      return "not enough memory";
    case 11:
      return "invalid format";
    case 13:
      return "invalid data";
    case 30:
      return "read fault";
    case 12:
      return "access not allowed";
    case 15:
      return "invalid drive";
    default:
      return nullptr;
  }
}

}  // namespace

CanvasLayout LayoutForDisplayKind(uint16_t displayKind) {
  if (displayKind == Settings.vgaCode)
    return CanvasLayout::blockLayout;
  if (displayKind == Settings.mcgaCode)
    return CanvasLayout::pixelLayout;
  return CanvasLayout::textLayout;
}

bool StartPass(const char* fileName, const ViewParameters& view) {
  ViewRecord& v = View;
  Settings.nextPaletteIndex = kFirstBlendRegister;
  v.canvas.layout = LayoutForDisplayKind(view.displayKind);
  v.canvas.rows25 = view.textMode < 2 ? 1 : 0;
  v.canvas.rowStride = RowStrideOf(v.canvas.layout, v.canvas.width);
  v.lineStep = LineStepOf(v.canvas.layout, v.canvas.rows25);
  v.palette = view.palette;
  v.isBinary = view.isBinary;
  if (!OpenReader(v.reader, fileName))
    return false;
  EndReaderAt(v.reader, v.textEnd);
  ZeroBlockStart();
  v.rowBuffer = RowBuffer{};
  v.cursor = CursorState{};
  Settings.boldOn = 0;
  Settings.blinkOn = 0;
  ansiParser = AnsiParser{};
  return true;
}

void LoadDocument() {
  ViewRecord& v = View;
  if (IsArtView()) {
    // The picture was decoded when the view began; every pass places its cells afresh.
    PlaceArtCells();
  } else {
    // The display preparation cleared nothing of the canvas; the home position starts on an
    // erased first line.
    EraseInDisplay();
    uint8_t ch = 0;
    const bool pending = v.isBinary == 1 ? LoadBinary(ch) : LoadText(ch);
    FinishLoading(pending, ch);
  }
  CloseReader(v.reader);
  const int32_t rows = std::min(v.cursor.row, CapacityRows());
  v.canvas.usedRows = static_cast<uint16_t>(std::min(rows, 0xFFFF));
  v.canvas.rowCount = std::max(rows, MinimumRowCount(v.canvas.layout));
}

ViewOpening OpenView(const char* fileName, uint8_t isBinary, ArtFormat format,
                     AnimationChoice animations) {
  Settings.nextPaletteIndex = kFirstBlendRegister;
  ViewRecord& v = View;
  v.canvas = Canvas{};
  v.canvas.sizeKB = XmsLargestFreeKb();

  uint16_t file = 0;
  FileOpen(fileName, kReadOnly, file);
  if (dosError != 0)
    return {ViewOpening::Outcome::kCannotOpen, dosError, 0};
  const std::optional<SauceRecord> record = ReadSauceRecordFrom(file);
  const ViewerSauce sauce =
      DecideViewerSauce(record, isBinary == 1, DefaultWidthCells(Settings.defaultWidth));
  BeginSauceLook(ViewLookFor(record));
  // Today's drawing programs often leave out the end-of-file mark, and the record behind the
  // text would then be read as text.
  v.textEnd = INT32_MAX;
  if (record && artReading.ansi == AnsiReading::kModern)
    v.textEnd = static_cast<int32_t>(std::min<uint32_t>(ReadSauceDataEnd(file), INT32_MAX));
  v.canvas.width = sauce.width;
  v.canvas.iceFlag = sauce.iceFlag;
  if (format != ArtFormat::kNone && BeginArtView(fileName, format, sauce.width)) {
    const ArtPicture& picture = ArtViewPicture();
    v.canvas.width = std::clamp<uint16_t>(picture.width, 5, kArtMaxWidth);
    if (picture.iceColours)
      v.canvas.iceFlag = 1;
  } else if (sauce.modemReplay && animations == AnimationChoice::kReplay) {
    FileClose(file);
    return {ViewOpening::Outcome::kModemReplay, 0, 0};
  }

  // A driver with no memory left would hand out an empty block, and every row would be lost.
  bool allocated = false;
  if (v.canvas.sizeKB > 0) {
    XmsAllocate(v.canvas.sizeKB, v.canvas.handle);
    allocated = xmsError == 0;
  }
  const uint8_t allocationError = xmsError;
  FileClose(file);
  if (!allocated)
    return {ViewOpening::Outcome::kNoMemory, 0, allocationError};
  v.blockBytes = uint64_t{v.canvas.sizeKB} * 1024;
  v.dirtyEnd = 0;
  return {ViewOpening::Outcome::kOpened, 0, 0};
}

bool InterpretPass(const char* fileName, const ViewParameters& view) {
  if (!StartPass(fileName, view))
    return false;
  const uint8_t iceFlag = View.canvas.iceFlag;
  PrepareDisplay(view.displayKind, view.textMode, Settings.scroller, Settings.iceColour, iceFlag);
  ReadRegisterCopy();
  LoadDocument();
  // A piece that turns iCE colours on or off itself (the modern reading of ESC[?33h) shows them
  // as the SAUCE flag would have.
  if (View.canvas.iceFlag != iceFlag)
    ShowIceColours(view.displayKind, Settings.iceColour, View.canvas.iceFlag);
  return true;
}

bool PassLostRows() {
  return View.cursor.row > CapacityRows();
}

namespace {

void ViewDocument(const char* fileName, uint16_t textMode, uint16_t palette, uint16_t displayKind,
                  uint8_t isBinary) {
  // The Enter that opened the file must not end the view at once.
  charKeyDown[kEnter] = 0;
  // The art formats are pictures of cells, never replayed at modem speed.
  const ArtFormat format = ProbeArtFormat(fileName);
  if (isBinary == 0 && format == ArtFormat::kNone && Settings.scroller == kModemScroller) {
    SetVideoMode(0x03);
    HideCursor();
    ReplayAtModemSpeed(fileName, ViewLookFor(ReadSauceRecord(fileName)));
    return;
  }
  ViewRecord& v = View;
  const ViewOpening opening = OpenView(fileName, isBinary, format, AnimationChoice::kReplay);
  switch (opening.outcome) {
    case ViewOpening::Outcome::kCannotOpen:
      ShowFailureLine(OpenFailureLine(fileName, opening.dosErrorCode));
      return;
    case ViewOpening::Outcome::kModemReplay:
      FlushKeys();
      SetVideoMode(0x03);
      HideCursor();
      ReplayAtModemSpeed(fileName, ViewLook());
      return;
    case ViewOpening::Outcome::kNoMemory:
      ShowFailureLine(MemoryFailureLine(fileName, v.canvas.sizeKB, opening.xmsErrorCode));
      return;
    case ViewOpening::Outcome::kOpened:
      break;
  }
  FlushKeys();

  ViewParameters view{displayKind, palette, textMode, isBinary};
  for (bool firstPass = true;; firstPass = false) {
    if (!InterpretPass(fileName, view)) {
      // The file went away since the view began.
      const uint16_t error = dosError;
      if (firstPass)
        XmsFree(v.canvas.handle);
      else
        EndView(v.canvas, view);
      ShowFailureLine(OpenFailureLine(fileName, error));
      return;
    }
    if (ShowCanvas(v.canvas, view) == ViewOutcome::kLeave) {
      EndView(v.canvas, view);
      return;
    }
  }
}

}  // namespace

void ViewFile(const char* fileName, uint16_t textMode, uint16_t palette, uint16_t displayKind,
              uint8_t isBinary) {
  ViewDocument(fileName, textMode, palette, displayKind, isBinary);
  EndArtView();
  EndSauceLook();
}

uint8_t WaitForKeystroke() {
  for (;;) {
    if (const uint8_t code = ReadKeyCode(); code != 0)
      return code;
    WaitVerticalRetrace();
  }
}

std::string OpenFailureLine(std::string_view fileName, uint16_t dosErrorCode) {
  std::string line = "Cannot open " + std::string(fileName) + ": ";
  if (const char* text = DosErrorText(dosErrorCode))
    line += text;
  else
    line += "DOS error " + std::to_string(dosErrorCode);
  return line;
}

std::string MemoryFailureLine(std::string_view fileName, uint16_t largestFreeKb,
                              uint8_t xmsErrorCode) {
  std::string line = "Cannot view " + std::string(fileName) + ": ";
  if (largestFreeKb == 0)
    return line + "no extended memory is free";
  std::array<char, 8> code{};
  std::snprintf(code.data(), code.size(), "%02Xh", xmsErrorCode);
  return line + "extended memory cannot be allocated (XMS error " + code.data() + ")";
}

void ShowFailureLine(std::string_view line) {
  std::array<uint8_t, kScreenColumns * 2> cells{};
  // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) in the copy
  // inlined from `" " + std::string(line)`.
  std::string text(1, ' ');
  text.append(line).append(" - press a key");
  for (uint32_t i = 0; i < kScreenColumns; ++i) {
    cells[i * 2] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    cells[i * 2 + 1] = kFailureAttribute;
  }
  CopyToText(kBottomRow * kScreenColumns * 2, cells.data(), cells.size());
  FlushKeys();
  WaitForKeystroke();
}

}  // namespace zentil
