// Whole archives: the manifest read back field by field, --update leaving what is up to date and
// redoing what changed, shards that divide an archive, lists of paths, and output places that
// cannot be written or that a name would lead out of.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "host/export/run_export.h"
#include "host/export/shard.h"
#include "host/export/walk.h"
#include "machine/pack_writer.h"
#include "numbered_name.h"
#include "state/art_reading.h"

namespace zentil {
namespace {

namespace fs = std::filesystem;
using host::ExportOptions;
using nlohmann::json;
using testing::Art;
using testing::ExportRun;
using testing::FilesBelow;
using testing::RunWith;
using testing::TempFolder;

std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// `field` padded with blanks to `width`.
std::string Padded(std::string field, size_t width, char pad = ' ') {
  field.resize(width, pad);
  return field;
}

// A piece with a SAUCE record whose every field is set, and a comment block of two lines.
std::vector<uint8_t> WithFullSauce(std::string_view body) {
  std::string file(body);
  file += '\x1a';
  file += "COMNT";
  file += Padded("first comment \xb0\xb1\xb2", 64);
  file += Padded("second, caf\x82", 64);
  std::string record = "SAUCE00";
  record += Padded("The <Title> & \x01", 35);
  record += Padded("Author", 20, '\0');
  record += Padded("Group", 20);
  record += "19961231";
  record += std::string(4, '\0');         // FileSize
  record += std::string{'\x01', '\x01'};  // Character, ANSi
  record += std::string{'\x50', '\x00', '\x19', '\x00', '\x07', '\x00', '\x09', '\x01'};
  record += '\x02';  // two comment lines
  record += '\x01';  // iCE colours
  record += Padded("IBM VGA", 22, '\0');
  file += record;
  return Bytes(file);
}

std::vector<json> ManifestOf(const fs::path& path) {
  std::vector<json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(json::parse(line));
  return lines;
}

// An archive: a piece with a full SAUCE record, a BIN, a tall piece that 32 KB of extended
// memory cannot hold, a program, a pack with a member in a folder and a pack that is broken.
void WriteArchive(const TempFolder& folder) {
  folder.Write("art/SAUCED.ANS", WithFullSauce("\x1b[31mA"));
  folder.Write("art/SUB/B.BIN", {0xDB, 0x1E, 0xDB, 0x1E});
  std::string tall;
  for (int i = 0; i < 400; ++i)
    tall += "row\r\n";
  folder.Write("art/LONG.ANS", Art(tall));
  folder.Write("art/TOOL.EXE", Art("MZ"));
  const std::string pack = testing::MakePack({{"IN/MEMBER.ANS", "\x1b[32m\xdb\x1a"}});
  folder.Write("art/PACK.ZIP", Bytes(pack));
  folder.Write("art/BROKEN.ZIP", Art("not a pack"));
  // Changed an hour ago: a picture made now is newer whatever the clock's grain.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "art"))
    fs::last_write_time(entry.path(), past);
}

ExportOptions ArchiveOptions(const TempFolder& folder) {
  ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "out").string();
  options.recursive = true;
  options.settings.xmsKb = 32;
  options.settings.thumbnailWidth = 80;
  options.manifest = (folder.path() / "manifest.jsonl").string();
  return options;
}

TEST(ExportManifest, EachFileIsALineWithItsPictureSizesFormatAndSauce) {
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TempFolder folder;
    WriteArchive(folder);
    ExportOptions options = ArchiveOptions(folder);
    options.jobs = jobs;
    const ExportRun r = RunWith(options);
    EXPECT_EQ(r.exitCode, 1) << r.messages;
    const std::vector<json> lines = ManifestOf(folder.path() / "manifest.jsonl");
    const std::string art = (folder.path() / "art").string();
    const std::string out = (folder.path() / "out").string();
    std::map<std::string, json> bySource;
    std::vector<std::string> order;
    for (const json& line : lines) {
      order.push_back(line.at("source"));
      bySource[line.at("source")] = line;
    }
    // The walk's failure first, then the files in the walk's order, whatever the jobs.
    EXPECT_EQ(order, (std::vector<std::string>{art + "/BROKEN.ZIP", art + "/LONG.ANS",
                                               art + "/PACK.ZIP/IN/MEMBER.ANS", art + "/SAUCED.ANS",
                                               art + "/SUB/B.BIN", art + "/TOOL.EXE"}));

    const json& sauced = bySource.at(art + "/SAUCED.ANS");
    EXPECT_EQ(sauced.at("picture"), out + "/SAUCED.ANS.png");
    EXPECT_EQ(sauced.at("thumbnail"), out + "/thumbnails/SAUCED.ANS.png");
    EXPECT_EQ(sauced.at("width"), 640);
    EXPECT_EQ(sauced.at("height"), 400);
    EXPECT_EQ(sauced.at("columns"), 80);
    EXPECT_EQ(sauced.at("rows"), 25);
    EXPECT_EQ(sauced.at("format"), "ansi");
    EXPECT_EQ(sauced.at("sauce"),
              json::parse(R"({"title": "The <Title> & ☺", "author": "Author", "group": "Group",
                    "date": "19961231", "datatype": 1, "filetype": 1, "tinfo1": 80,
                    "tinfo2": 25, "tinfo3": 7, "tinfo4": 265, "flags": 1, "font": "IBM VGA",
                    "comments": ["first comment ░▒▓", "second, café"]})"));
    machine::Frame picture;
    ASSERT_TRUE(host::ReadPng(sauced.at("picture").get<std::string>(), &picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 400);
    machine::Frame thumbnail;
    ASSERT_TRUE(host::ReadPng(sauced.at("thumbnail").get<std::string>(), &thumbnail));
    EXPECT_EQ(thumbnail.width, 80);
    EXPECT_EQ(thumbnail.height, 50);

    const json& bin = bySource.at(art + "/SUB/B.BIN");
    EXPECT_EQ(bin.at("format"), "binary");
    EXPECT_EQ(bin.at("sauce"), nullptr);
    EXPECT_EQ(bin.at("picture"), out + "/SUB/B.BIN.png");

    const json& member = bySource.at(art + "/PACK.ZIP/IN/MEMBER.ANS");
    EXPECT_EQ(member.at("picture"), out + "/PACK.ZIP/IN/MEMBER.ANS.png");
    EXPECT_EQ(member.at("thumbnail"), out + "/thumbnails/PACK.ZIP/IN/MEMBER.ANS.png");
    EXPECT_EQ(member.at("width"), 640);
    EXPECT_TRUE(fs::exists(member.at("picture").get<std::string>()));

    const json& failed = bySource.at(art + "/LONG.ANS");
    EXPECT_EQ(failed.size(), 2u) << failed;
    EXPECT_NE(failed.at("error").get<std::string>().find(
                  "it needs more extended memory than the 32 KB there is"),
              std::string::npos);
    EXPECT_EQ(bySource.at(art + "/TOOL.EXE"),
              json({{"source", art + "/TOOL.EXE"}, {"skipped", "a program"}}));
    EXPECT_NE(bySource.at(art + "/BROKEN.ZIP")
                  .at("error")
                  .get<std::string>()
                  .find("it cannot be read as a pack"),
              std::string::npos);
  }
}

TEST(ExportManifest, AnUpdateOverUnchangedFilesWritesTheSameManifest) {
  // The pictures of the earlier run stand for their pieces, with all they recorded.
  TempFolder folder;
  WriteArchive(folder);
  ExportOptions options = ArchiveOptions(folder);
  ASSERT_EQ(RunWith(options).exitCode, 1);
  std::ifstream first(folder.path() / "manifest.jsonl");
  const std::string before((std::istreambuf_iterator<char>(first)),
                           std::istreambuf_iterator<char>());
  options.update = true;
  const ExportRun again = RunWith(options);
  EXPECT_EQ(again.counts.upToDate, 3u) << again.messages;
  EXPECT_EQ(again.counts.written, 0u);
  std::ifstream second(folder.path() / "manifest.jsonl");
  const std::string after((std::istreambuf_iterator<char>(second)),
                          std::istreambuf_iterator<char>());
  EXPECT_EQ(after, before);
}

TEST(ExportManifest, ReportsLongerThanAPipeHoldsArriveWholeFromEveryWorker) {
  // 255 comment lines of shade blocks: each report is some 50 KB of UTF-8, far more than a pipe
  // passes in one piece, from three workers at once.
  TempFolder folder;
  std::string comments;
  for (int line = 0; line < 255; ++line)
    comments += std::string(64, static_cast<char>(0xB0 + line % 3));
  for (int i = 0; i < 9; ++i) {
    std::string file = "\x1b[3" + std::to_string(i % 8) + "mX\x1a" + "COMNT" + comments;
    std::string record = "SAUCE00" + Padded("T" + std::to_string(i), 35) + std::string(40, ' ') +
                         "19970101" + std::string(4, '\0') + "\x01\x01" + std::string(8, '\0') +
                         "\xff" + '\0' + std::string(22, '\0');
    folder.Write(test::NumberedName("art/C", i, ".ANS"), Bytes(file + record));
  }
  ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "out").string();
  options.manifest = (folder.path() / "manifest.jsonl").string();
  options.jobs = 3;
  const ExportRun r = RunWith(options);
  ASSERT_EQ(r.exitCode, 0) << r.messages;
  const std::vector<json> lines = ManifestOf(folder.path() / "manifest.jsonl");
  ASSERT_EQ(lines.size(), 9u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const json& sauce = lines[i].at("sauce");
    EXPECT_EQ(sauce.at("title"), "T" + std::to_string(i));
    ASSERT_EQ(sauce.at("comments").size(), 255u);
    for (size_t line = 0; line < 255; ++line) {
      // 0xB0, 0xB1, 0xB2: U+2591 to U+2593.
      std::string shade;
      for (int k = 0; k < 64; ++k)
        shade += std::string("\xE2\x96") + static_cast<char>(0x91 + line % 3);
      ASSERT_EQ(sauce.at("comments")[line], shade) << "line " << line;
    }
  }
}

