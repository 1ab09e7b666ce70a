#include "host/headless/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zentil::host {
namespace {

using Source = ScriptSource::Kind;

ParsedArgs<HeadlessOptions> Headless(std::vector<std::string_view> args) {
  return ParseHeadlessArgs(args);
}

TEST(HeadlessCommandLine, HasDefaultsForEverything) {
  const auto parsed = Headless({});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.run.startDirectory, "");
  EXPECT_EQ(parsed.options.run.xmsKb, 65535u);
  EXPECT_EQ(parsed.options.maxFrames, 100000u);
  EXPECT_TRUE(parsed.options.scripts.empty());
  EXPECT_FALSE(parsed.options.help);
}

TEST(HeadlessCommandLine, ReadsEachOption) {
  const auto parsed = Headless({"--dir", "/art", "--xms=0", "--keys", "key Esc", "--script",
                                "a.txt", "--script=-", "--keys=wait 1", "--max-frames", "500"});
  ASSERT_EQ(parsed.error, "");
  const HeadlessOptions& o = parsed.options;
  EXPECT_EQ(o.run.startDirectory, "/art");
  EXPECT_EQ(o.run.xmsKb, 0u);
  EXPECT_EQ(o.maxFrames, 500u);
  EXPECT_EQ(o.scripts, (std::vector<ScriptSource>{{Source::kText, "key Esc"},
                                                  {Source::kFile, "a.txt"},
                                                  {Source::kStandardInput, ""},
                                                  {Source::kText, "wait 1"}}));
  EXPECT_TRUE(Headless({"--help"}).options.help);
  EXPECT_TRUE(Headless({"--demo"}).options.demo);
  EXPECT_FALSE(Headless({}).options.demo);
  EXPECT_EQ(Headless({"--xms", "65535"}).options.run.xmsKb, 65535u);
  EXPECT_EQ(Headless({"--xms", "1024"}).options.run.xmsKb, 1024u);
  EXPECT_EQ(Headless({"--max-frames=1"}).options.maxFrames, 1u);
}

TEST(HeadlessCommandLine, SaysWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"art"}, "unexpected argument 'art'"},
      {{"--"}, "unexpected argument '--'"},
      {{"-d"}, "unexpected argument '-d'"},
      {{"--frames", "3"}, "unknown option '--frames'"},
      {{"--dir"}, "--dir needs a value"},
      {{"--dir="}, "--dir needs a directory"},
      {{"--xms", "65536"}, "--xms needs a number of KB from 0 to 65535, not '65536'"},
      {{"--xms", "-1"}, "--xms needs a number of KB from 0 to 65535, not '-1'"},
      {{"--xms", "64k"}, "--xms needs a number of KB from 0 to 65535, not '64k'"},
      {{"--max-frames", "0"}, "--max-frames needs a number of frames above 0, not '0'"},
      {{"--max-frames", "many"}, "--max-frames needs a number of frames above 0, not 'many'"},
      {{"--script="}, "--script needs a file name, or - for standard input"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--demo=1"}, "--demo takes no value"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Headless(c.args).error, c.error);
}

TEST(WindowCommandLine, TakesTheDirectoryAndTheMemoryOnly) {
  const std::vector<std::string_view> good = {"--dir", "/art", "--xms", "0"};
  const auto parsed = ParseWindowArgs(good);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.run.startDirectory, "/art");
  EXPECT_EQ(parsed.options.run.xmsKb, 0u);
  const std::vector<std::string_view> keys = {"--keys", "key Esc"};
  EXPECT_EQ(ParseWindowArgs(keys).error, "unknown option '--keys'");
  const std::vector<std::string_view> demo = {"--demo"};
  EXPECT_TRUE(ParseWindowArgs(demo).options.demo);
  const std::vector<std::string_view> none = {};
  EXPECT_EQ(ParseWindowArgs(none).options.run.xmsKb, 65535u);
  EXPECT_EQ(ParseWindowArgs(none).options.presenter, std::nullopt);
}

TEST(WindowCommandLine, TakesThePresenterAsGivenForTheWindowToJudge) {
  const std::vector<std::string_view> cpu = {"--presenter", "cpu"};
  EXPECT_EQ(ParseWindowArgs(cpu).options.presenter, "cpu");
  const std::vector<std::string_view> joined = {"--presenter=GPU"};
  EXPECT_EQ(ParseWindowArgs(joined).options.presenter, "GPU");
  const std::vector<std::string_view> empty = {"--presenter="};
  EXPECT_EQ(ParseWindowArgs(empty).options.presenter, "");
  const std::vector<std::string_view> missing = {"--presenter"};
  EXPECT_NE(ParseWindowArgs(missing).error, "");
}

TEST(StartDirectory, MustBeADirectory) {
  EXPECT_EQ(CheckStartDirectory(RunOptions{}), "");
  EXPECT_EQ(CheckStartDirectory(RunOptions{ZENTIL_SOURCE_DIR, 0}), "");
  const std::string file = std::string(ZENTIL_SOURCE_DIR) + "/CMakeLists.txt";
  EXPECT_EQ(CheckStartDirectory(RunOptions{file, 0}), "not a directory: " + file);
  EXPECT_EQ(CheckStartDirectory(RunOptions{"/no/such/dir", 0}), "not a directory: /no/such/dir");
}

}  // namespace
}  // namespace zentil::host
