// The help screen and the SAUCE information screen, which slide over the browser screen and
// leave it as they found it.
//
// Both keep a copy of the browser screen next to their own picture in one buffer and animate by
// copying windows of it into text memory; they end by showing the copy again and redraw nothing
// of the browser. The help screen changes no colour register; the information screen leaves
// colour registers 4 and 5 black, which the file list's busy light brings back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/file_list.h"
#include "sauce/sauce.h"

namespace zentil {

// The pictures, embedded at build time from src/screens/help_image.screen and
// src/screens/sauce_info_frame.screen: 80 cells a row, character then attribute.
extern const std::array<uint8_t, 960> HelpImage;
extern const std::array<uint8_t, 4000> SauceInfoFrame;

// F1: slides the help panel down over the top of the browser screen, waits for one key (which it
// takes) and slides the panel away.
void ShowHelpScreen();

// F7: slides up the information frame, fades in the SAUCE record of `entry` (the entry under the
// list cursor), waits for one key (which it takes), fades it out and slides the frame away.
void ShowSauceInformation(const FileEntry& entry);

// --- What the information screen shows --------------------------------------------------------

// Where the values come from. Only a file entry is ever opened.
enum class InformationSource : uint8_t {
  kDirectory,  // a folder, the root or the parent: one of the two folder pictograms
  kDrive,      // ":" as the second character of the name, as the browser tells drives
  kNoFile,     // no name: the marker entry of a cut list, or a cleared entry
  kFile,       // anything else, whatever its title says
};

InformationSource InformationSourceFor(const FileEntry& entry);

// The nine values in the order of their labels, and the comment lines shown below them.
struct InformationValues {
  std::string fileName;
  std::string detection;
  std::string version;
  std::string title;
  std::string author;
  std::string group;
  std::string date;
  std::string fileSize;
  std::string fileType;
  std::vector<SauceCommentLine> comments;  // at most 8
};

// The values for an entry: a file is read through the SAUCE readers (by its name, relative to
// the current directory); nothing is opened for any other entry.
InformationValues GatherInformationValues(const FileEntry& entry);

// The values of one file's reading, as the screen shows them.
InformationValues FileInformationValues(const FileEntry& entry, const SauceInformation& info);

}  // namespace zentil
