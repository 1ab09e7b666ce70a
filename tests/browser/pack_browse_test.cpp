// Packs as the user meets them in the browser: a ZIP listed as a folder, Enter going in with the
// members' SAUCE titles filled in, a member viewed, a pack inside the pack, ".." leading out, and
// the usual lines for a member that cannot be unpacked and a program that cannot be run; an ARJ
// the same way; and a pack whose listing stops short saying so at the end of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser_session.h"
#include "machine/dos/packs/packs.h"
#include "machine/pack_writer.h"
#include "numbered_name.h"
#include "viewer/viewer_browser.h"

namespace zentil {
namespace {

using testing::NameOf;
using testing::ScreenText;
using testing::TempFolder;
using testing::ViewerBrowser;
using zentil::testing::MakePack;
using zentil::testing::PackEntry;

std::vector<uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string Str(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void PointAt(const std::string& name) {
  for (int i = 0; i < FileList.count; ++i) {
    if (NameOf(FileList.entries[i]) == name) {
      FileList.cursor = i;
      return;
    }
  }
  ADD_FAILURE() << name << " is not listed";
}

const FileEntry* Listed(const std::string& name) {
  for (int i = 0; i < FileList.count; ++i) {
    if (NameOf(FileList.entries[i]) == name)
      return &FileList.entries[i];
  }
  return nullptr;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
    text.pop_back();
  return text;
}

bool ScreenShows(const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (ScreenText(row, 0, 80).find(text) != std::string::npos)
      return true;
  }
  return false;
}

std::string MakeArtPack() {
  const std::string inner =
      MakePack({{"INNER.ANS", Str(testing::WithSauce(Text("INSIDE\r\n"), "Inner Title", "Nest"))}});

  return MakePack({
      {"ACID-01.ANS",
       Str(testing::WithSauce(Text("\x1B[31mPACKED ART\r\n"), "Packed Title", "Artist"))},
      {"the long name of a piece.ans", Str(testing::WithSauce(Text("LONG\r\n"), "Long One", "X"))},
      {"GROUP/FILE_ID.DIZ", "the group"},
      {"INNER.ZIP", inner},
      {"TOOL.EXE", "MZ"},
  });
}

TEST(PackBrowse, EnterAPackViewAMemberAndLeaveWithDotDot) {
  TempFolder folder;
  folder.Write("ACID-50A.ZIP", [] {
    const std::string bytes = MakeArtPack();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }());
  folder.Write("PLAIN.ANS", Text("PLAIN\r\n"));
  ViewerBrowser s(folder);
  s.UntilScanned()
      .Check([] {
        const FileEntry* pack = Listed("ACID-50A.ZIP");
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->kind, kKindDirectory);
        PointAt("ACID-50A.ZIP");
      })
      .Keys("Enter")
      .UntilScanned()
      .Redrawn()
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\ACID-50A.ZIP");
        EXPECT_EQ(ScreenText(23, 23, 15), "C:\\ACID-50A.ZIP") << "on the status line";
        const FileEntry* art = Listed("ACID-01.ANS");
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(art->kind, kKindArt);
        EXPECT_EQ(Trimmed(art->title.Str()), "Packed Title");
        EXPECT_EQ(Trimmed(art->author.Str()), "Artist");
        const FileEntry* aliased = Listed("THELON~1.ANS");
        ASSERT_NE(aliased, nullptr);
        EXPECT_EQ(Trimmed(aliased->title.Str()), "Long One");
        ASSERT_NE(Listed(".."), nullptr);
        EXPECT_EQ(Listed("GROUP")->kind, kKindDirectory);
        EXPECT_EQ(Listed("INNER.ZIP")->kind, kKindDirectory);
        PointAt("ACID-01.ANS");
      })
      .Keys("Enter")
      .Wait(10)
      .Until(testing::Viewing)
      .Check([] { EXPECT_EQ(ScreenText(0, 0, 10), "PACKED ART"); })
      .Keys("Esc")
      .Wait(10)
      .Check([] { PointAt("INNER.ZIP"); })
      .Keys("Enter")
      .UntilScanned()
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\ACID-50A.ZIP\\INNER.ZIP");
        const FileEntry* inner = Listed("INNER.ANS");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(Trimmed(inner->title.Str()), "Inner Title");
        PointAt("..");
      })
      .Keys("Enter")
      .UntilScanned()
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\ACID-50A.ZIP");
        PointAt("..");
      })
      .Keys("Enter")
      .UntilScanned()
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\");
        EXPECT_NE(Listed("ACID-50A.ZIP"), nullptr);
        EXPECT_NE(Listed("PLAIN.ANS"), nullptr);
      });
  s.Run();
}

