// Packs as read-only folders: listing, entering and leaving, reading members, names, packs inside
// packs, and every kind of bad pack, through INT 21h on a fresh machine over packs written here.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "machine/dos/packs/packs.h"
#include "numbered_name.h"
#include "pack_fixture.h"

namespace zentil::machine {
namespace {

using zentil::testing::MakePack;
using zentil::testing::PackEntry;
using zentil::testing::PackOptions;
using Names = std::vector<std::string>;

using DosPacks = testing::PackFixture;

const std::vector<PackEntry> kArt = {
    {"ACID-01.ANS", "first piece"},
    {"GROUP/", "", true},
    {"GROUP/NFO.TXT", "the group's nfo"},
    {"GROUP/SUB/DEEP.ANS", "deep down"},  // SUB only implied by the path
};

TEST_F(DosPacks, PacksAreListedAsDirectoriesWithoutBeingOpened) {
  WritePack("ACID-50A.ZIP", kArt);
  WriteFile("ART.ANS", "plain");
  WriteFile("BROKEN.RAR", "not a pack at all");
  WriteFile("Long Pack Name.7z", "never read either");
  WriteFile("LOCKED.LZH", "no permission to read it");
  chmod(HostPath("LOCKED.LZH").c_str(), 0);
  MakeDirectory("FOLDER.ZIP");  // a real directory keeps being one

  testing::WithoutFilePrivileges unprivileged;
  EXPECT_EQ(List("*.*", 0x10), (Names{"ACID-50A.ZIP", "ART.ANS", "BROKEN.RAR", "FOLDER.ZIP",
                                      "LOCKED.LZH", "LONGPA~1.7Z"}));
  EXPECT_EQ(List("*.*", 0x00), (Names{"ART.ANS"})) << "a file search meets no pack";

  // The directory attribute alone, as the browser's directory pass wants it.
  std::array<uint8_t, 43> dta{};
  Regs set;
  set.ax = 0x1A00;
  set.dsPtr = dta.data();
  pc().Int(0x21, set);
  Regs r;
  r.ax = 0x4E00;
  r.cx = 0x10;
  r.dsPtr = const_cast<char*>("ACID-50A.ZIP");
  pc().Int(0x21, r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(dta[21], 0x10);
  EXPECT_EQ(dta[26] | dta[27] | dta[28] | dta[29], 0) << "a directory has no size";
  EXPECT_EQ(Store().heldBytes(), 0u);
}

TEST_F(DosPacks, EnteringListingAndLeavingEachFormat) {
  const std::vector<PackOptions> formats = {
      {"zip", "", "", ""},        {"zip", "", "zip:compression=store", ""},
      {"7zip", "", "", ""},       {"gnutar", "gzip", "", ""},
      {"ustar", "bzip2", "", ""}, {"pax", "xz", "", ""},
  };
  const char* names[] = {"A.ZIP", "S.ZIP", "B.7Z", "C.TGZ", "D.TBZ", "e.tar.xz"};
  for (size_t i = 0; i < formats.size(); ++i)
    WritePack(names[i], kArt, formats[i]);
  ASSERT_EQ(List("*.*", 0x10).size(), formats.size());

  for (const std::string& dosName : List("*.*", 0x10)) {
    SCOPED_TRACE(dosName);
    ASSERT_EQ(ChangeDirectory(dosName.c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), dosName);
    EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "ACID-01.ANS", "GROUP"}));
    EXPECT_EQ(List("*.*", 0x00), (Names{"ACID-01.ANS"}));
    EXPECT_EQ(Contents("ACID-01.ANS"), "first piece");
    EXPECT_EQ(Contents("GROUP\\SUB\\DEEP.ANS"), "deep down");

    ASSERT_EQ(ChangeDirectory("GROUP\\SUB"), 0);
    EXPECT_EQ(CurrentDirectory(), dosName + "\\GROUP\\SUB");
    EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "DEEP.ANS"}));
    EXPECT_EQ(Contents("..\\NFO.TXT"), "the group's nfo");
    EXPECT_EQ(ChangeDirectory("..\\.."), 0);
    EXPECT_EQ(CurrentDirectory(), dosName);

    // Sizes and seeks as on any file.
    Regs r = Call(0x3D00, "GROUP\\NFO.TXT");
    ASSERT_FALSE(r.carry);
    const uint16_t handle = r.ax;
    r = SeekEnd(handle);
    EXPECT_EQ(r.ax, 15);
    Close(handle);

    ASSERT_EQ(ChangeDirectory(".."), 0);
    EXPECT_EQ(CurrentDirectory(), "");
  }
}

