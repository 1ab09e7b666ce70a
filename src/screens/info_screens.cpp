#include "screens/info_screens.h"

#include <algorithm>
#include <string_view>

#include "browser/display.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "platform/video_memory.h"
#include "screens/sauce_types.h"
#include "screens/slide.h"
#include "state/settings.h"

namespace zentil {

namespace {

constexpr size_t kScreenBytes = 4000;  // 80 x 25 cells
constexpr size_t kRowBytes = kSlideRowBytes;

// Colour registers the standard text palette shows colours 4 and 5 through.
constexpr uint8_t kLabelColour = 4;
constexpr uint8_t kValueColour = 5;
constexpr DacColour kLabelGrey{21, 21, 21};
constexpr DacColour kValueGrey{40, 40, 40};
// Enough steps to bring either grey back to black from wherever the fade-in stopped.
constexpr int kFadeOutFrames = 41;

// Where the text goes, counted from 1 as on the screen.
constexpr uint8_t kLabelColumn = 13;
constexpr uint8_t kValueColumn = 30;
constexpr uint8_t kFirstValueRow = 5;
constexpr uint8_t kCommentsRow = 14;

constexpr std::array<std::string_view, 9> kLabels{
    "Filename.........", "SAUCE detection..", "SAUCE version....",
    "SAUCE title......", "SAUCE author.....", "SAUCE group......",
    "SAUCE date.......", "File size........", "File type........",
};

// Fills one row with blank cells: spaces, light grey on black.
void FillBlankRow(uint8_t* row) {
  for (size_t i = 0; i < kRowBytes; i += 2) {
    row[i] = ' ';
    row[i + 1] = 0x07;
  }
}

// Waits, a retrace at a time, until a key is there, and takes it. A key without a character
// comes whole, its scan code in one read.
void WaitForKeyAndTakeIt() {
  while (PeekKeyCode() == 0)
    WaitVerticalRetrace();
  ReadKeyCode();
}

// The direct text writer's state, which the browser sets before each of its own writes; kept
// and put back so that the screen leaves nothing of its writes behind.
class TextWriterKept {
 public:
  TextWriterKept()
      : foreground_(Settings.textForeground),
        background_(Settings.textBackground),
        column_(Settings.textColumn),
        row_(Settings.textRow) {}
  ~TextWriterKept() {
    SetTextForeground(foreground_);
    SetTextBackground(background_);
    SetTextPosition(column_, row_);
  }
  TextWriterKept(const TextWriterKept&) = delete;
  TextWriterKept& operator=(const TextWriterKept&) = delete;

