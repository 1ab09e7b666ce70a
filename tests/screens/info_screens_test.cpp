// The help screen and the SAUCE information screen, opened from the real browser loop on a
// headless machine with F1 and F7 through the keyboard controller, and watched retrace by
// retrace: the preset row scan, the 26 rows of text memory the slides write, and colour
// registers 4 and 5.
#include "screens/info_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "host/golden_frame.h"
#include "machine/vga/vga.h"
#include "numbered_name.h"
#include "screens/slide.h"

namespace zentil {
namespace {

using testing::AttributeAt;
using testing::BrowserSession;
using testing::Bytes;
using testing::DacEntry;
using testing::NameOf;
using testing::TempFolder;
using testing::TextAt;

constexpr size_t kScreenBytes = 4000;
constexpr size_t kWindowBytes = size_t{kSlideWindowRows} * kSlideRowBytes;
constexpr uint8_t kFrameInside = 0x0F;
constexpr uint8_t kLabelAttribute = 0x04;
constexpr uint8_t kValueAttribute = 0x05;

// --- Files with SAUCE records -----------------------------------------------------------------

struct Record {
  std::string version = "00";
  std::string title;
  std::string author;
  std::string group;
  std::string date = "19970314";
  uint8_t dataType = 1;
  uint8_t fileType = 1;
  std::vector<std::string> comments;
};

Record Typed(uint8_t dataType, uint8_t fileType) {
  Record r;
  r.dataType = dataType;
  r.fileType = fileType;
  return r;
}

Record Titled(const std::string& title) {
  Record r;
  r.title = title;
  return r;
}

std::string Padded(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

// `bodyBytes` bytes of art, the end-of-file mark, the comment block and the record.
std::vector<uint8_t> ArtWith(const Record& r, size_t bodyBytes = 100) {
  std::vector<uint8_t> file = Bytes(bodyBytes, 'x');
  file.push_back(0x1A);
  auto append = [&file](const std::string& text) {
    file.insert(file.end(), text.begin(), text.end());
  };
  if (!r.comments.empty()) {
    append("COMNT");
    for (const std::string& line : r.comments)
      append(Padded(line, 64));
  }
  std::vector<uint8_t> record(128, 0);
  auto put = [&record](size_t at, size_t width, const std::string& text) {
    const std::string field = Padded(text, width);
    std::copy(field.begin(), field.end(), record.begin() + static_cast<long>(at));
  };
  put(0, 5, "SAUCE");
  put(5, 2, r.version);
  put(7, 35, r.title);
  put(42, 20, r.author);
  put(62, 20, r.group);
  put(82, 8, r.date);
  record[94] = r.dataType;
  record[95] = r.fileType;
  record[96] = 80;
  record[104] = static_cast<uint8_t>(r.comments.size());
  file.insert(file.end(), record.begin(), record.end());
  return file;
}

std::vector<std::string> CommentLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i)
    lines.push_back("comment line " + std::to_string(i) + " of " + std::to_string(count));
  return lines;
}

// --- What the screens leave on the machine ------------------------------------------------------

DacEntry Dac(machine::Machine& pc, int index) {
  const auto& e = pc.vga().dac().entries[static_cast<size_t>(index)];
  return {e.red, e.green, e.blue};
}

std::array<DacEntry, 256> AllDac(machine::Machine& pc) {
  std::array<DacEntry, 256> all;
  for (int i = 0; i < 256; ++i)
    all[static_cast<size_t>(i)] = Dac(pc, i);
  return all;
}

std::vector<uint8_t> TextMemory(size_t bytes) {
  std::vector<uint8_t> text(bytes);
  CopyFromText(0, text.data(), bytes);
  return text;
}

uint8_t PresetRowScan(machine::Machine& pc) {
  return pc.vga().crtc().presetRowScan.presetRowScan();
}

// True once the information screen's values have faded in to their grey.
std::function<bool()> ValuesFadedIn(BrowserSession& session) {
  return [&session] { return Dac(session.pc(), 5) == DacEntry{40, 40, 40}; };
}

// One retrace, as the frame that the monitor shows then.
struct Observation {
  uint8_t presetRowScan = 0;
  DacEntry label;  // colour register 4
  DacEntry value;  // colour register 5
  std::vector<uint8_t> window;
};

// Records every retrace of a session.
class Recorder {
 public:
  explicit Recorder(BrowserSession& session) {
    machine::Machine& pc = session.pc();
    session.EachFrame([this, &pc] {
      frames_.push_back({PresetRowScan(pc), Dac(pc, 4), Dac(pc, 5), TextMemory(kWindowBytes)});
    });
  }
  const std::vector<Observation>& frames() const { return frames_; }