TEST_F(DosPacks, LhaAndRarPacksOpenAsTheOthersDo) {
  // Formats libarchive reads but cannot write, made by hand as the scene's packers laid them out.
  const std::vector<zentil::testing::PackEntry> members = {{"IMP-01.ANS", "a member"},
                                                           {"FILE_ID.DIZ", "the pack"}};
  WriteFile("IMPURE.LZH", zentil::testing::MakeStoredLha(members));
  WriteFile("IMPURE.RAR", zentil::testing::MakeStoredRar(members));
  for (const char* pack : {"IMPURE.LZH", "IMPURE.RAR"}) {
    SCOPED_TRACE(pack);
    ASSERT_EQ(ChangeDirectory(pack), 0);
    EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "FILE_ID.DIZ", "IMP-01.ANS"}));
    EXPECT_EQ(Contents("IMP-01.ANS"), "a member");
    EXPECT_EQ(Contents("FILE_ID.DIZ"), "the pack");
    ASSERT_EQ(ChangeDirectory(".."), 0);
  }
}

TEST_F(DosPacks, AbsolutePathsReachIntoPacksFromAnywhere) {
  MakeDirectory("ART");
  MakeDirectory("OTHER");
  WritePack("ART/ACID-50A.ZIP", kArt);
  ASSERT_EQ(ChangeDirectory("C:\\OTHER"), 0);
  EXPECT_EQ(Contents("C:\\ART\\ACID-50A.ZIP\\GROUP\\NFO.TXT"), "the group's nfo");
  EXPECT_EQ(Contents("\\ART\\ACID-50A.ZIP\\ACID-01.ANS"), "first piece");
  EXPECT_EQ(ChangeDirectory("C:\\ART\\ACID-50A.ZIP\\GROUP"), 0);
  EXPECT_EQ(CurrentDirectory(), "ART\\ACID-50A.ZIP\\GROUP");
  EXPECT_EQ(Contents("C:NFO.TXT"), "the group's nfo");

  // Attributes (43h): packs and their folders are directories, members read-only files.
  struct Case {
    const char* path;
    uint16_t attributes;
  };
  const Case cases[] = {{"\\ART\\ACID-50A.ZIP", 0x10},
                        {"\\ART\\ACID-50A.ZIP\\GROUP", 0x10},
                        {"\\ART\\ACID-50A.ZIP\\ACID-01.ANS", 0x21}};
  for (const Case& c : cases) {
    Regs r = Call(0x4300, c.path);
    EXPECT_FALSE(r.carry) << c.path;
    EXPECT_EQ(r.cx, c.attributes) << c.path;
  }
  // A missing member and a path through a file.
  EXPECT_EQ(Contents("\\ART\\ACID-50A.ZIP\\NONE.ANS"), "error 2");
  EXPECT_EQ(Contents("\\ART\\ACID-50A.ZIP\\NOPE\\X.ANS"), "error 3");
  EXPECT_EQ(ChangeDirectory("\\ART\\ACID-50A.ZIP\\ACID-01.ANS"), 3);
}

TEST_F(DosPacks, MemberNamesGetStableAliasesInCodePage437) {
  WritePack("NAMES.ZIP",
            {{"The Long Scroller of the Month.ans", "month"},
             {"the long scroller of the year.ans", "year"},
             {"readme first.txt", "readme"},
             {"\x8ERTWORK\x99.ANS", "cp437 bytes"},              // no UTF-8 flag: as in old packs
             {"\xC3\xA9t\xC3\xA9.ans", "utf-8", false, true}});  // é in UTF-8 becomes 82h
  ASSERT_EQ(ChangeDirectory("NAMES.ZIP"), 0);
  const Names expected = {"THELON~1.ANS", "THELON~2.ANS", "README~1.TXT", "\x8ERTWORK\x99.ANS",
                          "\x82T\x82.ANS"};
  Names listed = List("*.*", 0x00);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
            std::set<std::string>(expected.begin(), expected.end()));
  EXPECT_EQ(List("*.*", 0x00), listed) << "the same on every read";
  EXPECT_EQ(Contents("thelon~1.ans"), "month");
  EXPECT_EQ(Contents("THELON~2.ANS"), "year");
  EXPECT_EQ(Contents("\x8ERTWORK\x99.ANS"), "cp437 bytes");
  EXPECT_EQ(Contents("\x82T\x82.ANS"), "utf-8");
}

