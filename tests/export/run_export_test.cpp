// Whole commands: folders walked into the output folder, failures one line each while the other
// files go on, the exit code, and never a partial picture; in one process and in several.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/export_fixture.h"
#include "host/export/run_export.h"
#include "machine/dos/packs/packs.h"
#include "machine/pack_writer.h"
#include "numbered_name.h"

namespace zentil {
namespace {

namespace fs = std::filesystem;
using host::ExportOptions;
using testing::Art;
using testing::ExportRun;
using testing::FilesBelow;
using testing::RunWith;
using testing::TempFolder;
using testing::Text;

// A folder of art with one file that needs more extended memory than 32 KB: 400 rows.
void WriteArtFolder(const TempFolder& folder) {
  folder.Write("art/A.ANS", Art("\x1b[31mA"));
  folder.Write("art/TOOL.EXE", Art("MZ"));
  folder.Write("art/SUB/B.ANS", Art("B"));
  folder.Write("art/SUB/DEEP/C.BIN", {0xDB, 0x1E, 0xDB, 0x1E});
  std::string tall;
  for (int i = 0; i < 400; ++i)
    tall += "row\r\n";
  folder.Write("art/LONG.ANS", Art(tall));
  folder.Write("art/.hidden.ANS", Art("hidden"));
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ExportRun, AFolderRunWritesEveryOtherFileWhenOneFailsAndExitsWithOne) {
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TempFolder folder;
    WriteArtFolder(folder);
    ExportOptions options;
    options.paths = {(folder.path() / "art").string()};
    options.output = (folder.path() / "out").string();
    options.recursive = true;
    options.jobs = jobs;
    options.settings.xmsKb = 32;
    const ExportRun r = RunWith(options);

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.counts.written, 3u);
    EXPECT_EQ(r.counts.skipped, 1u);
    EXPECT_EQ(r.counts.failed, 1u);
    // The layout of the folder is kept; no temporary file and no picture of the failed file.
    EXPECT_EQ(FilesBelow(folder.path() / "out"),
              (std::vector<std::string>{"A.ANS.png", "SUB/B.ANS.png", "SUB/DEEP/C.BIN.png"}));
    EXPECT_NE(r.messages.find("LONG.ANS: it needs more extended memory than the 32 KB there is\n"),
              std::string::npos)
        << r.messages;
    EXPECT_NE(
        r.messages.find("Skipped " + (folder.path() / "art/TOOL.EXE").string() + ": a program\n"),
        std::string::npos)
        << r.messages;
    EXPECT_NE(r.messages.find("3 written, 1 skipped (not art), 1 failed"), std::string::npos)
        << r.messages;
  }
}

TEST(ExportRun, WithoutRecursionOnlyTheFolderItselfIsExported) {
  TempFolder folder;
  WriteArtFolder(folder);
  ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "out").string();
  const ExportRun r = RunWith(options);
  EXPECT_EQ(r.exitCode, 0) << r.messages;
  EXPECT_EQ(FilesBelow(folder.path() / "out"),
            (std::vector<std::string>{"A.ANS.png", "LONG.ANS.png"}));
}