TEST(PackBrowse, AMemberThatCannotBeUnpackedAndAProgramInAPackGetTheirUsualLines) {
  TempFolder folder;
  std::string broken = MakePack({{"BROKEN.ANS", std::string(20000, 'z')}, {"TOOL.EXE", "MZ"}});
  ASSERT_FALSE(broken.empty());
  broken[broken.size() / 4] ^= 0x5A;  // inside the first member's deflated data
  folder.Write("BROKEN.ZIP", std::vector<uint8_t>(broken.begin(), broken.end()));
  folder.Write("GARBAGE.ZIP", Text(std::string(3000, '\x55')));
  ViewerBrowser s(folder, "");
  s.UntilScanned()
      .Check([] {
        EXPECT_EQ(Listed("GARBAGE.ZIP")->kind, kKindDirectory);
        PointAt("GARBAGE.ZIP");
      })
      .Keys("Enter")  // a pack that cannot be read at all: as a folder that cannot be read
      .UntilScanned()
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\");
        ASSERT_NE(Listed("BROKEN.ZIP"), nullptr);
        PointAt("BROKEN.ZIP");
      })
      .Keys("Enter")
      .UntilScanned()
      .Check([] { PointAt("BROKEN.ANS"); })
      .Keys("Enter")
      .Wait(10)
      .Check([] { EXPECT_TRUE(ScreenShows("Cannot open BROKEN.ANS: invalid data - press a key")); })
      .Keys("Space")
      .Wait(5)
      .Check([] { PointAt("TOOL.EXE"); })
      .Keys("Enter")
      .Wait(10)
      .Check([] { EXPECT_TRUE(ScreenShows("[Error:5]")); })
      .Keys("Space")
      .Wait(5)
      .Check([] { EXPECT_EQ(currentDirectory.Str(), "C:\\BROKEN.ZIP"); });
  s.Run();
}

TEST(PackBrowse, EnterAnArjViewAMemberAndLeave) {
  TempFolder folder;
  zentil::testing::OldMember group{"GROUP", ""};
  group.folder = true;
  const std::string arj = zentil::testing::MakeArj({
      {"ARJ-01.ANS",
       Str(testing::WithSauce(Text("\x1B[32mFROM AN ARJ\r\n"), "Arj Title", "Packer"))},
      group,
      {"GROUP/FILE_ID.DIZ", "the group"},
  });
  folder.Write("OLDPACK.ARJ", std::vector<uint8_t>(arj.begin(), arj.end()));
  ViewerBrowser s(folder);
  s.UntilScanned()
      .Check([] {
        const FileEntry* pack = Listed("OLDPACK.ARJ");
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->kind, kKindDirectory);
        PointAt("OLDPACK.ARJ");
      })
      .Keys("Enter")
      .UntilScanned()
      .Check([] {
        EXPECT_EQ(currentDirectory.Str(), "C:\\OLDPACK.ARJ");
        const FileEntry* art = Listed("ARJ-01.ANS");
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(Trimmed(art->title.Str()), "Arj Title");
        EXPECT_EQ(Trimmed(art->author.Str()), "Packer");
        EXPECT_EQ(Listed("GROUP")->kind, kKindDirectory);
        PointAt("ARJ-01.ANS");
      })
      .Keys("Enter")
      .Wait(10)
      .Until(testing::Viewing)
      .Check([] { EXPECT_EQ(ScreenText(0, 0, 11), "FROM AN ARJ"); })
      .Keys("Esc")
      .Wait(10)
      .Check([] { PointAt(".."); })
      .Keys("Enter")
      .UntilScanned()
      .Check([] { EXPECT_EQ(currentDirectory.Str(), "C:\\"); });
  s.Run();
}

