// Opening a file from the browser: by its extension it is viewed, replayed, run or passed over.
#pragma once

#include <string>

#include "platform/strings.h"

namespace zentil {

// `name` as the file list stores it: a bare name in the current directory, NUL-padded to 13.
void DispatchFile(const PString<13>& name);

// The action for picture files, which are listed but never read: waits for a key, then brings
// back the browser's 80 x 25 text screen.
void WaitAndRestoreText();

// --- Decisions ----------------------------------------------------------------------------------

// The first three characters after the first "." among the first 13 of `name`, padding
// included; empty without a ".".
std::string ExtensionOf(const PString<13>& name);

enum class DispatchAction : uint8_t {
  kWaitAndRestoreText,  // GIF, PCX
  kRunProgram,          // EXE, COM
  kViewBinary,          // BIN
  kViewExchanged,       // ASC: the two graphics renderings exchanged for the view
  kViewText,            // anything else, no extension included
};

// Extensions compare exactly, upper case, byte for byte.
DispatchAction DispatchActionFor(std::string_view extension);

// The two programs that are never run, only beeped at: `name` begins with either name.
bool IsRefusedProgram(const PString<13>& name);

// The path a program runs from: `currentDirectory`, with its closing backslash dropped (the root
// "C:\" becomes "C:"), a backslash and the stored name with its padding.
ShortString ProgramPath(ShortString& currentDirectoryToShorten, const PString<13>& name);

// The report written after a program: "[ExitCode:1] [Error:0] [Filename:C:\ART\TOOL.EXE]".
std::string ProgramReport(uint16_t exitCode, uint16_t errorCode, const ShortString& path);

}  // namespace zentil
