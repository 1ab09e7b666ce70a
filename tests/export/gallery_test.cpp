// The gallery's pages: every link leads to a page, picture or thumbnail that is there, every
// string from a file is escaped, and a folder of many pieces is cut into pages of 500.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/export/gallery.h"
#include "numbered_name.h"
#include "shell/temp_machine.h"

namespace zentil {
namespace {

namespace fs = std::filesystem;
using host::GalleryPage;
using host::GalleryPiece;

GalleryPiece Piece(std::string relative, std::string title = {}) {
  GalleryPiece p;
  p.relative = std::move(relative);
  p.thumbnailWidth = 160;
  p.thumbnailHeight = 100;
  p.title = std::move(title);
  return p;
}

std::map<std::string, std::string> ByPath(const std::vector<GalleryPage>& pages) {
  std::map<std::string, std::string> byPath;
  for (const GalleryPage& page : pages)
    EXPECT_TRUE(byPath.emplace(page.path, page.html).second) << "two pages " << page.path;
  return byPath;
}

std::string PercentDecoded(const std::string& url) {
  std::string out;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += url[i];
    }
  }
  return out;
}

// Every href and src of `html`, each resolved from the page at `page` to a path below the
// output folder (or ".." when it leaves it).
std::vector<std::string> Targets(const std::string& page, const std::string& html) {
  std::vector<std::string> targets;
  static const std::regex kLink(R"re((href|src)="([^"]*)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), kLink);
       it != std::sregex_iterator(); ++it) {
    const std::string url = (*it)[2];
    EXPECT_EQ(url.find(':'), std::string::npos) << "not a relative link: " << url;
    const fs::path resolved =
        (fs::path(page).parent_path() / PercentDecoded(url)).lexically_normal();
    targets.push_back(resolved.generic_string());
  }
  return targets;
}

TEST(Gallery, EveryLinkLeadsToAPagePictureOrThumbnailThatIsThere) {
  const std::vector<GalleryPiece> pieces = {Piece("A.ANS"), Piece("SUB/B.ANS"),
                                            Piece("SUB/DEEP/C.BIN"), Piece("PACK.ZIP/D.ANS"),
                                            Piece("PACK.ZIP/IN/E.ANS")};
  const std::map<std::string, std::string> pages =
      ByPath(host::GalleryPages(pieces, {"PACK.ZIP"}, "out"));
  EXPECT_EQ(pages.size(), 5u);
  std::set<std::string> there;
  for (const auto& [path, html] : pages)
    there.insert(path);
  for (const GalleryPiece& piece : pieces) {
    there.insert(piece.relative + ".png");
    there.insert("thumbnails/" + piece.relative + ".png");
  }
  std::set<std::string> reached;
  for (const auto& [path, html] : pages) {
    for (const std::string& target : Targets(path, html)) {
      EXPECT_TRUE(there.count(target)) << path << " links to " << target;
      reached.insert(target);
    }
  }
  // Every page, picture and thumbnail is reached from some page.
  for (const std::string& file : there)
    EXPECT_TRUE(reached.count(file)) << file << " is linked from no page";

  const std::string& top = pages.at("index.html");
  EXPECT_NE(top.find("<a href=\"A.ANS.png\"><img src=\"thumbnails/A.ANS.png\" width=\"160\" "
                     "height=\"100\" loading=\"lazy\" alt=\"A.ANS\"></a>"),
            std::string::npos)
      << top;
  EXPECT_NE(top.find("<a href=\"PACK.ZIP/index.html\">PACK.ZIP (pack)</a>"), std::string::npos);
  EXPECT_NE(top.find("<a href=\"SUB/index.html\">SUB/</a>"), std::string::npos);
  EXPECT_EQ(top.find("rel=\"up\""), std::string::npos) << "the top has nothing above it";
  const std::string& deep = pages.at("SUB/DEEP/index.html");
  EXPECT_NE(deep.find("<a href=\"../index.html\" rel=\"up\">"), std::string::npos) << deep;
  EXPECT_NE(deep.find("src=\"../../thumbnails/SUB/DEEP/C.BIN.png\""), std::string::npos);

  // Plain pages: no script, no handler, nothing from elsewhere, a layout for phones.
  for (const auto& [path, html] : pages) {
    EXPECT_EQ(html.find("<script"), std::string::npos) << path;
    EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+=)"))) << path;
    EXPECT_EQ(html.find("://"), std::string::npos) << path;
    EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width"), std::string::npos);
    EXPECT_NE(html.find("content=\"script-src 'none';"), std::string::npos);
  }
}

TEST(Gallery, StringsFromFilesAreEscaped) {
  GalleryPiece hostile = Piece("<b>&\"x'.ANS", "<script>alert(1)</script>");
  hostile.author = "a&b";
  hostile.group = "\"><img src=x>";
  hostile.date = "19960101";
  GalleryPiece notUtf8 = Piece("N\xFF\xFE.ANS", "bad \xC3");
  const std::map<std::string, std::string> pages =
      ByPath(host::GalleryPages({hostile, notUtf8, Piece("<i>/IN.ANS")}, {}, "<out>"));
  const std::string& top = pages.at("index.html");
  for (const char* raw : {"<script", "<b>", "<i>", "<img src=x", "<out>", "\xFF"})
    EXPECT_EQ(top.find(raw), std::string::npos) << raw << "\n" << top;
  for (const char* escaped :
       {"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;b&gt;&amp;&quot;x&#39;.ANS", "a&amp;b",
        "&quot;&gt;&lt;img src=x&gt;", "1996-01-01", "href=\"%3Cb%3E%26%22x%27.ANS.png\"",
        "href=\"N%FF%FE.ANS.png\"", "N\xEF\xBF\xBD\xEF\xBF\xBD.ANS", "bad \xEF\xBF\xBD",
        "href=\"%3Ci%3E/index.html\"", "&lt;out&gt;"}) {
    EXPECT_NE(top.find(escaped), std::string::npos) << escaped << "\n" << top;
  }
  EXPECT_TRUE(pages.count("<i>/index.html"));
}

TEST(Gallery, EscapesAndLinksAsTables) {
  const struct {
    std::string in;
    std::string html;
    std::string url;
  } cases[] = {
      {"plain.ans", "plain.ans", "plain.ans"},
      {"a b#c?d%e", "a b#c?d%e", "a%20b%23c%3Fd%25e"},
      {"<&>\"'", "&lt;&amp;&gt;&quot;&#39;", "%3C%26%3E%22%27"},
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf%C3%A9"},               // UTF-8 kept, encoded in links
      {"\xE2\x96\x91", "\xE2\x96\x91", "%E2%96%91"},             // a shade block
      {"x\xC0\xAFy", "x\xEF\xBF\xBD\xEF\xBF\xBDy", "x%C0%AFy"},  // an overlong slash
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "%ED%A0%80"},  // a surrogate
      {"e\x1B[31m", "e\xEF\xBF\xBD[31m", "e%1B%5B31m"},  // an escape shows as U+FFFD
      {"dir/sub", "dir/sub", "dir/sub"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::EscapeHtml(c.in), c.html) << c.in;
    EXPECT_EQ(host::UrlPath(c.in), c.url) << c.in;
  }
}

