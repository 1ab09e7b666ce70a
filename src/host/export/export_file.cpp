#include "host/export/export_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "host/export/canvas_picture.h"
#include "host/export/report.h"
#include "host/export/scaled_rows.h"
#include "host/export/thumbnail.h"
#include "machine/dos/directory.h"
#include "machine/dos/dos.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/pc.h"
#include "platform/strings.h"
#include "platform/xms.h"
#include "sauce/sauce.h"
#include "state/art_reading.h"
#include "state/settings.h"
#include "viewer/dispatch.h"
#include "viewer/formats/art_view.h"
#include "viewer/sauce_look.h"
#include "viewer/scrollers.h"
#include "viewer/text_display.h"
#include "viewer/view_file.h"
#include "viewer/view_record.h"

namespace zentil::host {

namespace {

using Kind = ExportOutcome::Kind;

ExportOutcome Failed(std::string reason) {
  return {Kind::kFailed, std::move(reason)};
}

// A machine that nobody watches: no frames, no sound, no console.
class QuietHost final : public machine::Host {};

// The listings of host folders, shared by the machines this process runs one after another: the
// folders above the files (and a large folder above many small ones) are read and given their
// aliases once, not again for every file.
const std::shared_ptr<machine::DirectoryCache>& SharedListings() {
  static const auto listings = std::make_shared<machine::DirectoryCache>();
  return listings;
}

// The machine of one file, attached to the platform units while it lives.
class FileMachine {
 public:
  FileMachine(const std::filesystem::path& directory, uint32_t xmsKb,
              std::shared_ptr<machine::PackStore> packs) {
    machine::MachineConfig config;
    config.directories = SharedListings();
    config.startDirectory = directory.string();
    // Assigned as a string, not a literal: GCC 12 at -O3 reports a false overlap (-Wrestrict) in
    // the copy inlined from assigning a literal.
    config.rootPath = std::string(1, '/');
    config.useMountTable = false;
    config.xmsKb = xmsKb;
    config.commandLine = "zentil-export";
    config.packs = std::move(packs);
    pc_ = std::make_unique<machine::Machine>(config, host_);
    AttachMachine(pc_.get());
  }
  ~FileMachine() { AttachMachine(nullptr); }
  FileMachine(const FileMachine&) = delete;
  FileMachine& operator=(const FileMachine&) = delete;

  machine::Machine& pc() { return *pc_; }

 private:
  QuietHost host_;
  std::unique_ptr<machine::Machine> pc_;
};

// The temporary picture this process is writing, for the signal handler to remove: a picture cut
// off by Ctrl+C leaves nothing behind either.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
char pendingTemporary[4096] = {};
volatile sig_atomic_t pendingSet = 0;

void RemovePendingAndRaise(int signalNumber) {
  if (pendingSet != 0)
    unlink(pendingTemporary);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// A temporary file beside the picture's place, renamed onto it when the picture is complete and
// removed otherwise, so that a picture is either whole or not there. Its name is short and its
// own, whatever the picture's: a picture whose name takes nearly the 255 bytes a folder allows
// still has room for it. It is hidden, made anew (never an existing file), and never ends in
// ".png", so it is never another file's picture.
class TemporaryPicture {
 public:
  explicit TemporaryPicture(const std::filesystem::path& path) : path_(path) {
    std::string pattern = (path.parent_path() / ".zentil-export.XXXXXX").string();
    // The ending signals wait while the file is made and named for their handler, so that none
    // can come between the two and leave the file behind.
    sigset_t ending;
    sigset_t previous;
    sigemptyset(&ending);
    for (const int signalNumber : kEndingSignals)
      sigaddset(&ending, signalNumber);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const int fd = mkstemp(pattern.data());
    const int made = errno;
    if (fd >= 0 && pattern.size() < sizeof pendingTemporary) {
      std::memcpy(pendingTemporary, pattern.c_str(), pattern.size() + 1);
      pendingSet = 1;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) {
      error_ = std::strerror(made);
      return;
    }
    // mkstemp creates the file for its owner only; a picture gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    temporary_ = pattern;
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
      error_ = std::strerror(errno);
      close(fd);
    }
  }
  ~TemporaryPicture() {
    if (stream_ != nullptr)
      std::fclose(stream_);
    if (!temporary_.empty())
      unlink(temporary_.c_str());
    pendingSet = 0;
  }
  TemporaryPicture(const TemporaryPicture&) = delete;
  TemporaryPicture& operator=(const TemporaryPicture&) = delete;

  std::FILE* stream() const { return stream_; }
  const std::string& error() const { return error_; }

  // Closes the stream and renames the file onto the picture's place.
  bool Keep(std::string* error) {
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) {
      *error = std::strerror(errno);
      return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      *error = std::strerror(errno);
      return false;
    }
    temporary_.clear();
    return true;
  }