// The time each picture and thumbnail below `out` was last written.
std::map<std::string, fs::file_time_type> Times(const fs::path& out) {
  std::map<std::string, fs::file_time_type> times;
  for (const std::string& file : FilesBelow(out))
    times[file] = fs::last_write_time(out / file);
  return times;
}

// The files whose time changed between two looks.
std::vector<std::string> Changed(const std::map<std::string, fs::file_time_type>& before,
                                 const std::map<std::string, fs::file_time_type>& after) {
  std::vector<std::string> changed;
  for (const auto& [file, time] : after) {
    const auto was = before.find(file);
    if (was == before.end() || was->second != time)
      changed.push_back(file);
  }
  return changed;
}

TEST(ExportUpdate, LeavesWhatIsUpToDateAndRedoesWhatChanged) {
  TempFolder folder;
  folder.Write("art/A.ANS", Art("\x1b[31mA"));
  folder.Write("art/B.ANS", Art("\x1b[32mB"));
  folder.Write("art/P.ZIP", Bytes(testing::MakePack({{"M1.ANS", "1\x1a"}, {"M2.ANS", "2\x1a"}})));
  ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "out").string();
  options.settings.thumbnailWidth = 80;
  options.gallery = true;
  options.update = true;
  const fs::path out = folder.path() / "out";
  // Times an hour ago, so that a file changed "later" is still changed before the next run.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* file : {"art/A.ANS", "art/B.ANS", "art/P.ZIP"})
    fs::last_write_time(folder.path() / file, past);
  const auto age = [&](std::chrono::minutes after) {
    for (const std::string& file : FilesBelow(out))
      fs::last_write_time(out / file, past + after);
    return Times(out);
  };

  const ExportRun first = RunWith(options);
  EXPECT_EQ(first.exitCode, 0) << first.messages;
  EXPECT_EQ(first.counts.written, 4u);
  EXPECT_NE(first.messages.find("4 written, 0 up to date, 0 skipped (not art), 0 failed"),
            std::string::npos)
      << first.messages;
  const auto written = age(std::chrono::minutes(10));

  const ExportRun second = RunWith(options);
  EXPECT_EQ(second.counts.written, 0u);
  EXPECT_EQ(second.counts.upToDate, 4u);
  EXPECT_NE(second.messages.find("0 written, 4 up to date"), std::string::npos);
  EXPECT_EQ(Changed(written, Times(out)), std::vector<std::string>{}) << "nothing is written";

  // A file changed after its picture was made is made again, and only it.
  fs::last_write_time(folder.path() / "art/B.ANS", past + std::chrono::minutes(20));
  const ExportRun touched = RunWith(options);
  EXPECT_EQ(touched.counts.written, 1u);
  EXPECT_EQ(touched.counts.upToDate, 3u);
  EXPECT_EQ(Changed(written, Times(out)),
            (std::vector<std::string>{"B.ANS.png", "thumbnails/B.ANS.png"}));
  const auto afterTouch = age(std::chrono::minutes(25));

  // A pack changed: all its members; a thumbnail gone: its file.
  fs::last_write_time(folder.path() / "art/P.ZIP", past + std::chrono::minutes(30));
  fs::remove(out / "thumbnails/A.ANS.png");
  const ExportRun pack = RunWith(options);
  EXPECT_EQ(pack.counts.written, 3u) << pack.messages;
  EXPECT_EQ(Changed(afterTouch, Times(out)),
            (std::vector<std::string>{"A.ANS.png", "P.ZIP/M1.ANS.png", "P.ZIP/M2.ANS.png",
                                      "thumbnails/A.ANS.png", "thumbnails/P.ZIP/M1.ANS.png",
                                      "thumbnails/P.ZIP/M2.ANS.png"}));

  // The gallery still shows every piece, also those left as they were.
  std::ifstream page(out / "index.html");
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  for (const char* piece : {"href=\"A.ANS.png\"", "href=\"B.ANS.png\"", "P.ZIP (pack)"})
    EXPECT_NE(html.find(piece), std::string::npos) << piece;

  // Other settings, or another thumbnail width: nothing is up to date.
  options.settings.textMode = 0;
  EXPECT_EQ(RunWith(options).counts.written, 4u);
  options.settings.thumbnailWidth = 120;
  EXPECT_EQ(RunWith(options).counts.written, 4u);
  options.settings.reading.ansi = AnsiReading::kModern;
  EXPECT_EQ(RunWith(options).counts.written, 4u);
  EXPECT_EQ(RunWith(options).counts.upToDate, 4u);
}

