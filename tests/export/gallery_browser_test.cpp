// The gallery in a real browser: headless Chromium opens the pages from file://, as a user opens
// them from a disk. A page of the test's own, outside the output folder, holds the gallery in two
// frames, a desktop's width and a phone's, loads every thumbnail the pages name and writes what
// it finds into its DOM, which the browser dumps; screenshots at both widths show the grid; and
// the browser's log shows no console message from any page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/export_fixture.h"
#include "host/export/run_export.h"
#include "machine/pack_writer.h"

namespace zentil {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempFolder;

fs::path FindOnPath(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    for (const std::string& name : names) {
      const fs::path candidate = fs::path(folder) / name;
      if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
  }
  return {};
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct BrowserRun {
  bool finished = false;
  std::string out;  // standard output: the DOM when dumped
  std::string log;  // standard error
};

// Runs the browser on `url` with a profile of its own in `work`, killed (with all it started)
// if it takes more than a minute.
BrowserRun RunBrowser(const fs::path& chromium, const fs::path& work, const std::string& name,
                      const std::vector<std::string>& extra, const std::string& url) {
  const fs::path profile = work / (name + "-profile");
  fs::create_directories(profile);
  std::vector<std::string> args = {chromium.string(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--enable-logging=stderr",
                                   "--v=0",
                                   "--user-data-dir=" + profile.string()};
  // The browser's sandbox refuses to start for the superuser, as in a container.
  if (geteuid() == 0)
    args.push_back("--no-sandbox");
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(url);
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  const fs::path out = work / (name + ".out");
  const fs::path log = work / (name + ".log");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  BrowserRun run;
  const int spawned =
      posix_spawn(&pid, chromium.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0)
    return run;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.log = Slurp(log);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Whatever the browser left running in its group goes with it.
  kill(-pid, SIGKILL);
  run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.out = Slurp(out);
  run.log = Slurp(log);
  return run;
}

// The lines of the browser's log that are console messages of a page.
std::vector<std::string> ConsoleLines(const std::string& log) {
  std::vector<std::string> lines;
  std::stringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(":CONSOLE") != std::string::npos)
      lines.push_back(line);
  }
  return lines;
}

// Eight pieces, each a screen of one colour, so that each thumbnail is a box of its colour.
constexpr uint8_t kPieceColours[] = {1, 2, 4, 5, 6, 9, 12, 14};

std::vector<uint8_t> SolidPiece(uint8_t colour, const std::string& title) {
  std::vector<uint8_t> cells;
  for (int i = 0; i < 80 * 25; ++i)
    cells.insert(cells.end(), {0xDB, colour});
  std::vector<uint8_t> file = testing::WithSauceRecord(cells, 5, 40, 0, 0);
  std::copy(title.begin(), title.end(), file.end() - 128 + 7);
  return file;
}

constexpr char kHostileTitle[] = "<script>document.title='x'</script>";

// The page that holds the gallery in two frames and reports on each.
constexpr char kCheckPage[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<iframe id="wide" src="out/index.html" style="width:1200px;height:1500px"></iframe>
<iframe id="narrow" src="out/index.html" style="width:390px;height:3000px"></iframe>
<pre id="result"></pre>
<script>
function probe(src) {
  return new Promise(resolve => {
    const image = new Image();
    image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
    image.onerror = () => resolve([0, 0]);
    image.src = src;
  });
}
async function check(frame) {
  const doc = frame.contentDocument;
  if (!doc)
    return {error: 'the page cannot be read'};
  const images = [...doc.images];
  const natural = await Promise.all(images.map(img => probe(img.src)));
  return {
    title: doc.title,
    text: doc.body.innerText,
    scripts: doc.scripts.length,
    scrollWidth: doc.documentElement.scrollWidth,
    clientWidth: doc.documentElement.clientWidth,
    images: images.map((img, i) => {
      const r = img.getBoundingClientRect();
      return {src: img.getAttribute('src'), width: Number(img.getAttribute('width')),
              height: Number(img.getAttribute('height')), loading: img.getAttribute('loading'),
              natural: natural[i], x: r.x, y: r.y, shownWidth: r.width};
    }),
    links: [...doc.links].map(a => a.getAttribute('href')),
  };
}
window.onload = async () => {
  const result = {wide: await check(document.getElementById('wide')),
                  narrow: await check(document.getElementById('narrow'))};
  // The marks are made here, so that the script's own text does not hold them.
  document.getElementById('result').textContent =
      '@@RES' + 'ULT@@' + JSON.stringify(result) + '@@E' + 'ND@@';
};
</script></body></html>
)html";

struct Box {
  int left = 1 << 30;
  int top = 1 << 30;
  int right = -1;
  int bottom = -1;
  int dots = 0;
};

// Where each piece's colour shows in a screenshot.
std::map<uint8_t, Box> ColourBoxes(const machine::Frame& shot) {
  std::map<uint8_t, Box> boxes;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t dot = shot.At(x, y);
      for (const uint8_t colour : kPieceColours) {
        const uint32_t want = testing::Colour(colour);
        bool near = true;
        for (int channel = 0; channel < 3; ++channel) {
          const int a = static_cast<int>((dot >> (8 * channel)) & 0xFF);
          const int b = static_cast<int>((want >> (8 * channel)) & 0xFF);
          near = near && std::abs(a - b) <= 3;
        }
        if (!near)
          continue;
        Box& box = boxes[colour];
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
        ++box.dots;
      }
    }
  }
  return boxes;
}