TEST(ExportRun, AnOutputThatCannotBeWrittenFailsThatFileAndLeavesNothingBehind) {
  for (const unsigned jobs : {1u, 2u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TempFolder folder;
    folder.Write("art/A.ANS", Art("A"));
    folder.Write("art/B.ANS", Art("B"));
    // A folder where A's picture would go: the rename onto it fails.
    folder.MakeFolder("out/A.ANS.png");
    ExportOptions options;
    options.paths = {(folder.path() / "art").string(), (folder.path() / "missing.ans").string()};
    options.output = (folder.path() / "out").string();
    options.jobs = jobs;
    const ExportRun r = RunWith(options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.counts.written, 1u);
    EXPECT_EQ(r.counts.failed, 2u);
    EXPECT_EQ(FilesBelow(folder.path() / "out"), (std::vector<std::string>{"B.ANS.png"}));
    EXPECT_NE(r.messages.find("Cannot write " + (folder.path() / "out/A.ANS.png").string()),
              std::string::npos)
        << r.messages;
    EXPECT_NE(r.messages.find("Cannot open " + (folder.path() / "missing.ans").string() + ": "),
              std::string::npos)
        << r.messages;
  }
}

// A picture's name is the file's with ".png" added: a name of up to 251 bytes still makes one
// within the 255 bytes a folder allows, however the picture is written on the way.
TEST(ExportRun, NamesUpToTheLongestAPictureNameCanTakeAreExported) {
  TempFolder folder;
  const std::vector<size_t> lengths = {239, 240, 245, 251};
  std::vector<std::string> pictures;
  for (const size_t length : lengths) {
    const std::string name =
        std::string(length - 4, static_cast<char>('a' + pictures.size())).append(".ANS");
    folder.Write("art/" + name, Art("\x1b[33mlong"));
    pictures.push_back(name + ".png");
  }
  // An older picture of one of them is replaced; a file beside it is left as it is.
  folder.Write("out/" + pictures[1], Art("an older picture"));
  folder.Write("out/NOTES.TXT", Art("notes"));
  for (const unsigned jobs : {1u, 2u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    ExportOptions options;
    options.paths = {(folder.path() / "art").string()};
    options.output = (folder.path() / "out").string();
    options.jobs = jobs;
    const ExportRun r = RunWith(options);
    EXPECT_EQ(r.exitCode, 0) << r.messages;
    EXPECT_EQ(r.counts.written, lengths.size());
    std::vector<std::string> expected = pictures;
    expected.push_back("NOTES.TXT");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(folder.path() / "out"), expected);
    EXPECT_EQ(Read(folder.path() / "out" / pictures[1]).substr(0, 8),
              std::string("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(Read(folder.path() / "out/NOTES.TXT"), "notes\x1a");
  }
}

// A chain of folders far deeper than DOS can name, each with a file of the same name in its own
// colour: the files DOS can reach are the pictures of their own files, every deeper one fails
// saying why (DOS would start in an ancestor, whose file of that name is another file).
TEST(ExportRun, FilesDeeperThanDosCanNameFailSayingSoAndTheOthersAreTheirOwnPictures) {
  constexpr int kLevels = 300;
  TempFolder folder;
  fs::path deep = folder.path() / "art";
  std::vector<fs::path> files;
  for (int i = 0; i < kLevels; ++i) {
    deep /= test::NumberedName("LEVEL", 100 + i);
    files.push_back(deep / "A.ANS");
  }
  fs::create_directories(deep);
  auto colourOf = [](size_t level) { return static_cast<int>(1 + level % 7); };
  for (size_t i = 0; i < files.size(); ++i) {
    std::ofstream(files[i], std::ios::binary) << "\x1b[3" << colourOf(i) << "m\xdb\x1a";
  }
  ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "out").string();
  options.recursive = true;
  options.jobs = 2;
  const ExportRun r = RunWith(options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.counts.written + r.counts.failed, files.size());
  // The ones DOS reaches are the shallowest: a current directory holds at most 242 characters,
  // some 26 levels of these names below the temporary folder.
  const size_t written = r.counts.written;
  EXPECT_GE(written, 10u);
  EXPECT_LE(written, 27u);
  fs::path picture = folder.path() / "out";
  for (size_t i = 0; i < files.size(); ++i) {
    picture /= test::NumberedName("LEVEL", 100 + static_cast<int>(i));
    const std::string line =
        "zentil-export: Cannot open " + files[i].string() + ": its folder lies too deep for DOS\n";
    const bool failed = r.messages.find(line) != std::string::npos;
    EXPECT_EQ(failed, i >= written) << i;
    EXPECT_EQ(fs::exists(picture / "A.ANS.png"), i < written) << i;
    if (i < written) {
      machine::Frame frame;
      ASSERT_TRUE(host::ReadPng((picture / "A.ANS.png").string(), &frame)) << i;
      // ANSI's colour numbers in the PC's order: red is 4, blue 1.
      constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      EXPECT_EQ(frame.At(3, 8), testing::Colour(kPcColour[colourOf(i)])) << i;
    }
  }
  EXPECT_EQ(r.messages.find("file not found"), std::string::npos) << r.messages.substr(0, 2000);

  // Handed to its machine on its own, a file too deep is refused there as well, never taken for
  // the file of that name where DOS would start.
  const host::ExportOutcome alone =
      host::ExportFile(files[written], "A.ANS", {folder.path() / "alone.png", nullptr}, {});
  EXPECT_EQ(alone.kind, host::ExportOutcome::Kind::kFailed);
  EXPECT_EQ(alone.reason,
            "Cannot open " + files[written].string() + ": its folder lies too deep for DOS");
  EXPECT_FALSE(fs::exists(folder.path() / "alone.png"));
}

TEST(ExportRun, TheOutputFolderInsideTheInputIsNeverWalked) {
  TempFolder folder;
  folder.Write("A.ANS", Art("A"));
  folder.Write("out/OLD.ANS", Art("old"));
  ExportOptions options;
  options.paths = {folder.path().string()};
  options.output = (folder.path() / "out").string();
  options.recursive = true;
  const ExportRun r = RunWith(options);
  EXPECT_EQ(r.exitCode, 0) << r.messages;
  EXPECT_EQ(r.counts.written, 1u);
  EXPECT_FALSE(fs::exists(folder.path() / "out/out"));
}

TEST(ExportRun, APackIsAFolderAsTheBrowserShowsIt) {
  TempFolder folder;
  const std::string art = "\x1b[32m\xdb\x1a";
  const std::string inner = testing::MakePack({{"DEEP.ANS", art}});
  const std::string pack = testing::MakePack({{"TOP.ANS", art},
                                              {"the long name.ans", art},
                                              {"SUB/IN.ANS", art},
                                              {"TOOL.EXE", "MZ"},
                                              {"INNER.ZIP", inner}});
  ASSERT_FALSE(pack.empty());
  folder.Write("art/PACK.ZIP", std::vector<uint8_t>(pack.begin(), pack.end()));
  folder.Write("art/BROKEN.ZIP", Art("not a pack"));
  ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "out").string();
  options.recursive = true;
  const ExportRun r = RunWith(options);
  EXPECT_EQ(r.exitCode, 1) << r.messages;  // the broken pack
  EXPECT_EQ(r.counts.skipped, 1u);
  EXPECT_EQ(FilesBelow(folder.path() / "out"),
            (std::vector<std::string>{"PACK.ZIP/INNER.ZIP/DEEP.ANS.png", "PACK.ZIP/SUB/IN.ANS.png",
                                      "PACK.ZIP/TOP.ANS.png", "PACK.ZIP/the long name.ans.png"}));
  EXPECT_NE(r.messages.find("BROKEN.ZIP: it cannot be read as a pack"), std::string::npos)
      << r.messages;

  // A member's picture is the same as the file's own.
  const testing::Exported plain = testing::ExportBytes("TOP.ANS", Art("\x1b[32m\xdb"));
  machine::Frame member;
  ASSERT_TRUE(host::ReadPng((folder.path() / "out/PACK.ZIP/TOP.ANS.png").string(), &member));
  EXPECT_EQ(member.rgba, plain.picture.rgba);
}

// In a walk a file is art by its extension, its SAUCE record or the XBin signature, inside a
// pack as well; --all takes every file.
TEST(ExportRun, AWalkExportsTheFilesThatAreArtAndCountsTheRestAsSkipped) {
  TempFolder folder;
  for (const std::string_view extension : host::kArtExtensions)
    folder.Write("art/PIECE." + std::string(extension), Art("\x1b[36mart"));
  folder.Write("art/piece.ans", Art("lower case, as DOS shows it: PIECE~1.ANS"));
  folder.Write("art/Long name.nfo", Art("an alias keeps the extension"));
  folder.Write("art/SAUCED.DAT", testing::WithSauceRecord(Text("\x1b[35mtitled"), 1, 1, 80, 0));
  folder.Write("art/XBIN.DAT", {'X', 'B', 'I', 'N', 0x1A, 1, 0, 1, 0, 16, 0, 0xDB, 0x1E});
  folder.Write("art/README.md", Text("# notes\n"));
  folder.Write("art/MANIFEST.tsv", Text("path\tsize\n"));
  folder.Write("art/NOEXT", Text("plain"));
  folder.Write("art/SAUCE.TXT.BAK", Text("SAUCE00 only in the text"));
  const std::string pack = testing::MakePack(
      {{"IN.ANS", "\x1b[33min\x1a"}, {"FILE_ID.DIZ", "id\x1a"}, {"IN.JPG", "xx"}});
  folder.Write("art/PACK.ZIP", std::vector<uint8_t>(pack.begin(), pack.end()));
  const size_t art = std::size(host::kArtExtensions) + 2 + 2 + 2;
  const size_t other = 4 + 1;

  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "--all" : "art only");
    ExportOptions options;
    options.paths = {(folder.path() / "art").string()};
    options.output = (folder.path() / (all ? "every" : "out")).string();
    options.all = all;
    options.jobs = 2;
    const ExportRun r = RunWith(options);
    EXPECT_EQ(r.exitCode, 0) << r.messages;
    EXPECT_EQ(r.counts.written, all ? art + other : art) << r.messages;
    EXPECT_EQ(r.counts.skipped, all ? 0u : other) << r.messages;
    const std::vector<std::string> pictures = FilesBelow(options.output);
    for (const std::string picture : {"SAUCED.DAT.png", "XBIN.DAT.png", "piece.ans.png",
                                      "Long name.nfo.png", "PACK.ZIP/FILE_ID.DIZ.png"})
      EXPECT_NE(std::find(pictures.begin(), pictures.end(), picture), pictures.end()) << picture;
    EXPECT_EQ(std::find(pictures.begin(), pictures.end(), "README.md.png") != pictures.end(), all);
    EXPECT_EQ(std::find(pictures.begin(), pictures.end(), "PACK.ZIP/IN.JPG.png") != pictures.end(),
              all);
    if (!all) {
      EXPECT_NE(r.messages.find("Skipped " + (folder.path() / "art/README.md").string() +
                                ": not art (no SAUCE record, and not an art extension)\n"),
                std::string::npos)
          << r.messages;
    }
  }

  // Named on the command line, a file is exported whatever it is.
  ExportOptions named;
  named.paths = {(folder.path() / "art/README.md").string()};
  named.output = (folder.path() / "named").string();
  const ExportRun r = RunWith(named);
  EXPECT_EQ(r.exitCode, 0) << r.messages;
  EXPECT_EQ(FilesBelow(named.output), (std::vector<std::string>{"README.md.png"}));
}

