// The gallery: an index.html in every output folder that holds pictures, folders or packs, a grid
// of thumbnails that link to the whole pictures, with each piece's name and SAUCE title, author,
// group and date, and links to the folders below and the folder above. Plain HTML with its CSS in
// the page, no script and nothing from elsewhere, so that it works from file:// as from any web
// server; the grid reflows to the width of the screen, a phone's too. Every string that comes
// from a file or its name is escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zentil::host {

inline constexpr size_t kPiecesPerPage = 500;

struct GalleryPiece {
  std::string relative;  // "SUB/ART.ANS": the picture is OUT/SUB/ART.ANS.png
  uint32_t thumbnailWidth = 0;
  uint32_t thumbnailHeight = 0;
  std::string title;  // the SAUCE fields, UTF-8; empty without a record
  std::string author;
  std::string group;
  std::string date;
};

struct GalleryPage {
  std::string path;  // below the output folder: "index.html", "SUB/index-2.html"
  std::string html;
};

// The pages of the gallery of `pieces` (in any order). `packs` are the `relative` paths of the
// folders that are packs; `name` is what the top page is called (the output folder's name).
std::vector<GalleryPage> GalleryPages(const std::vector<GalleryPiece>& pieces,
                                      const std::set<std::string>& packs, std::string_view name);

// Writes the pages below `outputDir`, each through a temporary name, leaving a page whose bytes
// are the same alone, and removes the numbered pages a folder no longer has. Returns a line for
// each page that could not be written.
std::vector<std::string> WriteGallery(const std::filesystem::path& outputDir,
                                      const std::vector<GalleryPage>& pages);

// Text for HTML, in an element or a quoted attribute: & < > " ' escaped, and bytes that are not
// UTF-8 shown as U+FFFD.
std::string EscapeHtml(std::string_view text);
// A relative URL of a path with "/" between its parts: every byte but letters, digits and
// - . _ ~ / percent-encoded, so that no name can end or change the link.
std::string UrlPath(std::string_view path);

}  // namespace zentil::host