 private:
  std::vector<Observation> frames_;
};

// Where in `frames` the first frames of `motion` over `buffer` show one after the other, each with
// its preset row scan and its window. The last frame is left out: the preset row scan goes back to
// 0 (or the screen writes its text) before a retrace shows it.
std::optional<size_t> FindMotion(const std::vector<Observation>& frames,
                                 const std::vector<uint8_t>& buffer, const SlideMotion& motion,
                                 size_t from = 0) {
  const std::vector<int> positions = SlidePositions(motion);
  const size_t shown = positions.size() - 1;
  for (size_t start = from; start + shown <= frames.size(); ++start) {
    bool all = true;
    for (size_t k = 0; k < shown && all; ++k) {
      const Observation& o = frames[start + k];
      const auto row = static_cast<size_t>(SlideFirstRow(motion, positions[k]));
      all = o.presetRowScan == positions[k] % kSlideRowScanLines &&
            std::equal(o.window.begin(), o.window.end(),
                       buffer.begin() + static_cast<long>(row * kSlideRowBytes));
    }
    if (all)
      return start;
  }
  return std::nullopt;
}

std::vector<uint8_t> Concatenated(const std::vector<uint8_t>& top, const uint8_t* bottom,
                                  size_t bottomBytes) {
  std::vector<uint8_t> buffer = top;
  buffer.insert(buffer.end(), bottom, bottom + bottomBytes);
  for (int i = 0; i < kSlideRowBytes / 2; ++i) {  // the spare row
    buffer.push_back(' ');
    buffer.push_back(0x07);
  }
  return buffer;
}

// The text written from (row, column) (both from 0) in `attribute`: the run of cells in it.
std::string WrittenAt(int row, int column, uint8_t attribute) {
  std::string s;
  for (int c = column; c < 80 && AttributeAt(row, c) == attribute; ++c)
    s += TextAt(row, c, 1);
  return s;
}

// The value beside label `line` (0 file name ... 8 file type).
std::string ValueOf(int line) {
  return WrittenAt(4 + line, 29, kValueAttribute);
}

// Every file the program opens through DOS, by path, from the moment it is installed.
class OpenWatch {
 public:
  explicit OpenWatch(machine::Machine& pc) : pc_(pc) {
    saved_ = pc.ReadVector(0x21);
    pc.WriteVector(0x21, pc.RegisterHandler(0x3000, [this](machine::Regs& r) {
      if ((r.ah() == 0x3D || r.ah() == 0x6C) && r.dsPtr != nullptr)
        opened.emplace_back(static_cast<const char*>(r.dsPtr));
      pc_.CallAsInterrupt(saved_, r);
    }));
  }
  std::vector<std::string> opened;