TEST(PackBrowse, APackWhoseListingStopsShortSaysSoAtTheEndOfTheList) {
  TempFolder folder;
  std::vector<PackEntry> members;
  for (int i = 0; i < 50; ++i)
    members.push_back({test::NumberedName("M", 100 + i, ".ANS"), "member"});
  const std::string big = MakePack(members);
  folder.Write("BIG.ZIP", std::vector<uint8_t>(big.begin(), big.end()));
  // Cut in its third member: the central directory is gone, the local headers are read.
  const std::string cut =
      MakePack(members, {"zip", "", "zip:compression=store", ""}).substr(0, 120);
  folder.Write("CUT.ZIP", std::vector<uint8_t>(cut.begin(), cut.end()));
  // Listings of at most 30 entries, so that a small pack meets the bound.
  testing::BrowserSession s(folder, "", [](machine::MachineConfig& config) {
    config.packs = std::make_shared<machine::PackStore>(30);
  });
  auto marker = [] {
    for (int i = FileList.lastFile + 1; i < FileList.count; ++i) {
      if (FileList.entries[i].kind == kKindDashes)
        return Trimmed(FileList.entries[i].title.Str());
    }
    return std::string();
  };
  s.UntilScanned()
      .Check([] { PointAt("BIG.ZIP"); })
      .Keys("Enter")
      .UntilScanned()
      .Check([&] {
        EXPECT_EQ(FileList.lastFile - FileList.firstFile + 1, 30) << "the members listed";
        EXPECT_EQ(marker(), "... 20 past the pack's limit");
      })
      .Keys("End")
      .Redrawn()
      .Check([] {
        EXPECT_TRUE(ScreenShows("... 20 past the pack's limit"));
        PointAt("..");
      })
      .Keys("Enter")
      .UntilScanned()
      .Check([&] {
        EXPECT_EQ(marker(), "") << "a folder outside packs is whole";
        PointAt("CUT.ZIP");
      })
      .Keys("Enter")
      .UntilScanned()
      .Check([&] {
        ASSERT_NE(Listed("M100.ANS"), nullptr);
        EXPECT_EQ(marker(), "... the rest of the pack is damaged");
      });
  s.Run();
}

TEST(PackBrowse, AListCutByItsOwnRoomAndByThePacksBoundSaysBoth) {
  TempFolder folder;
  std::vector<PackEntry> members;
  for (int i = 0; i < 500; ++i)
    members.push_back({test::NumberedName("M", 1000 + i, ".ANS"), "member"});
  const std::string big = MakePack(members);
  folder.Write("BIG.ZIP", std::vector<uint8_t>(big.begin(), big.end()));
  testing::BrowserSession s(folder, "", [](machine::MachineConfig& config) {
    config.packs = std::make_shared<machine::PackStore>(450);
  });
  s.UntilScanned().Check([] { PointAt("BIG.ZIP"); }).Keys("Enter").UntilScanned().Check([] {
    std::vector<std::string> markers;
    for (int i = FileList.lastFile + 1; i < FileList.count; ++i) {
      if (FileList.entries[i].kind == kKindDashes)
        markers.push_back(Trimmed(FileList.entries[i].title.Str()));
    }
    // The list's own room: ".." and the files that fit beside the drives and two markers.
    const int listed = FileList.lastFile - FileList.firstFile + 1;
    ASSERT_EQ(markers.size(), 2u);
    std::string cut = "... ";
    cut += std::to_string(450 - listed);
    cut += " more not listed";
    EXPECT_EQ(markers[0], cut);
    EXPECT_EQ(markers[1], "... 50 past the pack's limit");
  });
  s.Run();
}

}  // namespace
}  // namespace zentil
