// Which renderer SDL would give the window, found out in a child process. Knowing it takes a
// renderer, and an OpenGL renderer drawn by a software rasteriser starts that rasteriser's
// threads, which then live as long as the display connection does; in a child they end with it,
// and the window of the program itself never loads OpenGL unless it draws through it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/sdl/presenter_choice.h"

struct SDL_Renderer;

namespace zentil::host {

struct RendererDescription {
  std::string driver;
  bool softwareFlag = false;
  std::string glRenderer;

  RendererFacts Facts() const { return {driver, softwareFlag, glRenderer}; }
  friend bool operator==(const RendererDescription&, const RendererDescription&) = default;
};

// What SDL says about `renderer`; for an OpenGL one, whose context is current once it is made,
// also its GL_RENDERER string.
RendererDescription DescribeRenderer(SDL_Renderer* renderer);

// The description as the child sends it, and back; nothing for text that is not one.
std::string EncodeDescription(const RendererDescription& description);
std::optional<RendererDescription> DecodeDescription(std::string_view text);

// A child process that starts SDL's video with `initVideo`, makes a hidden window with the
// renderer SDL chooses for it, and sends back the description. It is asked without waiting, so
// that this process can open its own window and start its machine while the child works.
class RendererProbe {
 public:
  // Starts the child: to be called before this process starts SDL's video, so that the child
  // shares none of its state. Null when no child can be started.
  static std::unique_ptr<RendererProbe> Start(bool (*initVideo)(std::string& error), int timeoutMs);
  // A child still at work is ended.
  ~RendererProbe();
  RendererProbe(const RendererProbe&) = delete;
  RendererProbe& operator=(const RendererProbe&) = delete;

  // Takes what the child has sent, waiting at most `waitMs` for more. True once the child has
  // ended or been ended: the answer is then in Answer().
  bool Done(int waitMs = 0);
  // The description once Done; nothing when the child could not make a renderer, failed, or
  // had not answered within its time.
  const std::optional<RendererDescription>& Answer() const { return answer_; }

 private:
  RendererProbe(int child, int fd, std::chrono::steady_clock::time_point deadline)
      : child_(child), fd_(fd), deadline_(deadline) {}
  void Finish(bool ended);

  int child_;
  int fd_;
  std::chrono::steady_clock::time_point deadline_;
  std::string received_;
  bool done_ = false;
  std::optional<RendererDescription> answer_;
};

// The same, waited for: the description, or nothing as Answer() says.
std::optional<RendererDescription> ProbeRendererInChild(bool (*initVideo)(std::string& error),
                                                        int timeoutMs);

}  // namespace zentil::host