TEST(ExportShard, TheShardsOfAnArchiveAreDisjointAndTogetherTheWhole) {
  TempFolder folder;
  for (int i = 0; i < 60; ++i)
    folder.Write(test::NumberedName("art/D", i % 4, "/") + test::NumberedName("F", i, ".ANS"),
                 Art("x"));
  folder.Write(
      "art/P.ZIP",
      Bytes(testing::MakePack({{"M1.ANS", "1\x1a"}, {"M2.ANS", "2\x1a"}, {"M3.ANS", "3\x1a"}})));
  ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "whole").string();
  options.recursive = true;
  options.manifest = (folder.path() / "whole.jsonl").string();
  ASSERT_EQ(RunWith(options).exitCode, 0);
  std::multiset<std::string> whole;
  for (const json& line : ManifestOf(folder.path() / "whole.jsonl"))
    whole.insert(line.dump());
  ASSERT_EQ(whole.size(), 63u);

  // Three machines with the same command and output folder, each its own part.
  std::multiset<std::string> joined;
  size_t written = 0;
  for (uint32_t k = 1; k <= 3; ++k) {
    ExportOptions part = options;
    part.shard = {k, 3};
    part.output = (folder.path() / "whole").string();
    part.manifest = (folder.path() / test::NumberedName("part", static_cast<int>(k), ".jsonl"));
    fs::remove_all(folder.path() / "whole");
    const ExportRun r = RunWith(part);
    ASSERT_EQ(r.exitCode, 0) << r.messages;
    // Each part is a fair share, and writes only its own pictures.
    EXPECT_GT(r.counts.written, 10u);
    EXPECT_EQ(FilesBelow(folder.path() / "whole").size(), r.counts.written);
    written += r.counts.written;
    for (const json& line : ManifestOf(part.manifest))
      joined.insert(line.dump());
  }
  EXPECT_EQ(written, 63u);
  EXPECT_EQ(joined, whole);  // the same lines: no file twice, none left out
}