// A ZIP of `count` art members, ART00.ANS on, half of them in a folder.
std::vector<uint8_t> ArtPack(int count) {
  std::vector<testing::PackEntry> members;
  for (int i = 0; i < count; ++i) {
    std::string name = (i % 2 == 0 ? "" : "SUB/") + test::NumberedName("ART", 10 + i, ".ANS");
    members.push_back({name, test::NumberedName("\x1b[3", i % 8, "m\xdb\x1a")});
  }
  const std::string pack = testing::MakePack(members);
  return {pack.begin(), pack.end()};
}

TEST(ExportRun, APackPastTheBoundOfAListingOrDamagedSaysWhatWasNotReached) {
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TempFolder folder;
    folder.Write("art/MANY.ZIP", ArtPack(30));
    std::vector<uint8_t> cut = ArtPack(6);
    cut.resize(cut.size() / 2);
    folder.Write("art/CUT.ZIP", cut);
    ExportOptions options;
    options.paths = {(folder.path() / "art").string()};
    options.output = (folder.path() / "out").string();
    options.recursive = true;
    options.jobs = jobs;
    // Listings of at most 20 entries: the folder and 19 members of MANY.ZIP.
    options.packs = std::make_shared<machine::PackStore>(20);
    const ExportRun r = RunWith(options);
    EXPECT_EQ(r.exitCode, 1) << r.messages;
    const std::string many = (folder.path() / "art/MANY.ZIP").string();
    EXPECT_NE(r.messages.find("Cannot export all of " + many +
                              ": 11 of its members were not reached (a pack lists at most 20 "
                              "entries)\n"),
              std::string::npos)
        << r.messages;
    const std::string damaged = (folder.path() / "art/CUT.ZIP").string();
    EXPECT_NE(r.messages.find("Cannot export all of " + damaged +
                              ": it is damaged, and what lies past the damage cannot be read\n"),
              std::string::npos)
        << r.messages;
    EXPECT_EQ(FilesBelow(folder.path() / "out/MANY.ZIP").size(), 19u);
  }
}

