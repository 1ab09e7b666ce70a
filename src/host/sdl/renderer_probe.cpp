#include "host/sdl/renderer_probe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace zentil::host {

RendererDescription DescribeRenderer(SDL_Renderer* renderer) {
  RendererDescription description;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0)
    return description;
  description.driver = info.name != nullptr ? info.name : "";
  description.softwareFlag = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (description.driver.starts_with("opengl")) {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;  // GL_RENDERER
    if (auto* get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
      if (const unsigned char* name = get(kGlRenderer))
        description.glRenderer = reinterpret_cast<const char*>(name);
    }
  }
  return description;
}

// Three lines: the driver, 1 or 0 for the software flag, the GL renderer. Neither name can hold
// a line break that matters; one would only cut the name short.
std::string EncodeDescription(const RendererDescription& d) {
  auto line = [](std::string_view text) {
    return std::string(text.substr(0, text.find('\n'))) + '\n';
  };
  return line(d.driver) + (d.softwareFlag ? "1\n" : "0\n") + line(d.glRenderer);
}

std::optional<RendererDescription> DecodeDescription(std::string_view text) {
  std::string_view lines[3];
  for (std::string_view& line : lines) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos)
      return std::nullopt;
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  if (!text.empty() || (lines[1] != "0" && lines[1] != "1"))
    return std::nullopt;
  return RendererDescription{std::string(lines[0]), lines[1] == "1", std::string(lines[2])};
}

namespace {

[[noreturn]] void RunChild(int out, bool (*initVideo)(std::string&)) {
  std::string answer;
  std::string error;
  if (initVideo(error)) {
    SDL_Window* window = SDL_CreateWindow("ZENTiL", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 64, 48, SDL_WINDOW_HIDDEN);
    if (window != nullptr) {
      if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0))
        answer = EncodeDescription(DescribeRenderer(renderer));
    }
  }
  const char* next = answer.data();
  size_t left = answer.size();
  while (left > 0) {
    const ssize_t n = write(out, next, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    next += n;
    left -= static_cast<size_t>(n);
  }
  // Straight out: the display connection, the GL library and everything else end with the
  // process; running exit handlers that belong to the parent's copy would only do harm.
  _exit(0);
}

}  // namespace

std::unique_ptr<RendererProbe> RendererProbe::Start(bool (*initVideo)(std::string&),
                                                    int timeoutMs) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return nullptr;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (child == 0) {
    close(fds[0]);
    RunChild(fds[1], initVideo);
  }
  close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  return std::unique_ptr<RendererProbe>(new RendererProbe(child, fds[0], deadline));
}

RendererProbe::~RendererProbe() {
  if (!done_)
    Finish(false);
}

bool RendererProbe::Done(int waitMs) {
  using Clock = std::chrono::steady_clock;
  if (done_)
    return true;
  const Clock::time_point until =
      std::min(deadline_, Clock::now() + std::chrono::milliseconds(waitMs));
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::max<int64_t>(left, 0)));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready > 0) {
      char buffer[512];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        Finish(true);
        return true;
      }
      received_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    // Nothing more to read now: the answer is still to come, or its time is up.
    if (Clock::now() >= deadline_) {
      Finish(false);
      return true;
    }
    if (Clock::now() >= until)
      return false;
  }
}

void RendererProbe::Finish(bool ended) {
  done_ = true;
  close(fd_);
  if (!ended)
    kill(child_, SIGKILL);
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    answer_ = DecodeDescription(received_);
}

std::optional<RendererDescription> ProbeRendererInChild(bool (*initVideo)(std::string&),
                                                        int timeoutMs) {
  std::unique_ptr<RendererProbe> probe = RendererProbe::Start(initVideo, timeoutMs);
  if (probe == nullptr)
    return std::nullopt;
  while (!probe->Done(timeoutMs)) {
  }
  return probe->Answer();
}

}  // namespace zentil::host