TEST(ExportShard, ThePartOfAPathNeverChanges) {
  // Machines running other versions must divide an archive alike.
  EXPECT_EQ(host::StablePathHash(""), 0xF52A15E9A9B5E89Bull);
  EXPECT_EQ(host::StablePathHash("ART/A.ANS"), 0xFAC90B356ECEB11Bull);
  EXPECT_EQ(host::StablePathHash("PACK.ZIP/MEMBER.ANS") % 7, 2u);
  EXPECT_TRUE(host::InShard("PACK.ZIP/MEMBER.ANS", {3, 7}));
}

TEST(ExportList, PathsFromAListSeparatedByNulKeepTheirPlaces) {
  TempFolder folder;
  folder.Write("arc/A B.ANS", Art("a"));
  folder.Write("arc/line\nbreak.ANS", Art("b"));
  folder.Write("arc/SUB/C.ANS", Art("c"));
  folder.Write("arc/SUB/D.ANS", Art("d"));
  folder.Write("arc/P.ZIP", Bytes(testing::MakePack({{"M.ANS", "m\x1a"}})));
  folder.Write("elsewhere/E.ANS", Art("e"));
  const std::string list = std::string("arc/A B.ANS") + '\0' + "./arc/line\nbreak.ANS" + '\0' +
                           "arc/SUB" + '\0' + '\0' + "arc/P.ZIP" + '\0' + "../" +
                           folder.path().filename().string() + "/elsewhere/E.ANS" + '\0' +
                           (folder.path() / "arc/SUB/D.ANS").string() + '\0';
  folder.Write("list", Bytes(list));
  folder.Write("in/F.ANS", Art("f"));
  const fs::path here = fs::current_path();
  fs::current_path(folder.path());
  ExportOptions options;
  options.paths = {"in/F.ANS"};  // beside the list, a PATH as ever
  options.filesFrom = "list";
  options.nulSeparated = true;
  options.output = "out";
  options.manifest = "manifest.jsonl";
  const ExportRun r = RunWith(options);
  fs::current_path(here);
  EXPECT_EQ(r.exitCode, 1) << r.messages;  // arc/SUB/D.ANS twice
  EXPECT_EQ(r.counts.written, 7u) << r.messages;
  EXPECT_EQ(FilesBelow(folder.path() / "out"),
            (std::vector<std::string>{"E.ANS.png", "F.ANS.png", "arc/A B.ANS.png",
                                      "arc/P.ZIP/M.ANS.png", "arc/SUB/C.ANS.png",
                                      "arc/SUB/D.ANS.png", "arc/line\nbreak.ANS.png"}));
  std::set<std::string> sources;
  for (const json& line : ManifestOf(folder.path() / "manifest.jsonl"))
    sources.insert(line.at("source"));
  EXPECT_TRUE(sources.count("arc/SUB/C.ANS")) << "the path as walked";
  EXPECT_TRUE(sources.count("./arc/line\nbreak.ANS"));
  EXPECT_TRUE(sources.count("arc/P.ZIP/M.ANS"));
}