TEST_F(DosPacks, HostileMemberNamesStayInsideThePack) {
  // Host files that a member name might try to reach.
  WriteFile("EVIL.ANS", "HOST FILE");
  MakeDirectory("DOS");
  WriteFile("DOS/DRIVE.ANS", "HOST FILE");
  WritePack("HOSTILE.ZIP",
            {{"../../EVIL.ANS", "dots"},
             {"/etc/ABS.ANS", "absolute"},
             {"C:\\DOS\\DRIVE.ANS", "drive"},
             {"BACK\\SLASH.ANS", "backslash"},
             {"CTL\x01NAME.ANS", "control"},
             {"DUP.ANS", "first"},
             {"DUP.ANS", "second"},
             {"./SELF/./X.ANS", "dot parts"},
             {"LINK.ANS", "", false, false, "/etc/passwd"}},
            {"gnutar", "", "", ""});
  const std::set<std::string> before = HostTree();
  ASSERT_EQ(ChangeDirectory("HOSTILE.ZIP"), 0);
  // In the byte order of the members' names, "etc" after the capitals.
  EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "BACK", "CTL_NA~1.ANS", "DOS", "DUP.ANS",
                                      "DUP~1.ANS", "EVIL.ANS", "SELF", "ETC"}));
  EXPECT_EQ(Contents("EVIL.ANS"), "dots");
  EXPECT_EQ(Contents("ETC\\ABS.ANS"), "absolute");
  EXPECT_EQ(Contents("DOS\\DRIVE.ANS"), "drive");
  EXPECT_EQ(Contents("BACK\\SLASH.ANS"), "backslash");
  EXPECT_EQ(Contents("CTL_NA~1.ANS"), "control");
  EXPECT_EQ(Contents("SELF\\X.ANS"), "dot parts");
  // A link is a system entry, as on the host: only a search for system files meets it, and it
  // cannot be opened, so it leads nowhere.
  const Names system = List("LINK.ANS", 0x04);
  EXPECT_EQ(system, (Names{"LINK.ANS"}));
  EXPECT_EQ(Contents("LINK.ANS"), "error 5");
  // Both members of the same name, each with its own bytes.
  const std::set<std::string> duplicates = {Contents("DUP.ANS"), Contents("DUP~1.ANS")};
  EXPECT_EQ(duplicates, (std::set<std::string>{"first", "second"}));
  // ".." inside the pack leads back out of it, never to the host files beside it by name.
  EXPECT_EQ(Contents("..\\EVIL.ANS"), "HOST FILE");
  EXPECT_EQ(HostTree(), before) << "nothing was written";
}

TEST_F(DosPacks, APackInsideAPackOpensTheSameWay) {
  const std::string inner =
      MakePack({{"INNER.ANS", "inside the inner pack"}}, {"7zip", "", "", ""});
  ASSERT_FALSE(inner.empty());
  WritePack("OUTER.ZIP", {{"INNER.7Z", inner}, {"TOP.ANS", "top"}});
  ASSERT_EQ(ChangeDirectory("OUTER.ZIP"), 0);
  EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "INNER.7Z", "TOP.ANS"}));
  EXPECT_EQ(List("*.*", 0x00), (Names{"TOP.ANS"}));
  ASSERT_EQ(ChangeDirectory("INNER.7Z"), 0);
  EXPECT_EQ(CurrentDirectory(), "OUTER.ZIP\\INNER.7Z");
  EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "INNER.ANS"}));
  EXPECT_EQ(Contents("INNER.ANS"), "inside the inner pack");
  EXPECT_EQ(Contents("..\\TOP.ANS"), "top");
  EXPECT_EQ(ChangeDirectory("..\\.."), 0);
  EXPECT_EQ(CurrentDirectory(), "");
}

