// Feeds arbitrary bytes to the SAUCE readers as the contents of a file on the emulated PC's drive
// C:, and checks that the readers that go through DOS agree with the parser over the same bytes.
//
// The information screen's values are gathered from the same file and must say what the record
// says: every field at its full width, the type by the table, at most eight comment lines.
//
// The first input byte steers the harness; the rest is the file. Bit 0 stamps "SAUCE" at 128
// bytes before the end, so that most inputs get past the id and reach the fields and comments.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "platform/dos_files.h"
#include "platform/pc.h"
#include "sauce/sauce.h"
#include "screens/info_screens.h"
#include "screens/sauce_types.h"

namespace {

using namespace zentil;

struct FuzzMachine : fuzzing::FuzzDrive {
  FuzzMachine() : FuzzDrive(0) {}
};

FuzzMachine& Fixture() {
  static FuzzMachine fixture;
  return fixture;
}

using fuzzing::Check;

template <size_t N>
bool Same(const PString<N>& a, const PString<N>& b) {
  return a.View() == b.View() && a.length == N && b.length == N;
}

bool SameRecord(const SauceRecord& a, const SauceRecord& b) {
  return Same(a.ID, b.ID) && Same(a.Version, b.Version) && Same(a.Title, b.Title) &&
         Same(a.Author, b.Author) && Same(a.Group, b.Group) && Same(a.Date, b.Date) &&
         a.FileSize == b.FileSize && a.DataType == b.DataType && a.FileType == b.FileType &&
         a.TInfo1 == b.TInfo1 && a.TInfo2 == b.TInfo2 && a.TInfo3 == b.TInfo3 &&
         a.TInfo4 == b.TInfo4 && a.Comments == b.Comments && a.TFlags == b.TFlags &&
         a.Filler == b.Filler;
}

bool SameLines(const std::vector<SauceCommentLine>& a, const std::vector<SauceCommentLine>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i]))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMachine& fixture = Fixture();
  if (size == 0)
    return 0;
  const uint8_t steer = data[0];
  std::vector<uint8_t> file(data + 1, data + size);
  if ((steer & 1) != 0 && file.size() >= kSauceRecordSize) {
    const char* id = "SAUCE";
    for (size_t i = 0; i < 5; ++i)
      file[file.size() - kSauceRecordSize + i] = uint8_t(id[i]);
  }
  {
    std::ofstream out(fixture.folder / "FUZZ.ANS", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }

  const auto expected = FindSauceRecord(file);
  const auto record = ReadSauceRecord("FUZZ.ANS");
  Check(record.has_value() == expected.has_value());
  if (record) {
    Check(SameRecord(*record, *expected));
    Check(IsSauceId(std::span(file).last(kSauceRecordSize)));
    const uint8_t maxLines = static_cast<uint8_t>(steer >> 1);
    Check(SameLines(ReadSauceComments("FUZZ.ANS", *record, maxLines),
                    FindSauceComments(file, *record, maxLines)));
  }

  PString<35> title{"kept"};
  PString<20> author{"kept"};
  Check(ReadSauceTitleAndAuthor("FUZZ.ANS", title, author) == expected.has_value());
  if (!expected)
    Check(title.View() == "kept" && author.View() == "kept");

  const SauceInformation info = ReadSauceInformation("FUZZ.ANS");
  Check(info.sizeKnown && info.fileSize == file.size());
  Check(info.record.has_value() == expected.has_value());
  Check(info.comments.size() <= kSauceInformationMaxComments);
  if (expected) {
    Check(SameLines(info.comments, FindSauceComments(file, *expected, 8)));
  }

  FileEntry entry;
  entry.name = PString<kNameWidth>("FUZZ.ANS");
  entry.name.PadTo(kNameWidth, '\0');
  entry.kind = kKindArt;
  const InformationValues shown = GatherInformationValues(entry);
  Check(shown.fileName == "FUZZ.ANS");
  Check(shown.fileSize == std::to_string(file.size()));
  Check(shown.detection == (expected ? "Found" : "Not found"));
  Check(shown.comments.size() <= kSauceInformationMaxComments);
  if (expected) {
    Check(shown.title.size() == 35 && shown.author.size() == 20 && shown.group.size() == 20);
    Check(shown.date.size() == 8 && shown.version.size() == 2);
    Check(shown.fileType == SauceTypeNameOf(expected->DataType, expected->FileType));
    Check(SameLines(shown.comments, info.comments));
  } else {
    Check(shown.version == "N/A" && shown.title.empty() && shown.fileType.empty());
  }

  for (bool isBinary : {false, true}) {
    const ViewerSauce v = DecideViewerSauce(expected, isBinary, 80);
    Check(v.width == 80 || (v.width >= 5 && v.width <= 319));
  }

  // Every reader closed its file.
  fuzzing::CheckAllFilesClosed("FUZZ.ANS");
  return 0;
}
