// The bounds of a pack's listing: far more members than the browser lists, a million of them in a
// bounded memory, and past the bound the headers counted and said to be not reached.
#include <cstdio>
#include <string>
#include <vector>

#include "machine/dos/packs/packs.h"
#include "machine/pack_fixture.h"
#include "numbered_name.h"

namespace zentil::machine {
namespace {

using zentil::testing::OldMember;
using PackListings = testing::PackFixture;

// The names of `count` members: M0000000.ANS, M0000001.ANS, ...
std::string MemberName(uint32_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "M%07u.ANS", i);
  return name;
}

TEST_F(PackListings, PacksOfTensOfThousandsOfMembersAreListedWhole) {
  constexpr uint32_t kZipMembers = 25'000;
  constexpr uint32_t kTarMembers = 21'000;
  std::vector<zentil::testing::PackEntry> entries;
  for (uint32_t i = 0; i < kZipMembers; ++i)
    entries.push_back({MemberName(i), "x"});
  WritePack("MANY.ZIP", entries, {"zip", "", "zip:compression=store", ""});
  entries.resize(kTarMembers);
  WritePack("MANY.TAR", entries, {"ustar", "", "", ""});
  EXPECT_EQ(List("MANY.ZIP\\*.*", 0x00).size(), kZipMembers);
  EXPECT_EQ(List("MANY.TAR\\*.*", 0x00).size(), kTarMembers);
  EXPECT_EQ(Contents("MANY.ZIP\\" + MemberName(kZipMembers - 1)), "x");
  EXPECT_EQ(Contents("MANY.TAR\\" + MemberName(kTarMembers - 1)), "x");
}

TEST_F(PackListings, AMillionMembersFitInABoundedListingAndThoseBeyondAreCounted) {
  // ARC headers are the smallest of any format: 29 bytes a member without bytes of its own (the
  // marker, the method, the name, then sizes, date, time and CRC of 0 but for the date), written
  // here straight, since a million members are many.
  constexpr uint32_t kPast = 7;
  std::string arc;
  arc.reserve(size_t{29} * (kMaxPackEntries + kPast) + 2);
  for (uint32_t i = 0; i < kMaxPackEntries + kPast; ++i) {
    std::string header(29, '\0');
    header[0] = '\x1A';
    header[1] = 2;  // stored
    const std::string name = MemberName(i);
    header.replace(2, name.size(), name);
    header[19] = 0x21;  // 1 January 1980; the CRC-16 of no bytes is 0
    arc += header;
  }
  arc += std::string("\x1A\0", 2);

  const auto bytes = reinterpret_cast<const uint8_t*>(arc.data());
  const std::unique_ptr<PackReader> archive = NewLibarchiveReader();
  const std::shared_ptr<PackListing> listing =
      ReadPackListing(PackSource::OfBytes({bytes, arc.size()}), *archive);
  ASSERT_NE(listing, nullptr);
  EXPECT_GE(kMaxPackEntries, 1'000'000u);
  EXPECT_EQ(listing->Members(0).size(), kMaxPackEntries);
  EXPECT_EQ(listing->unreached, kPast);
  EXPECT_TRUE(listing->complete) << "the pack itself is whole";
  // Names and places: a record and a name a member, under 64 bytes in all.
  EXPECT_LE(listing->MemoryBytes(), uint64_t{64} * kMaxPackEntries);
  for (uint32_t i : {0u, 123'456u, kMaxPackEntries - 1}) {
    const PackMember* member = listing->Find(0, MemberName(i));
    ASSERT_NE(member, nullptr) << MemberName(i);
    EXPECT_EQ(listing->Name(*member), MemberName(i));
  }
  EXPECT_EQ(listing->Find(0, MemberName(kMaxPackEntries)), nullptr) << "past the bound";
}

TEST_F(PackListings, TheBoundOfAStoreIsKeptWhateverThePackHolds) {
  config_.packs = std::make_shared<PackStore>(50);
  std::vector<zentil::testing::PackEntry> entries;
  for (uint32_t i = 0; i < 80; ++i)
    entries.push_back({test::NumberedName("GROUP", i % 4, "/") + MemberName(i), "x"});
  WritePack("CUT.ZIP", entries);
  std::shared_ptr<const PackListing> listing;
  PackStamp stamp;
  ASSERT_EQ(Store().HostListing(HostPath("CUT.ZIP"), listing, stamp), DosError::kNone);
  // Four folders and 46 members; the 34 members after them counted.
  EXPECT_EQ(listing->members.size(), 50u);
  EXPECT_EQ(listing->unreached, 34u);
}

TEST_F(PackListings, TheMultiplexFunctionTellsHowMuchOfItsPackAFolderShows) {
  config_.packs = std::make_shared<PackStore>(10);
  std::vector<zentil::testing::PackEntry> entries;
  for (uint32_t i = 0; i < 15; ++i)
    entries.push_back({"ART/" + MemberName(i), "x"});
  WritePack("CUT.ZIP", entries);
  WritePack("WHOLE.ZIP", {{"A.ANS", "a"}});
  const std::string stored =
      zentil::testing::MakePack(entries, {"zip", "", "zip:compression=store", ""});
  WriteFile("DAMAGED.ZIP", stored.substr(0, 200));
  MakeDirectory("PLAIN");
  auto state = [&](const char* path) {
    Regs r;
    r.ax = 0xD701;
    r.dsPtr = const_cast<char*>(path);
    pc().Int(0x2F, r);
    return r;
  };
  Regs check;
  check.ax = 0xD700;
  pc().Int(0x2F, check);
  EXPECT_EQ(check.al(), 0xFF) << "installed";
  struct Case {
    const char* path;
    bool carry;
    uint8_t al;
    uint32_t unreached;
  };
  const Case cases[] = {
      {"C:\\PLAIN", false, 0, 0},       {"C:\\WHOLE.ZIP", false, 0, 0},
      {"C:\\CUT.ZIP", false, 1, 6},     {"C:\\CUT.ZIP\\ART", false, 1, 6},
      {"C:\\DAMAGED.ZIP", false, 2, 0}, {"C:\\NONE", true, 3, 0},
  };
  for (const Case& c : cases) {
    const Regs r = state(c.path);
    EXPECT_EQ(r.carry, c.carry) << c.path;
    EXPECT_EQ(c.carry ? r.ax : r.al(), c.al) << c.path;
    if (!c.carry) {
      EXPECT_EQ((uint32_t{r.bx} << 16) | r.cx, c.unreached) << c.path;
    }
  }
}

}  // namespace
}  // namespace zentil::machine