TEST_F(DosPacks, DamagedAndUnreadablePacks) {
  const std::string whole = MakePack({{"FIRST.ANS", std::string(3000, 'a')},
                                      {"SECOND.ANS", std::string(3000, 'b')},
                                      {"THIRD.ANS", std::string(3000, 'c')}},
                                     {"zip", "", "zip:compression=store", ""});
  ASSERT_FALSE(whole.empty());
  // Cut in the middle of the second member: the central directory is gone too.
  WriteFile("CUT.ZIP", whole.substr(0, 4500));
  WriteFile("GARBAGE.ZIP", std::string(5000, '\x55'));
  WriteFile("EMPTY.7Z", "");
  std::string flipped = MakePack({{"FLIPPED.ANS", std::string(20000, 'z')}});
  flipped[flipped.size() / 3] ^= 0x5A;  // in the deflated data
  WriteFile("FLIPPED.ZIP", flipped);

  // What can be listed is listed; the members before the cut open.
  ASSERT_EQ(ChangeDirectory("CUT.ZIP"), 0);
  EXPECT_EQ(List("*.*", 0x00), (Names{"FIRST.ANS", "SECOND.ANS"}));
  EXPECT_EQ(Contents("FIRST.ANS"), std::string(3000, 'a'));
  EXPECT_EQ(Contents("SECOND.ANS"), "error 13") << "cut off: invalid data";
  ASSERT_EQ(ChangeDirectory(".."), 0);

  // A pack that cannot be read at all is a folder that cannot be entered.
  for (const char* unreadable : {"GARBAGE.ZIP", "EMPTY.7Z"}) {
    EXPECT_EQ(ChangeDirectory(unreadable), 3) << unreadable;
    EXPECT_EQ(CurrentDirectory(), "");
    const std::string pattern = std::string(unreadable) + "\\*.*";
    Regs r = Call(0x4E00, pattern.c_str());
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 3);
  }

  ASSERT_EQ(ChangeDirectory("FLIPPED.ZIP"), 0);
  EXPECT_EQ(Contents("FLIPPED.ANS"), "error 13");
  ASSERT_EQ(ChangeDirectory(".."), 0);

  // Other formats cut short: what comes before the cut is there.
  std::mt19937 random(7);
  // Large enough that the cut lies past the first block libarchive unpacks when it opens a pack
  // (a gzip stream cut within it cannot be opened at all).
  std::string noise(400000, '\0');
  for (char& c : noise)
    c = static_cast<char>(random());
  for (const PackOptions& format :
       {PackOptions{"gnutar", "gzip", "", ""}, PackOptions{"7zip", "", "", ""}}) {
    SCOPED_TRACE(format.format);
    const std::string pack =
        MakePack({{"FIRST.ANS", "before the cut"}, {"NOISE.BIN", noise}}, format);
    ASSERT_FALSE(pack.empty());
    const std::string name = format.format == "7zip" ? "CUT.7Z" : "CUT.TGZ";
    WriteFile(name, pack.substr(0, pack.size() / 2));
    const uint16_t entered = ChangeDirectory(name.c_str());
    if (format.format == "7zip") {
      // A 7z keeps its directory at its end: cut off, nothing of it can be read.
      EXPECT_EQ(entered, 3);
      continue;
    }
    ASSERT_EQ(entered, 0);
    EXPECT_EQ(Contents("FIRST.ANS"), "before the cut");
    const std::string cut = Contents("NOISE.BIN");
    EXPECT_EQ(cut.substr(0, 20), "error 13");
    ASSERT_EQ(ChangeDirectory(".."), 0);
  }
}

TEST_F(DosPacks, MembersOfAPackThatIsUnpackedFromItsStartOpenInAnyOrder) {
  // A gzipped tar in the opposite order to the names, as the list asks for them, with one
  // member too large to be kept on the way.
  std::vector<PackEntry> entries;
  for (int i = 9; i >= 0; --i) {
    const std::string contents = i == 5 ? std::string(kPassedMemberBytes + 1, 'L')
                                        : std::string(1000 + i, static_cast<char>('a' + i));
    entries.push_back({test::NumberedName("M", i, ".ANS"), contents});
  }
  WritePack("BACKWARD.TGZ", entries, {"gnutar", "gzip", "", ""});
  ASSERT_EQ(ChangeDirectory("BACKWARD.TGZ"), 0);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i <= 9; ++i) {
      const std::string name = test::NumberedName("M", i, ".ANS");
      const std::string expected = i == 5 ? std::string(kPassedMemberBytes + 1, 'L')
                                          : std::string(1000 + i, static_cast<char>('a' + i));
      EXPECT_EQ(Contents(name.c_str()), expected) << name;
    }
  }
  EXPECT_LE(Store().heldBytes(), kMemberCacheBytes);
}