 private:
  machine::Machine& pc_;
  machine::FarPtr saved_;
};

// --- The help screen
// ------------------------------------------------------------------------------

TEST(HelpScreen, SlidesDownTakesOneKeyAndSlidesAwayLeavingTheBrowserAsItWas) {
  TempFolder folder;
  folder.Write("ONE.ANS", ArtWith(Titled("one")));
  folder.Write("TWO.ANS", ArtWith(Titled("two")));
  BrowserSession session(folder);
  Recorder recorder(session);
  std::vector<uint8_t> before;
  std::array<DacEntry, 256> dacBefore{};
  size_t keyFrame = 0;
  session.UntilScanned()
      .Wait(70)  // the busy light settles
      .Check([&] {
        before = TextMemory(kScreenBytes);
        dacBefore = AllDac(session.pc());
        EXPECT_EQ(FileList.cursor, 0);
      })
      .Keys("F1")
      .Wait(60)
      .Check([&] {
        // At rest: the panel over the upper 19 rows of the browser screen.
        const std::vector<uint8_t> shown = TextMemory(kScreenBytes);
        EXPECT_TRUE(std::equal(HelpImage.begin(), HelpImage.end(), shown.begin()));
        EXPECT_TRUE(std::equal(shown.begin() + 960, shown.end(), before.begin()));
        EXPECT_EQ(TextAt(4, 9, 53), "oh press F10, that should solve 90% of your problems.");
        EXPECT_EQ(PresetRowScan(session.pc()), 0);
        keyFrame = recorder.frames().size();
      })
      .Keys("Down")  // closes the help; the arrow does not reach the list
      .Wait(60)
      .Check([&] {
        EXPECT_EQ(TextMemory(kScreenBytes), before);
        EXPECT_EQ(AllDac(session.pc()), dacBefore) << "the help changes no colour";
        EXPECT_EQ(PresetRowScan(session.pc()), 0);
        EXPECT_EQ(FileList.cursor, 0) << "the key that closed the help was taken";
      })
      .Keys("Down")
      .Redrawn()
      .Check([] { EXPECT_EQ(FileList.cursor, 1) << "the next key reaches the list again"; })
      .Run();

  const std::vector<uint8_t> buffer = Concatenated(
      std::vector<uint8_t>(HelpImage.begin(), HelpImage.end()), before.data(), before.size());
  const auto in = FindMotion(recorder.frames(), buffer, kHelpIn);
  ASSERT_TRUE(in.has_value()) << "the help coming down, frame by frame";
  const auto out = FindMotion(recorder.frames(), buffer, kHelpOut, *in);
  ASSERT_TRUE(out.has_value()) << "the help going up, frame by frame";
  EXPECT_GT(*out, keyFrame) << "the help waits for the key";
  // Between the two: the panel at rest, unchanged, until the key.
  for (size_t f = *in + 24; f < *out; ++f) {
    const Observation& o = recorder.frames()[f];
    EXPECT_EQ(o.presetRowScan, 0) << f;
    EXPECT_TRUE(std::equal(o.window.begin(), o.window.end(), buffer.begin())) << f;
  }
  // The retrace after the last frame shows the browser screen, the row scan back at 0.
  const Observation& after = recorder.frames()[*out + 24];
  EXPECT_EQ(after.presetRowScan, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.window.begin()));
}

// --- The SAUCE information screen
// -----------------------------------------------------------------