TEST(ExportRun, APacksListingIsReadOnceForAllItsMembers) {
  TempFolder folder;
  folder.Write("art/MANY.ZIP", ArtPack(40));
  ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "out").string();
  options.recursive = true;
  options.jobs = 1;
  options.packs = std::make_shared<machine::PackStore>();
  const ExportRun r = RunWith(options);
  EXPECT_EQ(r.exitCode, 0) << r.messages;
  EXPECT_EQ(r.counts.written, 40u);
  // The walk reads it; each of the 40 members' machines finds it kept.
  EXPECT_EQ(options.packs->listingsRead(), 1u);
}

TEST(ExportRun, TwoFilesThatWouldMakeTheSamePictureAreNotBothWritten) {
  TempFolder folder;
  folder.Write("one/ART.ANS", Art("\x1b[31mone"));
  folder.Write("two/ART.ANS", Art("\x1b[32mtwo"));
  folder.Write("one/.HIDDEN.ANS", Art("hidden"));
  ExportOptions options;
  options.paths = {(folder.path() / "one").string(), (folder.path() / "two/ART.ANS").string()};
  options.output = (folder.path() / "out").string();
  const ExportRun r = RunWith(options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.counts.written, 1u);
  EXPECT_EQ(r.counts.failed, 1u);
  EXPECT_NE(r.messages.find((folder.path() / "two/ART.ANS").string() +
                            ": another file named on the command line has the same picture"),
            std::string::npos)
      << r.messages;
  // The first one named keeps its picture; the hidden file is not walked.
  EXPECT_EQ(FilesBelow(folder.path() / "out"), (std::vector<std::string>{"ART.ANS.png"}));
}