TEST(Gallery, AFolderOfManyPiecesHasNumberedPagesOf500) {
  std::vector<GalleryPiece> pieces;
  for (int i = 0; i < 1201; ++i)
    pieces.push_back(Piece(test::NumberedName("ART/P", 10000 + i, ".ANS")));
  pieces.push_back(Piece("TOP.ANS"));
  const std::map<std::string, std::string> pages = ByPath(host::GalleryPages(pieces, {}, "out"));
  ASSERT_EQ(pages.size(), 4u);
  std::multiset<std::string> shown;
  const std::regex kPiece(R"re(<li><a href="(P[0-9]+\.ANS)\.png")re");
  for (const auto& [path, count] : std::map<std::string, size_t>{
           {"ART/index.html", 500}, {"ART/index-2.html", 500}, {"ART/index-3.html", 201}}) {
    ASSERT_TRUE(pages.count(path)) << path;
    const std::string& html = pages.at(path);
    size_t found = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), kPiece);
         it != std::sregex_iterator(); ++it, ++found)
      shown.insert((*it)[1]);
    EXPECT_EQ(found, count) << path;
    // Each page links to the others and to the folder above.
    for (const char* other : {"index.html", "index-2.html", "index-3.html"}) {
      if ("ART/" + std::string(other) != path) {
        EXPECT_NE(html.find(std::string("href=\"") + other + "\""), std::string::npos) << path;
      }
    }
    EXPECT_NE(html.find("href=\"../index.html\" rel=\"up\""), std::string::npos);
  }
  EXPECT_EQ(shown.size(), 1201u);
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 1201u) << "shown twice";
  EXPECT_NE(pages.at("ART/index.html").find(">P10000.ANS<"), std::string::npos) << "in order";
  EXPECT_NE(pages.at("ART/index-3.html").find(">P11200.ANS<"), std::string::npos);
}

TEST(Gallery, WritingLeavesUnchangedPagesAloneAndRemovesPagesNoLongerThere) {
  testing::TempFolder folder;
  std::vector<GalleryPiece> pieces;
  for (int i = 0; i < 1001; ++i)
    pieces.push_back(Piece(test::NumberedName("P", i, ".ANS")));
  const fs::path out = folder.path() / "out";
  EXPECT_TRUE(host::WriteGallery(out, host::GalleryPages(pieces, {}, "out")).empty());
  ASSERT_TRUE(fs::exists(out / "index-3.html"));
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const char* page : {"index.html", "index-2.html", "index-3.html"})
    fs::last_write_time(out / page, old);

  // The same pages again: none is written.
  EXPECT_TRUE(host::WriteGallery(out, host::GalleryPages(pieces, {}, "out")).empty());
  for (const char* page : {"index.html", "index-2.html", "index-3.html"})
    EXPECT_EQ(fs::last_write_time(out / page), old) << page << ", unchanged, was written";

  pieces.resize(600);  // two pages
  EXPECT_TRUE(host::WriteGallery(out, host::GalleryPages(pieces, {}, "out")).empty());
  EXPECT_NE(fs::last_write_time(out / "index-2.html"), old);
  EXPECT_FALSE(fs::exists(out / "index-3.html"));
  for (const auto& entry : fs::directory_iterator(out))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();

  // A page that cannot be written is one line; the other pages are written.
  fs::remove(out / "index-2.html");
  fs::create_directories(out / "index-2.html" / "in the way");
  const std::vector<std::string> failures =
      host::WriteGallery(out, host::GalleryPages(pieces, {}, "out"));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Cannot write " + (out / "index-2.html").string()), std::string::npos)
      << failures[0];
}

}  // namespace
}  // namespace zentil