TEST(SauceInformation, SlidesUpFadesTheRecordInAndOutAndSlidesAwayEmpty) {
  TempFolder folder;
  Record r = Titled("overdrive");
  r.author = "somebody";
  r.group = "some group";
  r.comments = CommentLines(10);
  const std::vector<uint8_t> art = ArtWith(r, 1234);
  folder.Write("ART.ANS", art);
  BrowserSession session(folder);
  Recorder recorder(session);
  std::vector<uint8_t> before;
  std::array<DacEntry, 256> dacBefore{};
  std::unique_ptr<OpenWatch> opens;
  session.UntilScanned()
      .Wait(70)
      .Check([&] {
        ASSERT_EQ(NameOf(EntryUnderCursor()), "ART.ANS");
        before = TextMemory(kScreenBytes);
        dacBefore = AllDac(session.pc());
        opens = std::make_unique<OpenWatch>(session.pc());
      })
      .Keys("F7")
      .Until(ValuesFadedIn(session), 200)
      .Check([&] {
        EXPECT_EQ(Dac(session.pc(), 4), (DacEntry{21, 21, 21}));
        const char* labels[] = {"Filename.........", "SAUCE detection..", "SAUCE version....",
                                "SAUCE title......", "SAUCE author.....", "SAUCE group......",
                                "SAUCE date.......", "File size........", "File type........",
                                "Comments."};
        for (int i = 0; i < 10; ++i)
          EXPECT_EQ(WrittenAt(4 + i, 12, kLabelAttribute), labels[i]) << i;
        EXPECT_EQ(ValueOf(0), "ART.ANS");
        EXPECT_EQ(ValueOf(1), "Found") << "a title with \"drive\" in it is still a file";
        EXPECT_EQ(ValueOf(2), "00");
        EXPECT_EQ(ValueOf(3), Padded("overdrive", 35)) << "as stored, all 35 characters";
        EXPECT_EQ(ValueOf(4), Padded("somebody", 20));
        EXPECT_EQ(ValueOf(5), Padded("some group", 20));
        EXPECT_EQ(ValueOf(6), "19970314");
        EXPECT_EQ(ValueOf(7), std::to_string(art.size()));
        EXPECT_EQ(ValueOf(8), "ANSi");
        // Ten comment lines: the first eight on rows 15 to 22 (from 1), none below.
        for (int k = 0; k < 8; ++k)
          EXPECT_EQ(WrittenAt(14 + k, 12, kValueAttribute), Padded(r.comments[k], 64)) << k;
        EXPECT_EQ(AttributeAt(22, 12), kFrameInside);
        EXPECT_EQ(TextAt(22, 12, 1), " ");
        EXPECT_EQ(TextAt(2, 4, 10), "F  I  L  E");
        for (const std::string& path : opens->opened)
          EXPECT_EQ(path, "ART.ANS");
        EXPECT_FALSE(opens->opened.empty());
      })
      .Wait(10)
      .Keys("Esc")
      .Wait(100)
      .Check([&] {
        EXPECT_EQ(TextMemory(kScreenBytes), before);
        const auto dac = AllDac(session.pc());
        for (size_t i = 0; i < 256; ++i) {
          if (i != 4 && i != 5) {
            EXPECT_EQ(dac[i], dacBefore[i]) << i;
          }
        }
        EXPECT_EQ(PresetRowScan(session.pc()), 0);
        EXPECT_EQ(Settings.quitRequested, 0) << "the Esc that closed the screen was taken";
      })
      .Run();

  const std::vector<Observation>& frames = recorder.frames();
  const std::vector<uint8_t> buffer =
      Concatenated(before, SauceInfoFrame.data(), SauceInfoFrame.size());
  const auto in = FindMotion(frames, buffer, kInformationIn);
  ASSERT_TRUE(in.has_value()) << "the frame coming up, frame by frame";
  const auto out = FindMotion(frames, buffer, kInformationOut, *in);
  ASSERT_TRUE(out.has_value()) << "the empty frame going down, frame by frame";

  // The fade in: one step a frame from black, the labels to 21 and the values to 40, from the
  // retrace after the last frame of the slide.
  const size_t fadeIn = *in + 43;
  for (size_t t = 0; t < 40; ++t) {
    const Observation& o = frames[fadeIn + t];
    const auto label = static_cast<uint8_t>(std::min<size_t>(t + 1, 21));
    const auto value = static_cast<uint8_t>(t + 1);
    EXPECT_EQ(o.label, (DacEntry{label, label, label})) << t;
    EXPECT_EQ(o.value, (DacEntry{value, value, value})) << t;
    EXPECT_EQ(o.presetRowScan, 0);
  }
  // The fade out: 41 frames after the one that took the key. The slide's first window is shown
  // one retrace later again, 43 retraces after full brightness.
  const size_t bright = *out - 43;
  EXPECT_EQ(frames[bright].value, (DacEntry{40, 40, 40}));
  EXPECT_EQ(frames[bright].label, (DacEntry{21, 21, 21}));
  for (uint8_t step = 1; step <= 41; ++step) {
    const Observation& o = frames[bright + step];
    const auto value = static_cast<uint8_t>(std::max(40 - step, 0));
    const auto label = static_cast<uint8_t>(std::max(21 - step, 0));
    EXPECT_EQ(o.value, (DacEntry{value, value, value})) << int{step};
    EXPECT_EQ(o.label, (DacEntry{label, label, label})) << int{step};
  }
  EXPECT_EQ(frames[*out - 1].value, (DacEntry{0, 0, 0}));
  // Until the slide starts the frame shows the text, which never reaches the buffer.
  const std::vector<uint8_t>& lastText = frames[*out - 1].window;
  EXPECT_EQ(lastText[(4 * 80 + 12) * 2], 'F');
  EXPECT_EQ(lastText[(4 * 80 + 12) * 2 + 1], kLabelAttribute);
  // After the slide: the browser screen as it was, the row scan at 0, registers 4 and 5 black.
  const Observation& after = frames[*out + 43];
  EXPECT_EQ(after.presetRowScan, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.window.begin()));
  EXPECT_EQ(after.label, (DacEntry{0, 0, 0}));
  EXPECT_EQ(after.value, (DacEntry{0, 0, 0}));
}

// The frame at full brightness, as the monitor shows it: the borders and title in their two
// colours, the labels in dark grey and the values and comments in light grey.
TEST(SauceInformation, FadedInFrameAsShown) {
  TempFolder folder;
  Record r = Titled("Golden Frame");
  r.author = "tester";
  r.group = "zentil";
  r.comments = CommentLines(3);
  folder.Write("GOLDEN.ANS", ArtWith(r, 2000));
  BrowserSession session(folder);
  machine::Frame frame;
  session.UntilScanned()
      .Keys("F7")
      .Until(ValuesFadedIn(session), 200)
      .Wait(2)
      .Capture(&frame)
      .Wait(1)
      .Keys("Esc")
      .Wait(95)
      .Run();
  testing::ExpectGoldenFrame(frame, "tests/screens/golden", "information");
}