TEST(ExportRun, StandardOutputTakesASinglePicture) {
  TempFolder folder;
  folder.Write("A.ANS", Art("A"));
  folder.Write("B.ANS", Art("B"));
  ExportOptions options;
  options.paths = {folder.path().string()};
  options.output = "-";
  const ExportRun r = RunWith(options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.messages.find("-o - writes a single picture, but 2 files were found"),
            std::string::npos)
      << r.messages;
}

// The program itself, as a shell runs it.
using Command = testing::ShellRun;

Command RunProgram(const std::string& arguments) {
  return testing::RunShellLine(std::string(ZENTIL_EXPORT_PROGRAM) + " " + arguments +
                               " 2>/dev/null");
}

TEST(ExportProgram, WritesOnePictureToStandardOutputAndExitsWithTwoOnABadCommandLine) {
  TempFolder folder;
  folder.Write("A.ANS", Art("\x1b[31mA"));
  const std::string file = (folder.path() / "A.ANS").string();
  const Command picture = RunProgram("-o - '" + file + "'");
  EXPECT_EQ(picture.exitCode, 0);
  ASSERT_GE(picture.output.size(), 8u);
  EXPECT_EQ(picture.output.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));

  EXPECT_EQ(RunProgram("'" + file + "'").exitCode, 2);  // no -o
  EXPECT_EQ(RunProgram("-o - --mode CGA40 '" + file + "'").exitCode, 2);
  EXPECT_EQ(RunProgram("--help").exitCode, 0);
  EXPECT_EQ(
      RunProgram("-o '" + (folder.path() / "out").string() + "' '" + file + "' nothing").exitCode,
      1);
  EXPECT_TRUE(fs::exists(folder.path() / "out/A.ANS.png"));
}

// The program run in `dir` with `arguments`: its exit code and what it writes on standard error.
Command RunProgramIn(const fs::path& dir, const std::vector<std::string>& arguments) {
  std::string line = "cd '" + dir.string() + "' && " + ZENTIL_EXPORT_PROGRAM;
  for (const std::string& argument : arguments)
    line.append(" '").append(argument).append(1, '\'');
  line += " 2>&1 >/dev/null";
  return testing::RunShellLine(line);
}