TEST_F(DosPacks, EncryptedAndUndecodableMembersFailToOpenWithTheirReason) {
  WritePack("LOCKED.ZIP", {{"SECRET.ANS", "hidden"}},
            {"zip", "", "zip:encryption=zipcrypt", "password"});
  std::string deflate64 = MakePack({{"DEFL64.ANS", "later packer"}, {"PLAIN.ANS", "stored"}},
                                   {"zip", "", "zip:compression=store", ""});
  ASSERT_FALSE(deflate64.empty());
  zentil::testing::SetZipMethod(deflate64, 9);  // deflate64, which nothing here unpacks
  WriteFile("OLD.ZIP", deflate64);

  ASSERT_EQ(ChangeDirectory("LOCKED.ZIP"), 0);
  EXPECT_EQ(List("*.*", 0x00), (Names{"SECRET.ANS"}));
  EXPECT_EQ(Contents("SECRET.ANS"), "error 5");
  ASSERT_EQ(ChangeDirectory("..\\OLD.ZIP"), 0);
  EXPECT_EQ(List("*.*", 0x00), (Names{"DEFL64.ANS", "PLAIN.ANS"}));
  EXPECT_EQ(Contents("DEFL64.ANS"), "error 11");
}

TEST_F(DosPacks, ACompressionBombStopsAtTheCap) {
  const std::string zeros(kMaxMemberBytes + 4096, '\0');
  WritePack("BOMB.ZIP", {{"BOMB.ANS", zeros}, {"SMALL.ANS", "small"}});
  std::string lying = MakePack({{"LIAR.ANS", zeros}});
  ASSERT_FALSE(lying.empty());
  zentil::testing::SetZipSize(lying, 100);
  WriteFile("LIAR.ZIP", lying);

  ASSERT_EQ(ChangeDirectory("BOMB.ZIP"), 0);
  EXPECT_EQ(Contents("BOMB.ANS"), "error 8");
  EXPECT_EQ(Contents("SMALL.ANS"), "small");
  ASSERT_EQ(ChangeDirectory("..\\LIAR.ZIP"), 0);
  // libarchive finds that the bytes do not match the size the headers give.
  EXPECT_EQ(Contents("LIAR.ANS").substr(0, 20), "error 13");
  ASSERT_EQ(ChangeDirectory(".."), 0);

  // No size given at all, and the central directory that would give it cut off: the unpacking
  // itself stops at the cap.
  std::string unsized = MakePack({{.path = "UNSIZED.ANS", .contents = zeros, .sizeUnknown = true}});
  ASSERT_FALSE(unsized.empty());
  unsized.resize(unsized.rfind("PK\x01\x02"));
  WriteFile("UNSIZED.ZIP", unsized);
  ASSERT_EQ(ChangeDirectory("UNSIZED.ZIP"), 0);
  EXPECT_EQ(Contents("UNSIZED.ANS").substr(0, 20), "error 8");
  EXPECT_LE(Store().heldBytes(), kHeldMemberBytes);
}

TEST_F(DosPacks, APackThatChangesOrVanishesFailsReadsInsteadOfGivingOldBytes) {
  WritePack("LIVE.ZIP", {{"ART.ANS", std::string(10000, 'o')}});
  Regs r = Call(0x3D00, "LIVE.ZIP\\ART.ANS");
  ASSERT_FALSE(r.carry);
  const uint16_t handle = r.ax;
  std::array<char, 100> buffer{};
  r = Read(handle, 100, buffer.data());
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(std::string(buffer.data(), 100), std::string(100, 'o'));

  // Rewritten with other bytes: the open handle's reads fail, a new open gets the new bytes.
  WritePack("LIVE.ZIP", {{"ART.ANS", std::string(10000, 'n')}});
  r = Read(handle, 100, buffer.data());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 0x1E);
  EXPECT_EQ(Contents("LIVE.ZIP\\ART.ANS"), std::string(10000, 'n'));

  // Gone: reads fail, the folder is gone.
  r = Call(0x3D00, "LIVE.ZIP\\ART.ANS");
  ASSERT_FALSE(r.carry);
  const uint16_t second = r.ax;
  ASSERT_EQ(ChangeDirectory("LIVE.ZIP"), 0);
  std::filesystem::remove(HostPath("LIVE.ZIP"));
  r = Read(second, 100, buffer.data());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 0x1E);
  EXPECT_EQ(Contents("ART.ANS"), "error 2") << "looked for beside the pack";
  EXPECT_EQ(CurrentDirectory(), "") << "the current directory falls back to what is left";
  Close(handle);
  Close(second);
}