// What the screen shows for each kind of entry, one entry after another down the list of a
// folder: the folder entries, files with and without records of several types, a file removed
// after the scan, and the drive.
TEST(SauceInformation, ShowsEachKindOfEntryAndOpensOnlyFiles) {
  TempFolder folder;
  folder.MakeFolder("ART/SUB");
  folder.Write("ART/A0.ANS", ArtWith(Typed(0, 9)));
  folder.Write("ART/A1.ANS", ArtWith(Typed(4, 22)));
  folder.Write("ART/A2.BIN", ArtWith(Typed(5, 77)));
  folder.Write("ART/A3.XB", ArtWith(Typed(6, 0)));
  folder.Write("ART/A4.TND", ArtWith(Typed(1, 8)));
  folder.Write("ART/A5.ANS", Bytes(300));
  Record versionOne = Titled("Local drive");
  versionOne.version = "01";
  folder.Write("ART/A6.ANS", ArtWith(versionOne));
  folder.Write("ART/A7.ANS", ArtWith(Record{}));
  folder.Write("ART/TINY.ANS", Bytes(10));

  struct Expected {
    std::string name;
    std::string detection;
    std::string version;
    std::string fileSize;
    std::string fileType;
  };
  const auto size = [&folder](const std::string& name) {
    return std::to_string(std::filesystem::file_size(folder.path() / "ART" / name));
  };
  const std::vector<Expected> entries = {
      {"/", "Not found", "N/A", "N/A", "Directory"},
      {"..", "Not found", "N/A", "N/A", "Directory"},
      {"SUB", "Not found", "N/A", "N/A", "Directory"},
      {"A0.ANS", "Found", "00", size("A0.ANS"), "None"},
      {"A1.ANS", "Found", "00", size("A1.ANS"), ""},
      {"A2.BIN", "Found", "00", size("A2.BIN"), "Binary"},
      {"A3.XB", "Found", "00", size("A3.XB"), "XBin"},
      {"A4.TND", "Found", "00", size("A4.TND"), "TundraDraw"},
      {"A5.ANS", "Not found", "N/A", "300", ""},
      {"A6.ANS", "Found", "01", size("A6.ANS"), "ANSi"},
      {"A7.ANS", "Not found", "N/A", "N/A", ""},  // removed after the scan
      {"TINY.ANS", "Not found", "N/A", "10", ""},
      {"C:           ", "Not found", "N/A", "N/A", "Drive"},
  };

  BrowserSession session(folder, "ART");
  std::unique_ptr<OpenWatch> opens;
  std::vector<uint8_t> before;
  std::array<DacEntry, 256> dacBefore{};
  session.UntilScanned().Wait(70).Check([&] {
    std::vector<std::string> names;
    for (const Expected& e : entries)
      names.push_back(e.name);
    ASSERT_EQ(testing::ListedNames(), names);
    opens = std::make_unique<OpenWatch>(session.pc());
    std::filesystem::remove(folder.path() / "ART" / "A7.ANS");
  });
  for (const Expected& e : entries) {
    session
        .Check([&] {
          ASSERT_EQ(NameOf(EntryUnderCursor()), e.name);
          before = TextMemory(kScreenBytes);
          dacBefore = AllDac(session.pc());
          opens->opened.clear();
        })
        .Keys("F7")
        .Until(ValuesFadedIn(session), 200)
        .Check([&] {
          EXPECT_EQ(ValueOf(0), e.name) << e.name;
          EXPECT_EQ(ValueOf(1), e.detection) << e.name;
          EXPECT_EQ(ValueOf(2), e.version) << e.name;
          EXPECT_EQ(ValueOf(7), e.fileSize) << e.name;
          EXPECT_EQ(ValueOf(8), e.fileType) << e.name;
          if (e.detection == "Not found") {
            for (int line : {3, 4, 5, 6})
              EXPECT_EQ(ValueOf(line), "") << e.name << " " << line;
          }
          EXPECT_EQ(AttributeAt(14, 12), kFrameInside) << e.name << ": no comment lines";
          const bool isFile = e.fileType != "Directory" && e.fileType != "Drive";
          if (isFile) {
            for (const std::string& path : opens->opened)
              EXPECT_EQ(path, e.name);
          } else {
            EXPECT_EQ(opens->opened, std::vector<std::string>{}) << e.name << " was opened";
          }
        })
        .Keys("Esc")
        .Wait(95)
        .Check([&] {
          EXPECT_EQ(TextMemory(kScreenBytes), before) << e.name;
          const auto dac = AllDac(session.pc());
          for (size_t i = 0; i < 256; ++i) {
            if (i != 4 && i != 5) {
              EXPECT_EQ(dac[i], dacBefore[i]) << e.name << " " << i;
            }
          }
        })
        .Keys("Down")
        .Redrawn();
  }
  session.Run(6000);
}

