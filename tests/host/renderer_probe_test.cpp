#include "host/sdl/renderer_probe.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace zentil::host {
namespace {

TEST(RendererProbe, TheChildsAnswerReadsBackAsItWasSent) {
  const RendererDescription cases[] = {
      {"opengl", false, "llvmpipe (LLVM 15.0.6, 256 bits)"},
      {"software", true, ""},
      {"", false, ""},
  };
  for (const RendererDescription& d : cases)
    EXPECT_EQ(DecodeDescription(EncodeDescription(d)), d) << d.driver;
  // A line break inside a name cuts it there rather than shifting the other fields.
  EXPECT_EQ(DecodeDescription(EncodeDescription({"opengl", false, "two\nlines"})),
            (RendererDescription{"opengl", false, "two"}));
  // What a child that failed halfway might leave.
  for (const char* text : {"", "opengl\n", "opengl\n0\n", "opengl\n2\nname\n", "opengl\n0\nname",
                           "opengl\n0\nname\nmore\n"}) {
    EXPECT_EQ(DecodeDescription(text), std::nullopt) << text;
  }
}

// SDL's dummy video driver needs no display and gives its windows SDL's software renderer.
bool InitDummyVideo(std::string& error) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
    return true;
  error = SDL_GetError();
  return false;
}

bool InitNoVideo(std::string& error) {
  error = "no display";
  return false;
}

bool InitVideoThatHangs(std::string& /*error*/) {
  sleep(30);
  return false;
}

TEST(RendererProbe, AChildMakesTheRendererAndSaysWhatItIs) {
  const std::optional<RendererDescription> probed = ProbeRendererInChild(&InitDummyVideo, 20000);
  ASSERT_TRUE(probed.has_value());
  EXPECT_EQ(probed->driver, "software");
  EXPECT_TRUE(probed->softwareFlag);
  EXPECT_EQ(ChoosePresenter(PresenterRequest::kAuto, probed->Facts()), Presenter::kCpu);
  // All of it happened in the child: this process has not started SDL's video.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(RendererProbe, NoAnswerWhenTheChildFailsOrTakesTooLong) {
  EXPECT_EQ(ProbeRendererInChild(&InitNoVideo, 20000), std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ProbeRendererInChild(&InitVideoThatHangs, 300), std::nullopt);
  // The hanging child is ended, not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RendererProbe, AskedWithoutWaitingTheChildAnswersWhileThisProcessGoesOn) {
  using Clock = std::chrono::steady_clock;
  std::unique_ptr<RendererProbe> answering = RendererProbe::Start(&InitDummyVideo, 20000);
  ASSERT_NE(answering, nullptr);
  while (!answering->Done(50)) {
  }
  ASSERT_TRUE(answering->Answer().has_value());
  EXPECT_EQ(answering->Answer()->driver, "software");
  EXPECT_TRUE(answering->Done());  // and stays done

  // A child that does not answer: asking costs nothing, its time runs out, and then there is
  // no answer.
  const Clock::time_point start = Clock::now();
  std::unique_ptr<RendererProbe> hanging = RendererProbe::Start(&InitVideoThatHangs, 300);
  ASSERT_NE(hanging, nullptr);
  EXPECT_FALSE(hanging->Done());
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(250));
  while (!hanging->Done(1000)) {
  }
  EXPECT_EQ(hanging->Answer(), std::nullopt);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

  // One given up before its time is ended, not waited for.
  const Clock::time_point again = Clock::now();
  RendererProbe::Start(&InitVideoThatHangs, 60000).reset();
  EXPECT_LT(Clock::now() - again, std::chrono::seconds(10));
}

}  // namespace
}  // namespace zentil::host