TEST_F(DosPacks, NothingInsideAPackCanBeRunOrWritten) {
  WritePack("TOOLS.ZIP", {{"TOOL.EXE", "#!/bin/sh\necho ran\n"}});
  ASSERT_EQ(ChangeDirectory("TOOLS.ZIP"), 0);
  Regs r = Call(0x4B00, "TOOL.EXE");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 5);
  EXPECT_EQ(host_.console.find("ran"), std::string::npos);
  for (const uint16_t function : {uint16_t{0x3C00}, uint16_t{0x4100}, uint16_t{0x3900}}) {
    r = Call(function, "NEW.ANS");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
  }
  EXPECT_EQ(Call(0x3D02, "TOOL.EXE").ax, 5) << "no write access";

  // A host program started while the current directory is inside a pack runs in the folder the
  // pack lies in, the nearest the host has.
  MakeDirectory("ART");
  WritePack("ART/INNER.ZIP", {{"A.ANS", "a"}});
  WriteFile("SHOW.EXE", "#!/bin/sh\npwd\n");
  chmod(HostPath("SHOW.EXE").c_str(), 0755);
  ASSERT_EQ(ChangeDirectory("C:\\ART\\INNER.ZIP"), 0);
  std::array<char, 2> emptyTail = {0, '\r'};
  r = Regs{};
  r.ax = 0x4B00;
  r.dsPtr = const_cast<char*>("C:\\SHOW.EXE");
  r.esPtr = emptyTail.data();
  pc().Int(0x21, r);
  EXPECT_FALSE(r.carry) << r.ax;
  EXPECT_NE(host_.console.find(HostPath("ART") + "\n"), std::string::npos) << host_.console;
}

TEST_F(DosPacks, APackOnTheCurrentPathIsReadOnceWhateverElseIsBrowsed) {
  const std::string inner = MakePack({{"DEEP.ANS", "deep"}});
  WritePack("HOME.ZIP", {{"INNER.ZIP", inner}, {"A.ANS", "a"}});
  for (size_t i = 0; i < kKeptListings + 4; ++i)
    WritePack("OTHER" + std::to_string(i) + ".ZIP", {{"B.ANS", "b"}});
  ASSERT_EQ(ChangeDirectory("HOME.ZIP\\INNER.ZIP"), 0);
  const uint64_t read = Store().listingsRead();
  EXPECT_EQ(read, 2u) << "the pack and the pack inside it";
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(List("*.*", 0x10), (Names{".", "..", "DEEP.ANS"}));
    EXPECT_EQ(Contents("..\\A.ANS"), "a");
    // Many other packs looked into, more than are kept besides the current path.
    for (size_t i = 0; i < kKeptListings + 4; ++i) {
      const std::string path = "C:\\OTHER" + std::to_string(i) + ".ZIP\\B.ANS";
      EXPECT_EQ(Contents(path.c_str()), "b");
    }
  }
  EXPECT_EQ(Contents("DEEP.ANS"), "deep");
  // The others, more than are kept, are read again on each pass; the two on the path never.
  EXPECT_EQ(Store().listingsRead(), read + (kKeptListings + 4) * 3);
  // Leaving, the pack stays kept among the recent ones for a while, then goes like any other.
  ASSERT_EQ(ChangeDirectory("C:\\"), 0);
  const uint64_t before = Store().listingsRead();
  EXPECT_EQ(Contents("HOME.ZIP\\A.ANS"), "a");
  EXPECT_EQ(Store().listingsRead(), before);
}

TEST_F(DosPacks, UnpackedMembersStayWithinTheirBounds) {
  // More members than the cache keeps, each 1 MB.
  std::vector<PackEntry> entries;
  for (int i = 0; i < 20; ++i)
    entries.push_back(
        {test::NumberedName("M", i, ".ANS"), std::string(1 << 20, static_cast<char>('a' + i))});
  WritePack("MANY.ZIP", entries);
  ASSERT_EQ(ChangeDirectory("MANY.ZIP"), 0);
  for (int i = 0; i < 20; ++i) {
    const std::string name = test::NumberedName("M", i, ".ANS");
    EXPECT_EQ(Contents(name.c_str()).size(), size_t{1} << 20);
    EXPECT_LE(Store().heldBytes(), kMemberCacheBytes);
  }
  // Open handles keep their members; closing them gives the memory back to the cache's bound.
  std::vector<uint16_t> handles;
  for (int i = 0; i < 14; ++i) {
    const std::string name = test::NumberedName("M", i, ".ANS");
    Regs r = Call(0x3D00, name.c_str());
    ASSERT_FALSE(r.carry);
    handles.push_back(r.ax);
  }
  EXPECT_EQ(Store().heldBytes(), 14u << 20);
  for (uint16_t handle : handles)
    Close(handle);
  EXPECT_LE(Store().heldBytes(), kMemberCacheBytes);
}

}  // namespace
}  // namespace zentil::machine