// A list cut at 400 entries ends its files with a marker that says how many are missing; it is
// no file, so the screen shows no record and opens nothing.
TEST(SauceInformation, TheMarkerOfACutListShowsNoRecordAndOpensNothing) {
  TempFolder folder;
  for (int i = 0; i < 402; ++i)
    folder.Write(test::NumberedName("F", 1000 + i, ".TXT"), Bytes(1));
  BrowserSession session(folder);
  std::unique_ptr<OpenWatch> opens;
  session.UntilScanned()
      .Keys("End")
      .Keys("Up")
      .Redrawn()
      .Check([&] {
        const FileEntry& marker = EntryUnderCursor();
        ASSERT_EQ(marker.name[0], '\0');
        ASSERT_EQ(marker.title.Str().substr(0, 4), "... ");
        opens = std::make_unique<OpenWatch>(session.pc());
      })
      .Keys("F7")
      .Until(ValuesFadedIn(session), 200)
      .Check([&] {
        EXPECT_EQ(ValueOf(0), "");
        EXPECT_EQ(ValueOf(1), "Not found");
        EXPECT_EQ(ValueOf(2), "N/A");
        EXPECT_EQ(ValueOf(3), "");
        EXPECT_EQ(ValueOf(7), "N/A");
        EXPECT_EQ(ValueOf(8), "");
        EXPECT_EQ(opens->opened, std::vector<std::string>{});
      })
      .Keys("Esc")
      .Wait(95)
      .Run(3000);
}

// --- The decisions behind it ------------------------------------------------------------------

FileEntry Entry(std::string_view name, std::string_view title, uint16_t kind) {
  FileEntry e;
  e.name = PString<kNameWidth>(name);
  e.title = PString<kTitleWidth>(title);
  e.kind = kind;
  return e;
}

TEST(InformationSourceFor, TellsEntriesAsTheBrowserDoesWhateverTheirTitles) {
  struct Case {
    FileEntry entry;
    InformationSource source;
  };
  const Case cases[] = {
      {Entry("C:           ", "Local drive", kKindDrive), InformationSource::kDrive},
      {Entry("..", "", kKindRootOrParent), InformationSource::kDirectory},
      {Entry("/", "", kKindRootOrParent), InformationSource::kDirectory},
      {Entry("SUB", "drive", kKindDirectory), InformationSource::kDirectory},
      {Entry("OVER.ANS", "overdrive", kKindArt), InformationSource::kFile},
      {Entry("X.ANS", "CD-ROM drive", kKindArt), InformationSource::kFile},
      {Entry("README", "", kKindOther), InformationSource::kFile},
      {CutListMarker(3), InformationSource::kNoFile},
      {FileEntry{}, InformationSource::kNoFile},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InformationSourceFor(c.entry), c.source) << c.entry.name.Str();
}

TEST(SauceInfoFrame, HoldsTheTitleBordersAndAnEmptyInside) {
  auto at = [](int row, int column) {
    return SauceInfoFrame[static_cast<size_t>((row * 80 + column) * 2)];
  };
  auto attribute = [](int row, int column) {
    return SauceInfoFrame[static_cast<size_t>((row * 80 + column) * 2 + 1)];
  };
  std::string title;
  for (int c = 0; c < 80; ++c)
    title += static_cast<char>(at(2, c));
  EXPECT_NE(title.find("F  I  L  E       I  N  F  O  R  M  A  T  i  O  N     (  S  A  U  C  E  )"),
            std::string::npos);
  for (int c = 0; c < 80; ++c)
    EXPECT_EQ(at(0, c), ' ') << c;
  // Where the labels, values and comment lines go, the inside is blank in 0Fh.
  for (int r = 4; r <= 21; ++r) {
    for (int c = 12; c <= 75; ++c) {
      EXPECT_EQ(at(r, c), ' ') << r << "," << c;
      EXPECT_EQ(attribute(r, c), kFrameInside) << r << "," << c;
    }
  }
  EXPECT_EQ(at(1, 1), 0xFE);  // the small squares at the ends of the top border
  EXPECT_EQ(at(10, 1), 0xDB);
  EXPECT_EQ(attribute(10, 1), 0x08);
}

}  // namespace
}  // namespace zentil