// The number of boxes on each row of the grid, top to bottom.
std::vector<int> BoxesPerRow(const std::map<uint8_t, Box>& boxes) {
  std::map<int, int> rows;
  for (const auto& [colour, box] : boxes)
    ++rows[box.top];
  std::vector<int> counts;
  for (const auto& [top, count] : rows)
    counts.push_back(count);
  return counts;
}

TEST(GalleryInBrowser, EveryThumbnailLoadsTheGridReflowsAndNoPageComplains) {
  const fs::path chromium = FindOnPath({"chromium", "chromium-browser"});
  if (chromium.empty())
    GTEST_SKIP() << "no chromium on PATH (scripts/install-deps --test installs it)";

  TempFolder folder;
  for (const uint8_t colour : kPieceColours) {
    folder.Write("art/C" + std::to_string(colour) + ".BIN",
                 SolidPiece(colour, colour == 4 ? kHostileTitle : "A title"));
  }
  folder.Write("art/SUB/IN.BIN", SolidPiece(3, "below"));
  const std::string pack = testing::MakePack({{"M.ANS", "\x1b[35m\xdb\x1a"}});
  folder.Write("art/P.ZIP", std::vector<uint8_t>(pack.begin(), pack.end()));
  host::ExportOptions options;
  options.paths = {(folder.path() / "art").string()};
  options.output = (folder.path() / "out").string();
  options.recursive = true;
  options.gallery = true;
  options.settings.thumbnailWidth = 160;
  std::ostringstream err;
  ASSERT_EQ(host::RunExport(options, err, false), 0) << err.str();
  {
    std::ofstream page(folder.path() / "check.html");
    page << kCheckPage;
  }
  const std::string top = "file://" + (folder.path() / "out/index.html").string();

  // What the pages hold, read by the page of the test's own.
  const BrowserRun checked =
      RunBrowser(chromium, folder.path(), "check",
                 {"--allow-file-access-from-files", "--virtual-time-budget=10000", "--dump-dom"},
                 "file://" + (folder.path() / "check.html").string());
  ASSERT_TRUE(checked.finished) << checked.log;
  const std::string mark = "@@RESULT@@";
  const size_t begin = checked.out.find(mark);
  const size_t end = checked.out.find("@@END@@", begin);
  ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << checked.out << checked.log;
  // The DOM dump escapes the text of the <pre> as HTML.
  std::string text = checked.out.substr(begin + mark.size(), end - begin - mark.size());
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (size_t at; (at = text.find(from)) != std::string::npos;)
      text.replace(at, from.size(), to);
  }
  const json result = json::parse(text);
  for (const char* width : {"wide", "narrow"}) {
    SCOPED_TRACE(width);
    const json& page = result.at(width);
    ASSERT_FALSE(page.contains("error")) << page;
    EXPECT_EQ(page.at("scripts"), 0);
    EXPECT_EQ(page.at("title"), "out") << "the hostile title ran";
    EXPECT_NE(page.at("text").get<std::string>().find(kHostileTitle), std::string::npos)
        << "the hostile title shows as text";
    EXPECT_LE(page.at("scrollWidth"), page.at("clientWidth")) << "the page is wider than it";
    ASSERT_EQ(page.at("images").size(), 8u);
    for (const json& image : page.at("images")) {
      EXPECT_EQ(image.at("loading"), "lazy");
      EXPECT_EQ(image.at("natural"), json::array({image.at("width"), image.at("height")}))
          << image.at("src") << " does not load, or not at its size";
      EXPECT_EQ(image.at("shownWidth"), 160);
    }
    for (const char* link : {"SUB/index.html", "P.ZIP/index.html", "C1.BIN.png"})
      EXPECT_NE(std::find(page.at("links").begin(), page.at("links").end(), link),
                page.at("links").end())
          << link;
  }
  // The grid: several thumbnails a row at a desktop's width, two at a phone's.
  std::map<double, int> wideRows;
  std::map<double, int> narrowRows;
  for (const json& image : result.at("wide").at("images"))
    ++wideRows[image.at("y").get<double>()];
  for (const json& image : result.at("narrow").at("images")) {
    ++narrowRows[image.at("y").get<double>()];
    EXPECT_LE(image.at("x").get<double>() + 160, 390);
  }
  EXPECT_GE(wideRows.begin()->second, 6);
  EXPECT_EQ(narrowRows.size(), 4u);
  for (const auto& [y, count] : narrowRows)
    EXPECT_EQ(count, 2) << "at " << y;

  // The screenshots show the grid, each thumbnail a box of its piece's colour.
  const struct {
    const char* name;
    int width;
    int height;
    int perRowAtLeast;
    int perRowAtMost;
  } shots[] = {{"desktop", 1280, 900, 6, 8}, {"phone", 390, 1400, 2, 2}};
  std::vector<std::string> console = ConsoleLines(checked.log);
  for (const auto& s : shots) {
    SCOPED_TRACE(s.name);
    const fs::path png = folder.path() / (std::string(s.name) + ".png");
    const BrowserRun shot =
        RunBrowser(chromium, folder.path(), s.name,
                   {"--screenshot=" + png.string(),
                    "--window-size=" + std::to_string(s.width) + "," + std::to_string(s.height)},
                   top);
    ASSERT_TRUE(shot.finished) << shot.log;
    const std::vector<std::string> lines = ConsoleLines(shot.log);
    console.insert(console.end(), lines.begin(), lines.end());
    machine::Frame frame;
    std::string error;
    ASSERT_TRUE(host::ReadPng(png.string(), &frame, &error)) << error;
    ASSERT_EQ(frame.width, s.width);
    const std::map<uint8_t, Box> boxes = ColourBoxes(frame);
    EXPECT_EQ(boxes.size(), 8u) << "a thumbnail does not show";
    for (const auto& [colour, box] : boxes) {
      EXPECT_EQ(box.right - box.left + 1, 160) << "colour " << int{colour};
      EXPECT_EQ(box.bottom - box.top + 1, 100) << "colour " << int{colour};
      EXPECT_GE(box.dots, 160 * 100 * 95 / 100) << "colour " << int{colour} << " is not a box";
      EXPECT_LE(box.right, s.width - 1);
    }
    const std::vector<int> rows = BoxesPerRow(boxes);
    ASSERT_FALSE(rows.empty());
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      EXPECT_GE(rows[i], s.perRowAtLeast);
      EXPECT_LE(rows[i], s.perRowAtMost);
    }
  }
  EXPECT_EQ(console, std::vector<std::string>{}) << "a page wrote to the console";
}

}  // namespace
}  // namespace zentil