// The command lines a newcomer types, and what each does: a picture named by -o, an output
// folder that clashes with what is exported, files that are not art, options that are not
// known. A refused command writes nothing, and every line the command writes is its own.
TEST(ExportProgram, TheTrapsOfTheCommandLine) {
  struct Trap {
    std::vector<std::string> arguments;
    int exitCode;
    std::string says;               // a part of what it writes; with "$" for the folder's path
    std::vector<std::string> made;  // the files it adds below the folder
  };
  const std::vector<Trap> traps = {
      {{"-o", "one.png", "art/A.ANS"}, 0, "1 written", {"one.png"}},
      {{"-o", "dir.png", "art/A.ANS"}, 0, "1 written", {"dir.png/A.ANS.png"}},  // a folder
      {{"-o", "one.png", "art/A.ANS", "art/B.ANS"},
       2,
       "zentil-export: -o one.png names the picture of a single file, but 2 paths are named",
       {}},
      {{"-o", "one.png", "art"}, 2, "but art is a folder", {}},
      {{"-o", "one.png", "PACK.ZIP"}, 2, "but PACK.ZIP is a pack", {}},
      {{"-o", "art", "art"}, 2, "zentil-export: -o art is the folder art being exported", {}},
      {{"-r", "-o", "art/sub/..", "art"},
       2,
       "zentil-export: -o art/sub/.. is the folder art being exported",
       {}},
      {{"-r", "-o", "art", "art/sub"},
       2,
       "zentil-export: the picture of $/art/sub/sub/D.ANS would be written to art/sub/D.ANS.png, "
       "inside art/sub, a folder being exported",
       {}},
      {{"-o", "art", "art/sub"}, 0, "1 written", {"art/C.ANS.png"}},
      {{"-r", "-o", "art/pics", "art"},
       0,
       "4 written",
       {"art/pics/A.ANS.png", "art/pics/B.ANS.png", "art/pics/sub/C.ANS.png",
        "art/pics/sub/sub/D.ANS.png"}},
      {{"-o", "art", "art/A.ANS", "art/A.ANS.png"},
       2,
       "zentil-export: the picture of $/art/A.ANS would replace art/A.ANS.png, a file being "
       "exported",
       {}},
      {{"-o", "art/A.ANS", "art"}, 2, "zentil-export: -o art/A.ANS is a file, not a folder", {}},
      {{"-o", "art/A.ANS.png", "art/A.ANS.png"},
       2,
       "zentil-export: -o art/A.ANS.png is the file being exported",
       {}},
      {{"--bogus"}, 2, "zentil-export: The following argument was not expected: --bogus", {}},
      {{"-o", "out", "--bogus", "art"},
       2,
       "zentil-export: The following argument was not expected: --bogus",
       {}},
      {{"art"}, 2, "zentil-export: --output is required", {}},
      {{"-o", "out"}, 2, "zentil-export: PATH or --files-from is required", {}},
      // A walk takes the files that are art; the rest are counted as skipped.
      {{"-o", "out", "art"},
       0,
       "zentil-export: Skipped $/art/README.md: not art",
       {"out/A.ANS.png", "out/B.ANS.png"}},
      {{"-o", "out", "art"},
       0,
       "2 written, 2 skipped (not art), 0 failed",
       {"out/A.ANS.png", "out/B.ANS.png"}},
      {{"--all", "-o", "out", "art"},
       0,
       "4 written, 0 skipped",
       {"out/A.ANS.png", "out/A.ANS.png.png", "out/B.ANS.png", "out/README.md.png"}},
      // A file named is exported whatever it is.
      {{"-o", "out", "art/README.md"}, 0, "1 written", {"out/README.md.png"}},
  };
  for (const Trap& trap : traps) {
    std::string line;
    for (const std::string& argument : trap.arguments)
      line.append(argument).append(1, ' ');
    SCOPED_TRACE(line);
    TempFolder folder;
    folder.Write("art/A.ANS", Art("\x1b[31mA"));
    folder.Write("art/B.ANS", Art("\x1b[32mB"));
    folder.Write("art/README.md", Text("# Notes\n"));
    folder.Write("art/A.ANS.png", Text("an older picture"));
    folder.Write("art/sub/C.ANS", Art("C"));
    folder.Write("art/sub/sub/D.ANS", Art("D"));
    const std::string pack = testing::MakePack({{"IN.ANS", "in\x1a"}});
    folder.Write("PACK.ZIP", std::vector<uint8_t>(pack.begin(), pack.end()));
    folder.MakeFolder("dir.png");
    const std::vector<std::string> before = FilesBelow(folder.path());

    const Command c = RunProgramIn(folder.path(), trap.arguments);
    EXPECT_EQ(c.exitCode, trap.exitCode) << c.output;
    std::string says = trap.says;
    if (const size_t at = says.find('$'); at != std::string::npos)
      says.replace(at, 1, folder.path().string());
    EXPECT_NE(c.output.find(says), std::string::npos) << c.output;
    std::istringstream lines(c.output);
    for (std::string message; std::getline(lines, message);)
      EXPECT_EQ(message.rfind("zentil-export: ", 0), 0u) << message;

    std::vector<std::string> after = FilesBelow(folder.path());
    std::vector<std::string> made;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(made));
    std::vector<std::string> expected = trap.made;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made, expected);
    // The files exported are as they were.
    EXPECT_EQ(Read(folder.path() / "art/A.ANS.png"), "an older picture");
  }
}

