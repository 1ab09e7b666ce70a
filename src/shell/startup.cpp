#include "shell/startup.h"

#include "platform/bios_data.h"
#include "platform/blink.h"
#include "platform/cdrom_network.h"
#include "platform/delay.h"
#include "platform/dos_console.h"
#include "platform/drives.h"
#include "platform/fonts.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/text_rows.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "state/globals.h"

namespace zentil {

namespace {

constexpr uint8_t kColourText80x25 = 3;
constexpr uint16_t kReportPauseMs = 400;

// Whether the two keyboard hooks are in place; set right after StartUp installs them and cleared
// as they are removed, so no way out removes them twice. Removing the arrow-key hook twice would
// put the keyboard service's handler back into the vector after it had been taken out.
bool keyboardHooksInstalled = false;

void InstallKeyboardHooks() {
  // The keyboard service's hook first, so that the arrow-key hook, installed over it, runs first
  // and chains to it.
  InstallKeyboardHook();
  InstallArrowHook();
  keyboardHooksInstalled = true;
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    ConsoleWriteLine(line);
}

CdRomFacts QueryCdRom() {
  CdRomFacts facts;
  facts.present = CdRedirectorPresent();
  if (facts.present) {
    facts.versionMajor = CdVersionMajor();
    facts.versionMinor = CdVersionMinor();
    facts.driveCount = CdDriveCount();
    facts.firstDrive = CdFirstDrive();
  }
  return facts;
}

}  // namespace

std::vector<std::string> CdRomReport(const CdRomFacts& facts) {
  if (!facts.present)
    return {"MSCDEX not detected.", ""};
  const char firstLetter = static_cast<char>('A' + facts.firstDrive);
  return {
      "MSCDEX v" + std::to_string(facts.versionMajor) + "." + std::to_string(facts.versionMinor) +
          " detected.",
      std::to_string(facts.driveCount) + " CD-ROM drive(s) detected assigned from drive " +
          firstLetter + ":",
      "",
  };
}

std::vector<std::string> NetworkReport(bool networkPresent, bool netBiosEmulationPresent) {
  std::vector<std::string> lines;
  lines.emplace_back(networkPresent ? "LANtastic/MicroSoft LAN network detected."
                                    : "Network not detected.");
  if (netBiosEmulationPresent)
    lines.emplace_back("Netware v2.15 NetBIOS emulation detected.");
  lines.emplace_back();
  return lines;
}

std::string ExitLine() {
  return "ZENTiL'98 v5.00" + std::string(11, ' ') + std::string(kMakerAddress) + " (yeah right)";
}

void RemoveKeyboardHooks() {
  if (!keyboardHooksInstalled)
    return;
  // The reverse of the order of installation, so the vector ends with what it held before.
  RemoveArrowHook();
  RemoveKeyboardHook();
  keyboardHooksInstalled = false;
}

KeyboardHooksGuard::~KeyboardHooksGuard() {
  if (!keyboardHooksInstalled)
    return;
  // With interrupts off, putting the vector back is no safe point: no retrace or key can reach the
  // host, which is already ending the run, while the program unwinds.
  Pc().Cli();
  RemoveKeyboardHooks();
}

void StartUp() {
  InitVideoUnits();
  // In mode 3 the report continues below what is on the screen; any other mode is reset, which
  // clears the screen.
  if (GetBiosVideoMode() != kColourText80x25)
    SetVideoMode(kColourText80x25);
  startDirectory = GetCurrentDirectory();

  ConsoleWriteLine("ZENTiL '96 (v4.48)");
  ConsoleWriteLine();
  currentDirectory = GetCurrentDirectory();
  ConsoleWriteLine("Checking independencies...");
  ConsoleWriteLine();

  InstallKeyboardHooks();
  ConsoleWriteLine("Keyboard drivers installed.");
  ConsoleWriteLine();

  PrintLines(CdRomReport(QueryCdRom()));
  PrintLines(NetworkReport(NetworkPresent(), NetBiosEmulationPresent()));

  if (!XmsPresent()) {
    ConsoleWriteLine("Sorry, but XMS is required for ZENTiL 3+.");
    RemoveKeyboardHooks();
    EndProgram(kExitNoXms);
  }
  XmsInit();
  ConsoleWriteLine("XMS manager detected... initialising.");

  // Time to read the report before the browser covers it.
  Delay(kReportPauseMs);

  // From here on the browser's pictograms show in place of the box-drawing characters 192-202.
  LoadUserFont(BrowserFont.data());
  HideCursor();
  // Keys typed during the report are not commands.
  FlushKeys();
}

void ShutDown() {
  // The start directory carries its drive, so this makes the start drive current as well. A
  // failure is of no consequence at this point and is ignored.
  ChangeDirectory(startDirectory);
  RemoveKeyboardHooks();
  // The mode set clears the screen and brings back the ROM font, the standard palette, 25 rows
  // and the normal cursor, whatever the viewer or the browser left.
  SetVideoMode(kColourText80x25);
  SetAttributeBit7(AttributeBit7::kBlink);
  // The exit line is light grey on black: DOS output keeps the attributes of the cells it writes
  // into, and the mode set has just made every cell light grey on black.
  ConsoleWriteLine(ExitLine());
  EndProgram(kExitNormal);
}

}  // namespace zentil
