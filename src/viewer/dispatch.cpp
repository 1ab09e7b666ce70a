#include "viewer/dispatch.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/bios_data.h"
#include "platform/dos_console.h"
#include "platform/dos_files.h"
#include "platform/exec.h"
#include "platform/fonts.h"
#include "platform/keyboard.h"
#include "platform/text_rows.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "state/globals.h"
#include "state/settings.h"
#include "viewer/view_file.h"

namespace zentil {

namespace {

constexpr size_t kNameBufferBytes = 256;
constexpr uint8_t kReportAttribute = 0x0E;  // yellow on black
constexpr uint8_t kReportColumn = 5;
constexpr uint8_t kReportRow = 24;
constexpr uint32_t kColumns = 80;
constexpr uint32_t kRows = 25;

// Writes `text` into text memory from (column, row) in `attribute`, as the console would: past
// the last column it goes on at the start of the next row, and past the bottom row the screen
// moves up a row, so a long report stays whole and what stands above it stays in view. The
// cursor is left after the text.
void WriteOnScreen(std::string_view text, uint8_t attribute, uint32_t column, uint32_t row) {
  for (const char c : text) {
    const uint8_t cell[2] = {static_cast<uint8_t>(c), attribute};
    CopyToText((row * kColumns + column) * 2, cell, 2);
    if (++column < kColumns)
      continue;
    column = 0;
    if (++row < kRows)
      continue;
    row = kRows - 1;
    std::array<uint8_t, (kRows - 1) * kColumns * 2> above;
    CopyFromText(kColumns * 2, above.data(), above.size());
    CopyToText(0, above.data(), above.size());
    std::array<uint8_t, kColumns * 2> blank;
    for (uint32_t i = 0; i < kColumns; ++i) {
      blank[i * 2] = ' ';
      blank[i * 2 + 1] = attribute;
    }
    CopyToText(row * kColumns * 2, blank.data(), blank.size());
  }
  SetCursorPosition(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

void RunProgram(const PString<13>& name, char* nameZ) {
  if (IsRefusedProgram(name)) {
    ConsoleWrite("\a");
    return;
  }
  SetVideoMode(0x03);
  const ShortString path = ProgramPath(currentDirectory, name);
  // The path goes to DOS as far as the name's first padding NUL.
  Exec(ToZ(nameZ, path), ShortString{});
  const uint16_t errorCode = dosError;
  const uint16_t exitCode = DosExitCode();
  FlushKeys();
  SetCursorPosition(kReportColumn, kReportRow);
  WriteOnScreen(ProgramReport(exitCode, errorCode, path), kReportAttribute, kReportColumn,
                kReportRow);
  WaitForKeystroke();
  LoadUserFont(BrowserFont.data());
  HideCursor();
}

void View(const PString<13>& name, char* nameZ, bool exchanged) {
  const uint16_t textMode = Settings.textMode;
  // "SVGA" is shown as VGA, the code 2 outside an exchanged view.
  const uint16_t displayKind = Settings.videoMode == Settings.svgaCode
                                   ? uint16_t{2}
                                   : static_cast<uint16_t>(Settings.videoMode);
  const uint8_t isBinary = DispatchActionFor(ExtensionOf(name)) == DispatchAction::kViewBinary;
  if (exchanged) {
    // For this view, restarts included, "MCGA" gives the block rendering and "VGA" the pixels.
    Settings.mcgaCode = 2;
    Settings.vgaCode = 1;
  }
  ViewFile(ToZ(nameZ, name), textMode, Settings.paletteMode, displayKind, isBinary);
  LoadUserFont(BrowserFont.data());
  if (exchanged) {
    Settings.mcgaCode = 1;
    Settings.vgaCode = 2;
  }
}

}  // namespace

void DispatchFile(const PString<13>& name) {
  const std::unique_ptr<char[]> nameZ = std::make_unique<char[]>(kNameBufferBytes);
  switch (DispatchActionFor(ExtensionOf(name))) {
    case DispatchAction::kWaitAndRestoreText:
      WaitAndRestoreText();
      break;
    case DispatchAction::kRunProgram:
      RunProgram(name, nameZ.get());
      break;
    case DispatchAction::kViewBinary:
    case DispatchAction::kViewText:
      View(name, nameZ.get(), false);
      break;
    case DispatchAction::kViewExchanged:
      View(name, nameZ.get(), true);
      break;
  }
}

void WaitAndRestoreText() {
  FlushKeys();
  WaitForKeystroke();
  SetVideoMode(0x03);
  LoadUserFont(BrowserFont.data());
  HideCursor();
}

std::string ExtensionOf(const PString<13>& name) {
  const std::string_view stored = name.View();
  const size_t dot = stored.find('.');
  if (dot == std::string_view::npos)
    return {};
  return std::string(stored.substr(dot + 1, 3));
}

DispatchAction DispatchActionFor(std::string_view extension) {
  if (extension == "GIF" || extension == "PCX")
    return DispatchAction::kWaitAndRestoreText;
  if (extension == "EXE" || extension == "COM")
    return DispatchAction::kRunProgram;
  if (extension == "BIN")
    return DispatchAction::kViewBinary;
  if (extension == "ASC")
    return DispatchAction::kViewExchanged;
  return DispatchAction::kViewText;
}

bool IsRefusedProgram(const PString<13>& name) {
  const std::string_view stored = name.View();
  return stored.starts_with("PICSHOW.EXE") || stored.starts_with("ZT96.EXE");
}

ShortString ProgramPath(ShortString& currentDirectoryToShorten, const PString<13>& name) {
  ShortString& directory = currentDirectoryToShorten;
  if (directory.length > 0 && directory[directory.length - 1u] == '\\')
    --directory.length;
  ShortString path = directory;
  path.Append("\\");
  path.Append(name.View());
  return path;
}

std::string ProgramReport(uint16_t exitCode, uint16_t errorCode, const ShortString& path) {
  return "[ExitCode:" + std::to_string(exitCode) + "] [Error:" + std::to_string(errorCode) +
         "] [Filename:" + path.Str() + "]";
}

}  // namespace zentil