 private:
  std::filesystem::path path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  std::string error_;
};

// Streams the picture to `out`, one canvas row of scan lines at a time, each dot `scale` times
// across and each line `scale` times down, with `texts` in front of the rows.
bool WritePicture(Picture& picture, std::FILE* out, const PngCompression& compression,
                  uint32_t scale, const std::vector<PngText>& texts, std::string* error) {
  PaletteWriter writer(out, picture.Width() * scale, picture.Height() * scale, picture.BitDepth(),
                       picture.Colours(), compression, texts);
  const uint32_t rowBytes = picture.RowBytes();
  std::vector<uint8_t> lines(static_cast<size_t>(rowBytes) * picture.LinesPerCanvasRow());
  std::vector<uint8_t> wide(scale > 1 ? PackedBytes(picture.Width() * scale, picture.BitDepth())
                                      : 0);
  for (int32_t row = 0; row < picture.CanvasRows(); ++row) {
    picture.DrawCanvasRow(row, lines.data());
    for (uint32_t y = 0; y < picture.LinesPerCanvasRow(); ++y) {
      const uint8_t* line = lines.data() + static_cast<size_t>(y) * rowBytes;
      if (scale <= 1) {
        writer.WriteRow(line);
        continue;
      }
      RepeatDots(line, picture.Width(), picture.BitDepth(), scale, wide.data());
      for (uint32_t i = 0; i < scale; ++i)
        writer.WriteRow(wide.data());
    }
  }
  return writer.Finish(error);
}

// What the manifest calls the way a file was read.
std::string FormatName(DispatchAction action, ArtFormat format) {
  switch (format) {
    case ArtFormat::kXBin:
      return "xbin";
    case ArtFormat::kAdf:
      return "artworx";
    case ArtFormat::kIdf:
      return "icedraw";
    case ArtFormat::kTundra:
      return "tundra";
    case ArtFormat::kPcBoard:
      return "pcboard";
    case ArtFormat::kAvatar:
      return "avatar";
    case ArtFormat::kNone:
      break;
  }
  return action == DispatchAction::kViewBinary ? "binary" : "ansi";
}

// The canvas rows of the viewer's first screen: the rows of the text mode (or of the piece's own
// font) in the text layout, the screen's pixel or block rows in the graphics layouts.
int32_t FirstScreenRows(const Canvas& canvas, uint16_t textMode) {
  switch (canvas.layout) {
    case CanvasLayout::pixelLayout:
      return kMcgaScreenRows;
    case CanvasLayout::blockLayout:
      return kVgaScreenRows;
    case CanvasLayout::textLayout:
      break;
  }
  return ArtTextGeometry(TextGeometryFor(textMode)).screenRows;
}

// Whether the file `dosName` (NUL-terminated as `nameZ`) in the current directory is art: one of
// the art extensions, a SAUCE record as the program reads it, or the signature of a format the
// viewer knows by its header whatever the extension (XBin).
bool IsArtFile(const std::string& dosName, const char* nameZ) {
  const size_t dot = dosName.rfind('.');
  const std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(dosName).substr(dot + 1);
  for (const std::string_view art : kArtExtensions) {
    if (extension == art)
      return true;
  }
  return ProbeArtFormat(nameZ) != ArtFormat::kNone || ReadSauceRecord(nameZ).has_value();
}

ExportOutcome ExportOnMachine(const ExportSource& art, const ExportTarget& target,
                              const ExportSettings& settings) {
  const std::filesystem::path& source = art.shown;
  PString<13> name(art.dosName);
  name.PadTo(13, '\0');
  const DispatchAction action = DispatchActionFor(ExtensionOf(name));
  if (action == DispatchAction::kRunProgram)
    return {Kind::kSkipped, "a program"};
  if (action == DispatchAction::kWaitAndRestoreText)
    return {Kind::kSkipped, "a picture"};

  FileMachine machine(art.hostDirectory, settings.xmsKb, art.packs);
  // DOS starts in the file's folder or, where it cannot, in an ancestor, where a file of the same
  // name would be another file.
  switch (machine.pc().dos().drives().startPlace()) {
    case machine::StartPlace::kAsked:
      break;
    case machine::StartPlace::kTooDeep:
      return Failed("Cannot open " + source.string() + ": its folder lies too deep for DOS");
    case machine::StartPlace::kElsewhere:
      return Failed("Cannot open " + source.string() + ": DOS cannot reach its folder");
  }
  if (!art.dosDirectory.empty()) {
    // Into the pack's folder, as the browser goes there.
    ChangeDirectory(ShortString(art.dosDirectory));
    if (dosError != 0)
      return Failed(OpenFailureLine(source.string(), dosError));
  }
  std::array<char, 16> nameZ{};
  ToZ(nameZ.data(), name);
  if (art.onlyArt && !IsArtFile(art.dosName, nameZ.data()))
    return {Kind::kSkipped, "not art (no SAUCE record, and not an art extension)"};
  Settings = SettingsRecord{};
  ResetSettingsForStart();
  Settings.textMode = settings.textMode;
  Settings.paletteMode = settings.paletteMode;
  Settings.iceColour = settings.iceColour;
  Settings.defaultWidth = settings.defaultWidth;
  Settings.videoMode = static_cast<int8_t>(settings.displayKind);
  artReading = settings.reading;
  if (action == DispatchAction::kViewExchanged) {
    // As the dispatcher shows an ASC file: "MCGA" gives the block rendering, "VGA" the pixels.
    Settings.mcgaCode = 2;
    Settings.vgaCode = 1;
  }
  View = ViewRecord{};
  // The program refuses to start without an XMS driver; a file cannot be loaded without one.
  if (!XmsPresent())
    return Failed("Cannot view " + source.string() +
                  ": there is no extended memory (no XMS driver)");
  XmsInit();

  const uint8_t isBinary = action == DispatchAction::kViewBinary ? 1 : 0;
  const std::string shownName = source.string();
  const ArtFormat format = ProbeArtFormat(nameZ.data());
  const ViewOpening opening = OpenView(nameZ.data(), isBinary, format, AnimationChoice::kInterpret);
  struct EndArt {
    ~EndArt() {
      EndArtView();
      EndSauceLook();
    }
  } endArt;
  switch (opening.outcome) {
    case ViewOpening::Outcome::kCannotOpen:
      return Failed(OpenFailureLine(shownName, opening.dosErrorCode));
    case ViewOpening::Outcome::kNoMemory:
      return Failed(MemoryFailureLine(shownName, View.canvas.sizeKB, opening.xmsErrorCode));
    case ViewOpening::Outcome::kModemReplay:
    case ViewOpening::Outcome::kOpened:
      break;
  }
  struct FreeBlock {
    ~FreeBlock() { XmsFree(View.canvas.handle); }
  } freeBlock;

  const ViewParameters view{settings.displayKind, settings.paletteMode, settings.textMode,
                            isBinary};
  if (!InterpretPass(nameZ.data(), view))
    return Failed(OpenFailureLine(shownName, dosError));
  if (PassLostRows()) {
    return Failed("Cannot export " + shownName + ": it needs more extended memory than the " +
                  std::to_string(View.canvas.sizeKB) + " KB there is");
  }
  TakePassPalette(view);

  const std::unique_ptr<Picture> picture =
      MakePicture(machine.pc().vga(), View.canvas, view.palette);
  const uint32_t scale = std::clamp<uint32_t>(settings.scale, 1, kMaxScale);
  ExportOutcome written{Kind::kWritten, {}, {}};
  PieceFacts& facts = written.facts;
  facts.width = picture->Width() * scale;
  facts.height = picture->Height() * scale;
  facts.columns = View.canvas.width;
  facts.rows = static_cast<uint32_t>(std::max(View.canvas.rowCount, 0));
  facts.format = FormatName(action, format);
  if (const std::optional<SauceRecord> record = ReadSauceRecord(nameZ.data()))
    facts.sauce = DecodeSauce(*record, ReadSauceComments(nameZ.data(), *record, 255));
  const std::vector<PngText> texts{
      {kPieceRecordKeyword, PictureRecordText(facts, SettingsKey(settings))}};

  std::string error;
  if (target.stream != nullptr) {
    if (!WritePicture(*picture, target.stream, settings.compression, scale, texts, &error))
      return Failed("Cannot write the picture of " + shownName + ": " + error);
    return written;
  }
  std::error_code folderError;
  if (!target.path.parent_path().empty())
    std::filesystem::create_directories(target.path.parent_path(), folderError);
  if (folderError)
    return Failed("Cannot write " + target.path.string() + ": " + folderError.message());
  {
    TemporaryPicture file(target.path);
    if (file.stream() == nullptr)
      return Failed("Cannot write " + target.path.string() + ": " + file.error());
    if (!WritePicture(*picture, file.stream(), settings.compression, scale, texts, &error) ||
        !file.Keep(&error)) {
      return Failed("Cannot write " + target.path.string() + ": " + error);
    }
  }
  if (settings.thumbnailWidth == 0 || target.thumbnail.empty())
    return written;
  // The thumbnail after the picture: a thumbnail is never newer than a picture it does not show.
  std::filesystem::create_directories(target.thumbnail.parent_path(), folderError);
  if (folderError)
    return Failed("Cannot write " + target.thumbnail.string() + ": " + folderError.message());
  TemporaryPicture thumbnail(target.thumbnail);
  if (thumbnail.stream() == nullptr)
    return Failed("Cannot write " + target.thumbnail.string() + ": " + thumbnail.error());
  if (!WriteThumbnail(*picture, FirstScreenRows(View.canvas, settings.textMode),
                      settings.thumbnailWidth, thumbnail.stream(), &facts.thumbnailHeight,
                      &error) ||
      !thumbnail.Keep(&error)) {
    return Failed("Cannot write " + target.thumbnail.string() + ": " + error);
  }
  facts.thumbnailWidth = settings.thumbnailWidth;
  return written;
}

}  // namespace

void RemovePicturesCutOffBySignals() {
  for (const int signalNumber : kEndingSignals)
    signal(signalNumber, RemovePendingAndRaise);
}

ExportOutcome ExportFile(const ExportSource& source, const ExportTarget& target,
                         const ExportSettings& settings) {
  const std::string shown = source.shown.string();
  if (source.dosName.empty())
    return Failed("Cannot open " + shown + ": it has no DOS name");
  try {
    return ExportOnMachine(source, target, settings);
  } catch (const std::bad_alloc&) {
    return Failed("Cannot export " + shown + ": out of host memory");
  } catch (const std::exception& e) {
    return Failed("Cannot export " + shown + ": " + e.what());
  }
}

bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  TemporaryPicture file(path);
  if (file.stream() == nullptr) {
    *error = file.error();
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
    *error = std::strerror(errno);
    return false;
  }
  return file.Keep(error);
}

ExportOutcome ExportFile(const std::filesystem::path& source, const std::string& dosName,
                         const ExportTarget& target, const ExportSettings& settings) {
  return ExportFile({source, source.parent_path(), {}, dosName, nullptr}, target, settings);
}

}  // namespace zentil::host
