#include "host/export/gallery.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <system_error>

#include "host/export/export_file.h"

namespace zentil::host {

namespace fs = std::filesystem;

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is not one.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80)
    return 1;
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high)
    return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF)
      return 0;
  }
  return length;
}

// "19960101" as 1996-01-01; any other date as stored.
std::string ShownDate(const std::string& date) {
  if (date.size() == 8 &&
      std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
  }
  return date;
}

std::string PageName(size_t page) {
  return page == 0 ? "index.html" : "index-" + std::to_string(page + 1) + ".html";
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "../" once for each folder of `folder`: from its page back to the output folder.
std::string UpToTop(const std::string& folder) {
  if (folder.empty())
    return {};
  std::string up = "../";
  for (const char c : folder) {
    if (c == '/')
      up += "../";
  }
  return up;
}

struct Folder {
  std::vector<const GalleryPiece*> pieces;
  std::set<std::string> children;  // names of the folders below
};

constexpr std::string_view kStyle = R"(:root{color-scheme:dark}
body{margin:0;padding:1rem;background:#111;color:#ccc;font:15px/1.4 system-ui,sans-serif}
a{color:#7cf}
h1{font-size:1.3rem;margin:0 0 .5rem;overflow-wrap:anywhere}
nav{margin:0 0 1rem;overflow-wrap:anywhere}
.folders{display:flex;flex-wrap:wrap;gap:.5rem;list-style:none;padding:0;margin:0 0 1rem}
.folders a{display:block;padding:.3rem .6rem;border:1px solid #444;border-radius:4px;text-decoration:none;overflow-wrap:anywhere}
.pages a,.pages strong{padding:0 .3rem}
.grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,var(--w)),1fr));gap:1rem;list-style:none;padding:0;margin:0}
.grid li{min-width:0}
.grid img{display:block;width:100%;max-width:var(--w);height:auto;background:#000}
.name{font-weight:bold;overflow-wrap:anywhere}
.title{overflow-wrap:anywhere}
.meta{color:#999;font-size:13px;overflow-wrap:anywhere}
)";

// Whether `path` is a file of exactly these bytes.
bool HoldsExactly(const fs::path& path, std::string_view bytes) {
  std::error_code error;
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) != bytes.size() || error)
    return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return false;
  std::string held(bytes.size(), '\0');
  const bool same = std::fread(held.data(), 1, held.size(), file) == held.size() && held == bytes;
  std::fclose(file);
  return same;
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t length = Utf8Length(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      switch (text[0]) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          // Control characters have no place in a page: a NUL or an escape shows as U+FFFD.
          if (static_cast<uint8_t>(text[0]) < 0x20 && text[0] != '\t' && text[0] != '\n')
            out += "\xEF\xBF\xBD";
          else
            out += text[0];
          break;
      }
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string UrlPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<uint8_t>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::vector<GalleryPage> GalleryPages(const std::vector<GalleryPiece>& pieces,
                                      const std::set<std::string>& packs, std::string_view name) {
  std::map<std::string, Folder> folders;
  folders[""];
  for (const GalleryPiece& piece : pieces) {
    std::string folder = ParentOf(piece.relative);
    folders[folder].pieces.push_back(&piece);
    while (!folder.empty()) {
      const std::string parent = ParentOf(folder);
      folders[parent].children.insert(NameOf(folder));
      folder = parent;
    }
  }
  uint32_t widest = 0;
  for (const GalleryPiece& piece : pieces)
    widest = std::max(widest, piece.thumbnailWidth);
  if (widest == 0)
    widest = 160;

  std::vector<GalleryPage> pages;
  for (auto& [path, folder] : folders) {
    std::sort(
        folder.pieces.begin(), folder.pieces.end(),
        [](const GalleryPiece* a, const GalleryPiece* b) { return a->relative < b->relative; });
    const size_t pageCount =
        std::max<size_t>(1, (folder.pieces.size() + kPiecesPerPage - 1) / kPiecesPerPage);
    const std::string top = UpToTop(path);
    const std::string shownName = path.empty() ? std::string(name) : std::string(name) + "/" + path;
    for (size_t page = 0; page < pageCount; ++page) {
      std::ostringstream html;
      html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           // No script may run, whatever a page came to hold; pictures and the style in the
           // page are left to the browser's own rules, which differ for file://.
           << "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; "
              "object-src 'none'; base-uri 'none'; form-action 'none'\">\n"
           << "<title>" << EscapeHtml(shownName);
      if (pageCount > 1)
        html << " (page " << page + 1 << " of " << pageCount << ")";
      html << "</title>\n<style>\n"
           << kStyle << "</style>\n</head>\n<body style=\"--w:" << widest << "px\">\n<h1>"
           << EscapeHtml(shownName) << "</h1>\n";

      // Where this folder is: a link to each folder above it.
      html << "<nav class=\"path\">";
      if (path.empty()) {
        html << "<strong>" << EscapeHtml(name) << "</strong>";
      } else {
        html << "<a href=\"" << top << "index.html\">" << EscapeHtml(name) << "</a>";
        std::string above;
        size_t at = 0;
        while (at <= path.size()) {
          const size_t slash = std::min(path.find('/', at), path.size());
          const std::string part = path.substr(at, slash - at);
          above += (above.empty() ? "" : "/") + part;
          html << " / ";
          if (slash == path.size()) {
            html << "<strong>" << EscapeHtml(part) << "</strong>";
          } else {
            html << "<a href=\"" << top << UrlPath(above) << "/index.html\">" << EscapeHtml(part)
                 << "</a>";
          }
          at = slash + 1;
        }
      }
      html << "</nav>\n";

      if (!path.empty() || !folder.children.empty()) {
        html << "<ul class=\"folders\">\n";
        if (!path.empty())
          html << "<li><a href=\"../index.html\" rel=\"up\">&#8593; up</a></li>\n";
        for (const std::string& child : folder.children) {
          const std::string childPath = path.empty() ? child : path + "/" + child;
          const bool pack = packs.count(childPath) != 0;
          html << "<li><a href=\"" << UrlPath(child) << "/index.html\">" << EscapeHtml(child)
               << (pack ? " (pack)" : "/") << "</a></li>\n";
        }
        html << "</ul>\n";
      }

      std::ostringstream pager;
      if (pageCount > 1) {
        pager << "<nav class=\"pages\">Pages:";
        for (size_t other = 0; other < pageCount; ++other) {
          if (other == page)
            pager << " <strong>" << other + 1 << "</strong>";
          else
            pager << " <a href=\"" << PageName(other) << "\">" << other + 1 << "</a>";
        }
        pager << "</nav>\n";
      }
      html << pager.str();

      const size_t first = page * kPiecesPerPage;
      const size_t end = std::min(folder.pieces.size(), first + kPiecesPerPage);
      if (folder.pieces.empty()) {
        html << "<p>No pictures here.</p>\n";
      } else {
        html << "<ul class=\"grid\">\n";
        for (size_t i = first; i < end; ++i) {
          const GalleryPiece& piece = *folder.pieces[i];
          const std::string pieceName = NameOf(piece.relative);
          const std::string picture = UrlPath(pieceName) + ".png";
          html << "<li><a href=\"" << picture << "\"><img src=\"" << top << "thumbnails/"
               << UrlPath(piece.relative) << ".png\" width=\"" << piece.thumbnailWidth
               << "\" height=\"" << piece.thumbnailHeight << "\" loading=\"lazy\" alt=\""
               << EscapeHtml(pieceName) << "\"></a>\n<div class=\"name\"><a href=\"" << picture
               << "\">" << EscapeHtml(pieceName) << "</a></div>\n";
          if (!piece.title.empty())
            html << "<div class=\"title\">" << EscapeHtml(piece.title) << "</div>\n";
          std::vector<std::string> meta;
          for (const std::string* field : {&piece.author, &piece.group})
            if (!field->empty())
              meta.push_back(EscapeHtml(*field));
          if (!piece.date.empty())
            meta.push_back(EscapeHtml(ShownDate(piece.date)));
          if (!meta.empty()) {
            html << "<div class=\"meta\">";
            for (size_t m = 0; m < meta.size(); ++m)
              html << (m > 0 ? " &middot; " : "") << meta[m];
            html << "</div>\n";
          }
          html << "</li>\n";
        }
        html << "</ul>\n";
      }
      html << pager.str() << "</body>\n</html>\n";
      pages.push_back({(path.empty() ? "" : path + "/") + PageName(page), html.str()});
    }
  }
  return pages;
}

std::vector<std::string> WriteGallery(const fs::path& outputDir,
                                      const std::vector<GalleryPage>& pages) {
  std::vector<std::string> failures;
  std::map<fs::path, size_t> pagesOf;  // each folder's page count
  for (const GalleryPage& page : pages) {
    const fs::path path = outputDir / page.path;
    ++pagesOf[path.parent_path()];
    if (HoldsExactly(path, page.html))
      continue;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::string reason;
    if (!error && WriteFileWhole(path, page.html, &reason))
      continue;
    failures.push_back("Cannot write " + path.string() + ": " + (error ? error.message() : reason));
  }
  // A folder that has fewer pages than before: its later pages would show what is gone.
  for (const auto& [folder, count] : pagesOf) {
    for (size_t page = count;; ++page) {
      std::error_code error;
      if (!fs::remove(folder / PageName(page), error))
        break;
    }
  }
  return failures;
}

}  // namespace zentil::host