TEST(ExportProgram, RefusesToWriteAPictureToATerminal) {
  TempFolder folder;
  folder.Write("A.ANS", Art("A"));
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string line = std::string(ZENTIL_EXPORT_PROGRAM) + " -o - '" +
                           (folder.path() / "A.ANS").string() + "' >" + ptsname(terminal) +
                           " 2>/dev/null";
  const int status = std::system(line.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // Nothing reached the terminal.
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  char byte = 0;
  EXPECT_LE(read(terminal, &byte, 1), 0);
  close(terminal);
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the command name may hold spaces, so read from its end.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent)
      children.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return children;
}

// Whether `pid` has ended (a zombie nobody reaps has ended too).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return true;
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

// Waits, polling, up to `limit` for `done`.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(ExportProgram, KilledItsWorkersStopAndLeaveNoTemporaryPicture) {
  TempFolder folder;
  constexpr int kFiles = 3000;
  std::string rows;
  for (int i = 0; i < 60; ++i)
    rows += "\x1b[3" + std::to_string(i % 8) + "m row\r\n";
  for (int i = 0; i < kFiles; ++i)
    folder.Write("art/" + test::NumberedName("A", i, ".ANS"), Art(rows));
  const fs::path out = folder.path() / "out";

  const std::string program = ZENTIL_EXPORT_PROGRAM;
  const std::string input = (folder.path() / "art").string();
  const std::string output = out.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>("-q"),
                             const_cast<char*>("-j"),
                             const_cast<char*>("2"),
                             const_cast<char*>("-o"),
                             const_cast<char*>(output.c_str()),
                             const_cast<char*>(input.c_str()),
                             nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t parent = 0;
  ASSERT_EQ(posix_spawn(&parent, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Once the workers are busy, the command is killed as a process manager or `kill` would.
  std::vector<pid_t> workers;
  ASSERT_TRUE(WaitFor(
      [&] {
        workers = ChildrenOf(parent);
        return workers.size() == 2 && !FilesBelow(out).empty();
      },
      std::chrono::seconds(60)));
  ASSERT_EQ(kill(parent, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(parent, &status, 0), parent);
  if (WIFEXITED(status))
    GTEST_SKIP() << "every picture was written before the command could be killed";
  EXPECT_TRUE(WIFSIGNALED(status));

  for (const pid_t worker : workers)
    EXPECT_TRUE(WaitFor([&] { return Ended(worker); }, std::chrono::seconds(10)))
        << "worker " << worker << " goes on";
  const std::vector<std::string> pictures = FilesBelow(out);
  EXPECT_LT(pictures.size(), static_cast<size_t>(kFiles));
  for (const std::string& name : pictures)
    EXPECT_EQ(name.substr(name.size() - 4), ".png") << "a temporary picture is left: " << name;
}

}  // namespace
}  // namespace zentil
