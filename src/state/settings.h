// The program-wide options and the few pieces of state that several parts of the program share.
//
// Every option is a small enumeration in one byte. Options change only by stepping up or down or
// by toggling, and every writer brings them back into range with `WrapSettings`, so a field never
// holds a value outside its range for longer than one key stroke. Nothing here is saved; the
// record starts from its defaults, or from the settings the command line chose, each time the
// program starts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/strings.h"

namespace zentil {

struct SettingsRecord {
  // The four codes by which `videoMode` names a display kind. They are data: every reader of
  // `videoMode` compares with them, because the dispatcher exchanges `mcgaCode` and `vgaCode`
  // while it shows an ASC file.
  uint8_t textCode = 0;
  uint8_t mcgaCode = 1;
  uint8_t vgaCode = 2;
  uint8_t svgaCode = 3;

  PString<13> fileMask{"*.*"};  // the files the directory scan lists
  uint8_t textMode = 0;         // 0..3: EGA25, VGA25, EGA43, VGA50
  int8_t videoMode = 0;         // 0..3, one of the four codes above; the only field that also
                                // wraps downwards
  uint8_t paletteMode = 0;      // 0..2: ANSi, Grey, Text
  uint8_t scroller = 0;         // 0..4: the four scrollers, then MODEMulate
  uint8_t browserState = 2;     // 2 while a directory scan is in progress, 0 when complete
  int8_t defaultWidth = 1;      // 0..3: 40, 80, 160, 320 cells when SAUCE gives no width
  uint8_t sortMode = 1;         // 1 sorts the list by name; any other value keeps DOS's order
  uint8_t dumpSpeed = 6;        // 0..7: the MODEMulate line speed
  uint8_t quitRequested = 0;    // 1 ends the browser loop
  uint8_t viewerFlag = 0;       // 1 selects the slow steps of the manual smooth scrollers

  // The direct text writer's position and colours.
  uint8_t textForeground = 7;
  uint8_t textBackground = 0;
  uint8_t textColumn = 0;  // the column just left of where the next character goes
  uint8_t textRow = 0;

  uint8_t boldOn = 0;             // ANSI interpreter: bright foreground in effect
  uint8_t blinkOn = 0;            // ANSI interpreter: bright (blinking) background in effect
  uint8_t nextPaletteIndex = 16;  // the cell renderer's next free colour register, 16..254
  uint8_t iceColour = 0;          // bright backgrounds instead of blinking in text modes
};

// The one instance, read and written directly by every part of the program.
extern SettingsRecord Settings;

// The record the program starts with: the initial values, or the settings the command line
// chose. Set before the program starts; the program copies it into `Settings` when it starts.
extern SettingsRecord StartSettings;

// Brings every option field back into range, in the order the browser loop applies the rules.
void WrapSettings(SettingsRecord& settings);
inline void WrapSettings() {
  WrapSettings(Settings);
}

// The checks the setup screen runs each time it draws its values: the same upper bounds, but
// neither the lower bound of `videoMode` nor `browserState`, which the setup screen never steps
// down.
void WrapSetupValues(SettingsRecord& settings);
inline void WrapSetupValues() {
  WrapSetupValues(Settings);
}

// The part of start-up that is not initialised data: iCE colours start as `StartSettings` has them
// (off, unless the command line chose them).
void ResetSettingsForStart(SettingsRecord& settings);
inline void ResetSettingsForStart() {
  ResetSettingsForStart(Settings);
}

// --- The browser keys that change settings ----------------------------------------------------

// What a key does to the settings. A key code is a character code, or the BIOS scan code of a key
// without a character, so each code stands for two keys with the same effect.
enum class SettingsKeyEffect : uint8_t {
  kTextModeUp,
  kVideoModeUp,
  kVideoModeDown,
  kPaletteUp,
  kPaletteGreyToggle,  // Grey, or ANSi when it was Grey
  kPaletteTextToggle,  // Text, or ANSi when it was Text
  kIceColourToggle,
  kDefaultWidthUp,
  kScrollerUp,
  kSortToggle,  // also asks for the list to be rebuilt in the new order
  kQuit,
};

struct SettingsKey {
  uint8_t code;
  SettingsKeyEffect effect;
};

// The browser's settings keys, by key code.
inline constexpr std::array<SettingsKey, 14> kSettingsKeys{{
    {0x2E, SettingsKeyEffect::kTextModeUp},         // "."
    {0x3D, SettingsKeyEffect::kTextModeUp},         // "=" or F3
    {0x53, SettingsKeyEffect::kTextModeUp},         // "S" or Del
    {0x2B, SettingsKeyEffect::kVideoModeUp},        // "+"
    {0x3C, SettingsKeyEffect::kVideoModeUp},        // "<" or F2
    {0x2D, SettingsKeyEffect::kVideoModeDown},      // "-"
    {0x40, SettingsKeyEffect::kPaletteUp},          // "@" or F6
    {0x2A, SettingsKeyEffect::kPaletteGreyToggle},  // "*"
    {0x2F, SettingsKeyEffect::kPaletteTextToggle},  // "/"
    {0x3E, SettingsKeyEffect::kIceColourToggle},    // ">" or F4
    {0x3F, SettingsKeyEffect::kDefaultWidthUp},     // "?" or F5
    {0x42, SettingsKeyEffect::kScrollerUp},         // "B" or F8
    {0x43, SettingsKeyEffect::kSortToggle},         // "C" or F9
    {0x1B, SettingsKeyEffect::kQuit},               // Esc
}};

// What applying a key code to the settings came to.
enum class SettingsKeyResult : uint8_t {
  kNotASettingsKey,  // the code is not in the table; nothing changed
  kApplied,
  kRebuildList,  // applied; the caller must also empty the file list so it is scanned again
};

// Applies the effect of `code` to `settings`, without wrapping (the browser loop wraps once per
// pass, after acting on the key).
SettingsKeyResult ApplySettingsKey(SettingsRecord& settings, uint8_t code);

// --- Values as the setup screen names them ---------------------------------------------------

// "Text", "MCGA", "VGA" or "SVGA": the name of the mode code `videoMode` equals, or "" if none.
std::string_view VideoModeName(const SettingsRecord& settings);
std::string_view TextModeName(uint8_t textMode);
std::string_view PaletteModeName(uint8_t paletteMode);
std::string_view IceColourName(uint8_t iceColour);  // "On" for any value but 0
std::string_view ScrollerName(uint8_t scroller);
std::string_view DumpSpeedName(uint8_t dumpSpeed);
std::string_view DefaultWidthName(int8_t defaultWidth);
std::string_view SortModeName(uint8_t sortMode);  // "Alphabetical" for 1, "None" otherwise
// Names outside a field's range are "".

// The document width in character cells that `defaultWidth` selects: 10 × 2^(defaultWidth + 2),
// that is 40, 80, 160 or 320.
uint16_t DefaultWidthCells(int8_t defaultWidth);

// The MODEMulate line speed in bits per second that `dumpSpeed` selects.
uint32_t DumpSpeedBitsPerSecond(uint8_t dumpSpeed);

}  // namespace zentil