 private:
  uint8_t foreground_;
  uint8_t background_;
  uint8_t column_;
  uint8_t row_;
};

// Writes `text` from `column` of `row` (both counted from 1) in `colour` on black. The writer
// starts one column right of its position.
void WriteAt(uint8_t column, uint8_t row, uint8_t colour, std::string_view text) {
  SetTextForeground(colour);
  SetTextBackground(0);
  SetTextPosition(static_cast<uint8_t>(column - 2), static_cast<uint8_t>(row - 1));
  PutText(text);
}

void WriteInformation(const InformationValues& v) {
  for (size_t i = 0; i < kLabels.size(); ++i)
    WriteAt(kLabelColumn, static_cast<uint8_t>(kFirstValueRow + i), kLabelColour, kLabels[i]);
  WriteAt(kLabelColumn, kCommentsRow, kLabelColour, "Comments.");
  const std::array<const std::string*, 9> values{
      &v.fileName, &v.detection, &v.version,  &v.title,    &v.author,
      &v.group,    &v.date,      &v.fileSize, &v.fileType,
  };
  for (size_t i = 0; i < values.size(); ++i)
    WriteAt(kValueColumn, static_cast<uint8_t>(kFirstValueRow + i), kValueColour, *values[i]);
  const size_t shown = std::min(v.comments.size(), size_t{kSauceInformationMaxComments});
  for (size_t k = 0; k < shown; ++k) {
    WriteAt(kLabelColumn, static_cast<uint8_t>(kCommentsRow + 1 + k), kValueColour,
            v.comments[k].View());
  }
}

void StepTextColours(DacColour label, DacColour value) {
  StepDacEntryToward(kLabelColour, label.red, label.green, label.blue);
  StepDacEntryToward(kValueColour, value.red, value.green, value.blue);
}

// Everything but the name, for an entry that is not read.
InformationValues NotReadValues(const FileEntry& entry, std::string_view fileType) {
  InformationValues v;
  v.fileName = EntryPath(entry).Str();
  v.detection = "Not found";
  v.version = "N/A";
  v.fileSize = "N/A";
  v.fileType = std::string(fileType);
  return v;
}

}  // namespace

InformationSource InformationSourceFor(const FileEntry& entry) {
  if (IsDirectoryEntry(entry))
    return InformationSource::kDirectory;
  if (IsDriveEntry(entry))
    return InformationSource::kDrive;
  if (entry.name[0] == '\0')
    return InformationSource::kNoFile;
  return InformationSource::kFile;
}

InformationValues FileInformationValues(const FileEntry& entry, const SauceInformation& info) {
  InformationValues v;
  v.fileName = EntryPath(entry).Str();
  // A file that cannot be opened (removed since the scan, or not readable) has no size to show.
  v.fileSize = info.sizeKnown ? std::to_string(info.fileSize) : "N/A";
  if (!info.record) {
    v.detection = "Not found";
    v.version = "N/A";
    return v;
  }
  const SauceRecord& r = *info.record;
  v.detection = "Found";
  v.version = r.Version.Str();
  v.title = r.Title.Str();
  v.author = r.Author.Str();
  v.group = r.Group.Str();
  v.date = r.Date.Str();
  v.fileType = std::string(SauceTypeNameOf(r.DataType, r.FileType));
  v.comments = info.comments;
  return v;
}

InformationValues GatherInformationValues(const FileEntry& entry) {
  switch (InformationSourceFor(entry)) {
    case InformationSource::kDirectory:
      return NotReadValues(entry, "Directory");
    case InformationSource::kDrive:
      return NotReadValues(entry, "Drive");
    case InformationSource::kNoFile:
      return NotReadValues(entry, "");
    case InformationSource::kFile:
      break;
  }
  char path[kNameWidth + 1];
  ToZ(path, EntryPath(entry));
  return FileInformationValues(entry, ReadSauceInformation(path));
}

void ShowHelpScreen() {
  // The panel, the browser screen below it, and the spare row for the window's 26th.
  std::array<uint8_t, HelpImage.size() + kScreenBytes + kRowBytes> buffer;
  std::copy(HelpImage.begin(), HelpImage.end(), buffer.begin());
  CopyFromText(0, buffer.data() + HelpImage.size(), kScreenBytes);
  FillBlankRow(buffer.data() + HelpImage.size() + kScreenBytes);

  SlideWindow(buffer, kHelpIn);
  WaitForKeyAndTakeIt();
  SlideWindow(buffer, kHelpOut);
}

void ShowSauceInformation(const FileEntry& entry) {
  // The browser screen, the frame below it, and the spare row for the window's 26th.
  std::array<uint8_t, kScreenBytes + SauceInfoFrame.size() + kRowBytes> buffer;
  CopyFromText(0, buffer.data(), kScreenBytes);
  std::copy(SauceInfoFrame.begin(), SauceInfoFrame.end(), buffer.begin() + kScreenBytes);
  FillBlankRow(buffer.data() + kScreenBytes + SauceInfoFrame.size());
  // The values are read before the frame moves, so that no file access falls between two frames
  // of the slide.
  const InformationValues values = GatherInformationValues(entry);

  SlideWindow(buffer, kInformationIn);

  // The text goes straight into text memory in two colours that are black for now; the buffer
  // never holds it, so the frame slides away empty.
  WriteDacEntry(kLabelColour, 0, 0, 0);
  WriteDacEntry(kValueColour, 0, 0, 0);
  {
    const TextWriterKept kept;
    WriteInformation(values);
  }
  do {
    StepTextColours(kLabelGrey, kValueGrey);
    WaitVerticalRetrace();
  } while (ReadKeyCode() == 0);
  for (int frame = 0; frame < kFadeOutFrames; ++frame) {
    StepTextColours({}, {});
    WaitVerticalRetrace();
  }

  SlideWindow(buffer, kInformationOut);
}

}  // namespace zentil