TEST(ExportList, AListedPathGoesBelowTheOutputFolderOnly) {
  const struct {
    const char* listed;
    const char* place;
  } cases[] = {
      {"A.ANS", "A.ANS"},
      {"art/SUB/A.ANS", "art/SUB/A.ANS"},
      {"./art//A.ANS", "art/A.ANS"},
      {"art/../A.ANS", "A.ANS"},
      {"../A.ANS", "A.ANS"},
      {"art/../../x/A.ANS", "A.ANS"},
      {"/here/art/A.ANS", "art/A.ANS"},
      {"/elsewhere/A.ANS", "A.ANS"},
      {".", ""},
      {"/here", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::ListedPlace(c.listed, "/here").generic_string(), c.place) << c.listed;
}

TEST(ExportPlaces, AnOutputFolderThatCannotBeWrittenIsOneLineAndNothingIsLeft) {
  TempFolder folder;
  folder.Write("art/A.ANS", Art("a"));
  folder.Write("art/B.ANS", Art("b"));
  folder.Write("file", Art("in the way"));
  struct Case {
    std::string output;
    std::string manifest;
    std::string line;
  };
  std::vector<Case> cases = {
      {(folder.path() / "file/out").string(), "",
       "zentil-export: cannot write to " + (folder.path() / "file/out").string() + ": "},
      {(folder.path() / "out").string(), (folder.path() / "file/m.jsonl").string(),
       "zentil-export: cannot write the manifest " + (folder.path() / "file/m.jsonl").string() +
           ": "},
  };
  if (geteuid() != 0) {
    // Permissions keep out all but the superuser.
    folder.MakeFolder("locked");
    fs::permissions(folder.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({(folder.path() / "locked").string(), "",
                     "zentil-export: cannot write to " + (folder.path() / "locked").string() +
                         ": Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    for (const unsigned jobs : {1u, 2u}) {
      ExportOptions options;
      options.paths = {(folder.path() / "art").string()};
      options.output = c.output;
      options.manifest = c.manifest;
      options.gallery = true;
      options.settings.thumbnailWidth = 80;
      options.jobs = jobs;
      const ExportRun r = RunWith(options);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.messages.substr(0, c.line.size()), c.line) << r.messages;
      EXPECT_EQ(std::count(r.messages.begin(), r.messages.end(), '\n'), 1) << r.messages;
      EXPECT_EQ(FilesBelow(folder.path() / "out"), std::vector<std::string>{});
      EXPECT_EQ(FilesBelow(folder.path() / "locked"), std::vector<std::string>{});
      fs::remove_all(folder.path() / "out");
    }
  }
  if (geteuid() != 0)
    fs::permissions(folder.path() / "locked", fs::perms::owner_all);
}

TEST(ExportPlaces, NoNameLeadsOutOfTheOutputFolder) {
  TempFolder folder;
  const std::string art = "\x1b[31m\xdb\x1a";
  folder.Write("in/EVIL.ZIP", Bytes(testing::MakePack({{"../../x.ans", art},
                                                       {"/abs/y.ans", art},
                                                       {"..\\..\\w.ans", art},
                                                       {"thumbnails/../../../z.ans", art}})));
  // A folder named like the thumbnails' tree, whose picture would be a thumbnail's place.
  folder.Write("in/A.ANS", Art("a"));
  folder.Write("in/thumbnails/A.ANS", Art("t"));
  ExportOptions options;
  options.paths = {(folder.path() / "in").string()};
  options.output = (folder.path() / "deep/out").string();
  options.recursive = true;
  options.settings.thumbnailWidth = 80;
  options.gallery = true;
  const ExportRun r = RunWith(options);
  EXPECT_EQ(r.exitCode, 1) << r.messages;
  EXPECT_EQ(r.counts.failed, 1u);
  EXPECT_NE(r.messages.find((folder.path() / "in/thumbnails/A.ANS").string() + ": its picture " +
                            (folder.path() / "deep/out/thumbnails/A.ANS.png").string() +
                            " would be another file's thumbnail"),
            std::string::npos)
      << r.messages;
  // Everything written is below the output folder.
  for (const std::string& file : FilesBelow(folder.path())) {
    EXPECT_TRUE(file.starts_with("in/") || file.starts_with("deep/out/")) << file;
  }
  // The pack's own folders, ".." and all leading slashes dropped.
  EXPECT_EQ(FilesBelow(folder.path() / "deep/out/EVIL.ZIP"),
            (std::vector<std::string>{"abs/index.html", "abs/y.ans.png", "index.html",
                                      "thumbnails/index.html", "thumbnails/z.ans.png", "w.ans.png",
                                      "x.ans.png"}));
}

// The program itself, as a shell runs it: its exit code, standard output and standard error.
struct Command {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

Command RunProgram(const TempFolder& folder, const std::string& arguments) {
  const fs::path errors = folder.path() / "errors";
  const std::string line = "cd '" + folder.path().string() + "' && " + ZENTIL_EXPORT_PROGRAM + " " +
                           arguments + " 2>'" + errors.string() + "'";
  const testing::ShellRun run = testing::RunShellLine(line);
  Command c{run.exitCode, run.output, {}};
  std::ifstream in(errors);
  c.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return c;
}

TEST(ExportProgram, ReadsAListOnStandardInputAndWritesTheManifestToStandardOutput) {
  TempFolder folder;
  folder.Write("art/B.ANS", Art("b"));
  folder.Write("art/A.ANS", Art("a"));
  folder.Write("art/new\nline.ANS", Art("n"));
  const char nul = '\0';
  folder.Write("list", Bytes(std::string("art/B.ANS") + nul + "art/new\nline.ANS" + nul +
                             "art/A.ANS" + nul));
  const Command c =
      RunProgram(folder, "-q --files-from - -0 --thumbnails 40 --manifest - -o out < list");
  EXPECT_EQ(c.exitCode, 0) << c.errors;
  std::vector<json> lines;
  std::stringstream in(c.output);
  for (std::string line; std::getline(in, line);)
    lines.push_back(json::parse(line));
  ASSERT_EQ(lines.size(), 3u) << c.output;
  // In the list's order, each with its picture and thumbnail where they are.
  EXPECT_EQ(lines[0].at("source"), "art/B.ANS");
  EXPECT_EQ(lines[1].at("source"), "art/new\nline.ANS");
  EXPECT_EQ(lines[2].at("source"), "art/A.ANS");
  for (const json& line : lines) {
    EXPECT_TRUE(fs::exists(folder.path() / line.at("picture").get<std::string>())) << line;
    EXPECT_TRUE(fs::exists(folder.path() / line.at("thumbnail").get<std::string>())) << line;
  }
  EXPECT_EQ(lines[2].at("picture"), "out/art/A.ANS.png");
  EXPECT_NE(c.errors.find("zentil-export: 3 written"), std::string::npos) << c.errors;

  const Command shard = RunProgram(folder, "--shard 4/3 -o out art");
  EXPECT_EQ(shard.exitCode, 2);
  EXPECT_EQ(shard.errors.substr(0, shard.errors.find('\n')),
            "zentil-export: --shard: needs K/N with 1 <= K <= N <= 1048576, not '4/3'");
  // A single picture named by -o has no folder for thumbnails or pages; --update compares it.
  const Command one = RunProgram(folder, "--thumbnails 80 -o one.png art/A.ANS");
  EXPECT_EQ(one.exitCode, 2);
  EXPECT_NE(one.errors.find("--files-from, --thumbnails and --gallery need a folder"),
            std::string::npos)
      << one.errors;
  EXPECT_FALSE(fs::exists(folder.path() / "one.png"));
  fs::last_write_time(folder.path() / "art/A.ANS",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(RunProgram(folder, "--manifest - -o one.png art/A.ANS").exitCode, 0);
  const Command again = RunProgram(folder, "--update --manifest - -o one.png art/A.ANS");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.errors.find("0 written, 1 up to date"), std::string::npos) << again.errors;
  EXPECT_EQ(json::parse(again.output).at("picture"), "one.png");

  const Command missing = RunProgram(folder, "--files-from nothing -o out");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.errors.find("cannot read the list of paths nothing"), std::string::npos);
}

}  // namespace
}  // namespace zentil
