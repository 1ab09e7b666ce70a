#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/headless/console.h"
#include "host/headless/runner.h"
#include "host/sdl/capture.h"
#include "host/sdl/keymap.h"
#include "host/sdl/layout.h"
#include "host/sdl/pacer.h"
#include "host/sdl/renderer_probe.h"
#include "host/sdl/window_size.h"
#include "machine/bios/bda.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"

namespace zentil::host {

namespace {

using Clock = std::chrono::steady_clock;

// The monitor picture the window starts from: a 640-pixel-wide frame at 4:3.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// How long the child that finds out the renderer may take; it starts SDL's video and OpenGL, which
// on a software rasteriser compiles its first shaders.
constexpr int kProbeTimeoutMs = 5000;

// The exit code of a run whose window cannot be drawn into, as of one that cannot open a window.
constexpr int kExitNoPresenter = 1;

// How often a machine that never gets ahead of real time looks for input.
constexpr std::chrono::milliseconds kBusyPollInterval{2};

// How many retraces showing a still picture the machine may run through before it waits: the
// host then wakes once every five frames instead of every frame. Input ends the sleep at once;
// by then the machine has lived up to four frames of waiting ahead of time, which is all a
// user may ever see of it (a pause cut as much shorter, a blink as much sooner).
constexpr unsigned kRetracesAhead = 4;

// The BIOS keyboard flag for Num Lock in the shift flags at 0417h.
constexpr uint8_t kNumLockFlag = 0x20;

// The window's name, and how long a title that tells of a capture stays instead of it.
constexpr const char* kWindowTitle = "ZENTiL";
constexpr uint32_t kCaptureTitleMs = 3000;

// The SDL event a title's timer sends when the title is to go; registered at the first capture.
std::atomic<uint32_t> titleEvent{0};

// Runs on SDL's timer thread: asks the window, through its event queue, to take its own name
// again. The title's generation rides in the event's code.
uint32_t TitleTimerDone(uint32_t /*interval*/, void* generation) {
  SDL_Event event{};
  event.type = titleEvent.load();
  event.user.code = static_cast<int32_t>(reinterpret_cast<intptr_t>(generation));
  SDL_PushEvent(&event);
  return 0;
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Starts SDL's video on a display a user can see. Left to itself, SDL falls back to drivers that
// draw nowhere (offscreen, dummy) when there is no display, and the program would run in a window
// nobody sees; those are used only when asked for by name in SDL_VIDEODRIVER.
bool InitVideo(std::string& error) {
  if (IsSet("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0)
      return true;
    error = SDL_GetError();
    return false;
  }
  std::string tried;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev")
      continue;
    // A Wayland compositor always tells its clients where it is; trying without that only makes
    // the Wayland library complain on the terminal.
    if (name == "wayland" && !IsSet("WAYLAND_DISPLAY"))
      continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0)
      return true;
    tried += (tried.empty() ? "" : "; ") + name + ": " + SDL_GetError();
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  } else {
    error = "no display could be used (" + tried + ")";
  }
  return false;
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Open(PresenterRequest request, std::string& error) {
  std::unique_ptr<SdlHost> host(new SdlHost());
  if (!host->Create(request, error))
    return nullptr;
  return host;
}

bool SdlHost::Create(PresenterRequest request, std::string& error) {
  // The choice for the user: where the renderer SDL gives is a software one, frames are drawn on
  // the CPU. Which it is shows only once one is made, and a child process makes it. The child
  // starts first and answers while the window opens and the machine starts; the window shows
  // its first frame once the answer is in (within about the first hundred milliseconds).
  if (request == PresenterRequest::kAuto)
    probe_ = RendererProbe::Start(&InitVideo, kProbeTimeoutMs);
  if (!InitVideo(error) || !CreateWindow(error))
    return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  wakesOnInput_ =
      driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
  if (probe_ != nullptr)
    return true;
  // Forced, or no child could be started.
  const Presenter presenter = request == PresenterRequest::kCpu ? Presenter::kCpu : Presenter::kGpu;
  return SetUpPresenter(request, presenter, request != PresenterRequest::kAuto, error);
}

bool SdlHost::SetUpPresenter(PresenterRequest request, Presenter presenter, bool known,
                             std::string& error) {
  if (presenter == Presenter::kGpu) {
    if (!CreateRenderer(error))
      return false;
    if (known)
      return true;
    // No answer from the child: the renderer made here says what it is. A software rasteriser's
    // threads stay, idle, but the frames no longer go through them.
    if (ChoosePresenter(request, DescribeRenderer(renderer_).Facts()) == Presenter::kGpu)
      return true;
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  std::string why;
  cpu_ = CpuPresenter::Open(window_, why);
  if (cpu_ != nullptr)
    return true;
  if (request == PresenterRequest::kCpu) {
    std::fprintf(stderr,
                 "zentil: the CPU presenter cannot draw into this window (%s); frames go "
                 "through SDL's renderer\n",
                 why.c_str());
  }
  return CreateRenderer(error);
}

bool SdlHost::PresenterReady() {
  if (probe_ == nullptr)
    return true;
  if (!probe_->Done())
    return false;
  const std::optional<RendererDescription> probed = probe_->Answer();
  probe_.reset();
  const Presenter presenter =
      probed ? ChoosePresenter(PresenterRequest::kAuto, probed->Facts()) : Presenter::kGpu;
  std::string error;
  if (!SetUpPresenter(PresenterRequest::kAuto, presenter, probed.has_value(), error)) {
    // The window is open, but nothing can draw into it: the run ends as one that cannot open a
    // window does.
    std::fprintf(stderr, "zentil: cannot draw into the window: %s\n", error.c_str());
    stopping_ = true;
    throw HostStop{kExitNoPresenter};
  }
  return true;
}

bool SdlHost::CreateWindow(std::string& error) {
  int scale = 1;
  SDL_Rect desktop{};
  const bool haveDesktop = SDL_GetDisplayUsableBounds(0, &desktop) == 0;
  if (haveDesktop)
    scale = WindowScale(desktop.w, desktop.h, kUsualWindowFrame, kPictureWidth, kPictureHeight);
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidth * scale, kPictureHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // Where the window manager already says what frame it drew, a window that would not fit with
  // it is made smaller. (A frame of zeros may only mean that it has not said yet, so the window
  // is never made larger.)
  WindowFrame frame;
  if (haveDesktop && SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom,
                                              &frame.right) == 0) {
    const int fitting = WindowScale(desktop.w, desktop.h, frame, kPictureWidth, kPictureHeight);
    if (fitting < scale) {
      SDL_SetWindowSize(window_, kPictureWidth * fitting, kPictureHeight * fitting);
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  SDL_SetWindowMinimumSize(window_, kPictureWidth / 4, kPictureHeight / 4);
  return true;
}

bool SdlHost::CreateRenderer(std::string& error) {
  // No vertical sync: presenting must never block, because the machine's own clock decides when
  // frames come, and it may not wait on the host's monitor.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  renderTargets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);

  return true;
}

// The sound is opened when the speaker first sounds, not before: most runs never beep, and a
// machine without a sound device would otherwise have its sound library complain on the terminal
// at every start. Without a device the bell is silent and nothing else changes.
void SdlHost::OpenAudio() {
  audioTried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlHost::AudioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audioDevice_ != 0)
    wave_ = std::make_unique<SquareWave>(have.freq);
}

SdlHost::~SdlHost() {
  if (titleTimer_ != 0)
    SDL_RemoveTimer(titleTimer_);
  if (audioDevice_ != 0)
    SDL_CloseAudioDevice(audioDevice_);
  DropTextures();
  if (renderer_ != nullptr)
    SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) {
    if (fullScreen_)
      SDL_SetWindowFullscreen(window_, 0);
    SDL_DestroyWindow(window_);
  }
  SDL_Quit();
}

void SdlHost::DropTextures() {
  if (frameTexture_ != nullptr)
    SDL_DestroyTexture(frameTexture_);
  if (scaledTexture_ != nullptr)
    SDL_DestroyTexture(scaledTexture_);
  frameTexture_ = nullptr;
  scaledTexture_ = nullptr;
  scaledWidth_ = 0;
  scaledHeight_ = 0;
}

// --- Time and input -------------------------------------------------------------------------

unsigned SdlHost::RetracesAhead() const {
  // Not while the first frame waits for the presenter or the window is to be drawn again: those
  // are done at the waits.
  return wakesOnInput_ && probe_ == nullptr && !needsRedraw_ && !stopping_ ? kRetracesAhead : 0;
}

void SdlHost::WaitUntil(machine::Machine& machine, uint64_t tick) {
  if (stopping_)
    return;
  Clock::time_point now = Clock::now();
  const Clock::time_point due = pacer_.Due(tick, now);
  // The machine's clock stands still while it waits, so whatever arrives meanwhile reaches the
  // machine at the same tick whether it is taken at once or when the wait is over: a wait of a
  // frame is a plain sleep, and input is taken after it. Asking the display for events costs
  // system calls; a machine that is busy (on time or behind) asks every few milliseconds, not at
  // every event.
  if (due > now) {
    if (!SleepAhead(machine, tick, due))
      std::this_thread::sleep_until(due);
    now = Clock::now();
  } else if (now - lastPoll_ < kBusyPollInterval) {
    return;
  }
  lastPoll_ = now;
  SDL_Event event;
  while (SDL_PollEvent(&event))
    Handle(machine, event);
  RedrawIfAsked(machine);
  // Should the timer's event not come (no timer could be set), the title goes when it is due.
  if (titleShown_ && now >= titleUntil_)
    RestoreTitle(titleGeneration_);
}

bool SdlHost::SleepAhead(machine::Machine& machine, uint64_t tick, Clock::time_point due) {
  const machine::Vga& vga = machine.vga();
  if (!wakesOnInput_ || tick != vga.NextRetraceTick() || tick <= vga.RetraceStartTick())
    return false;
  const std::chrono::nanoseconds frame = DurationFromTicks(tick - vga.RetraceStartTick());
  if (due - Clock::now() <= frame)
    return false;
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= due)
      return true;
    // SDL counts whole milliseconds; rounded up, the retrace comes less than one late.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) == 0) {
      // Time is up, or the display could not be waited on: the rest is slept.
      std::this_thread::sleep_until(due);
      return true;
    }
    const uint64_t before = inputsDelivered_;
    Handle(machine, event);
    while (SDL_PollEvent(&event))
      Handle(machine, event);
    if (inputsDelivered_ != before) {
      // The key reaches the machine now, frames ahead of where it would have reached it had the
      // machine waited at every retrace. So that the program answers it as soon, the retrace
      // the machine is at becomes the one it would have waited for: the frames keep their
      // places in real time, and the machine's clock skips the frames it waited through early.
      const Clock::time_point sooner = FirstRetraceToCome(due, Clock::now(), frame);
      if (sooner != due) {
        due = sooner;
        pacer_.Rebase(tick, due);
      }
    }
    RedrawIfAsked(machine);
  }
}

void SdlHost::Handle(machine::Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      ++inputsDelivered_;
      if (close_.Close(frames_) == CloseSequence::Request::kAtOnce) {
        ReleaseAllKeys(machine);
        // The program unwinds from here, and what it restores on the way out still runs the
        // machine, which calls back: from now on the host neither waits nor stops it again.
        stopping_ = true;
        throw HostStop{0};
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(machine, event);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          ReleaseAllKeys(machine);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          SyncNumLock(machine);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          needsRedraw_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          needsRedraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      DropTextures();
      needsRedraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      needsRedraw_ = true;
      break;
    default:
      if (titleEvent.load() != 0 && event.type == titleEvent.load())
        RestoreTitle(event.user.code);
      break;
  }
}

void SdlHost::HandleKey(machine::Machine& machine, const SDL_Event& event) {
  // The PC keyboard repeats a held key by itself; the host's repeats would double them.
  if (event.key.repeat != 0)
    return;
  const SDL_Scancode scancode = event.key.keysym.scancode;
  const bool down = event.type == SDL_KEYDOWN;
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (enter && down && (event.key.keysym.mod & KMOD_ALT) != 0) {
    // The Enter of Alt+Enter never reaches the PC; its release is dropped below like that of any
    // key the PC was never told is down.
    fullScreen_ = !fullScreen_;
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
    needsRedraw_ = true;
    return;
  }
  if (scancode == SDL_SCANCODE_F12) {
    // The capture key belongs to the window, like Alt+Enter: the PC never hears of it.
    if (down && ShowsFrameOf(machine)) {
      // Standard output is seen by nobody when the program was started from the desktop; the
      // title bar is where the user looks.
      const CaptureResult result = CaptureFrameKey(*shown_, captureShape_);
      ShowTitleForAWhile(CaptureTitle(result, std::getenv("HOME")));
    }
    return;
  }
  const machine::PcKey key = PcKeyForScancode(scancode);
  if (key == machine::PcKey::kNone)
    return;
  const auto index = static_cast<size_t>(key);
  if (down) {
    held_.set(index);
    machine.keyboard().Press(key);
    ++inputsDelivered_;
  } else if (held_.test(index)) {
    held_.reset(index);
    machine.keyboard().Release(key);
    ++inputsDelivered_;
  }
}

void SdlHost::ReleaseAllKeys(machine::Machine& machine) {
  for (size_t i = 0; i < held_.size(); ++i) {
    if (held_.test(i)) {
      machine.keyboard().Release(static_cast<machine::PcKey>(i));
      ++inputsDelivered_;
    }
  }
  held_.reset();
}

// The keypad types digits or moves the cursor as the PC's own Num Lock says. When the window gets
// the keyboard, that state is brought in line with the host's Num Lock light by pressing the PC's
// Num Lock key, as a user would on seeing the light.
void SdlHost::SyncNumLock(machine::Machine& machine) {
  const bool hostOn = (SDL_GetModState() & KMOD_NUM) != 0;
  const bool pcOn = (machine.Read8(machine::bda::kShiftFlags1) & kNumLockFlag) != 0;
  if (hostOn == pcOn)
    return;
  machine.keyboard().Press(machine::PcKey::kNumLock);
  machine.keyboard().Release(machine::PcKey::kNumLock);
  ++inputsDelivered_;
}

void SdlHost::OnRetrace(machine::Machine& machine, uint64_t /*frameNumber*/) {
  if (stopping_)
    return;
  const uint64_t now = frames_++;
  PlayCloseStep(close_, now, machine.keyboard());
}

// --- Frames ---------------------------------------------------------------------------------

bool SdlHost::WantsFrame(uint64_t /*frameNumber*/) {
  // The VGA scans out afresh only when the picture changed, so asking for every frame is cheap.
  return !minimized_;
}

void SdlHost::PresentFrame(const machine::Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgba.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return;
  }
  // A still screen gives the same picture seventy times a second, with the same version; drawing
  // it again would only spend the host's time.
  const bool same = shown_ == &frame && frame.version == shownVersion_ &&
                    frame.width == shownWidth_ && frame.height == shownHeight_;
  if (same && !needsRedraw_)
    return;
  if (frame.width != shownWidth_ || frame.height != shownHeight_)
    DropTextures();
  shown_ = &frame;
  shownVersion_ = frame.version;
  shownWidth_ = frame.width;
  shownHeight_ = frame.height;
  if (!PresenterReady()) {
    // Drawn once the presenter is known, at a wait.
    needsRedraw_ = true;
    return;
  }
  Draw();
}

bool SdlHost::ShowsFrameOf(machine::Machine& machine) const {
  return shown_ != nullptr && shown_ == &machine.vga().PresentedFrame();
}

void SdlHost::RedrawIfAsked(machine::Machine& machine) {
  if (needsRedraw_ && ShowsFrameOf(machine) && PresenterReady())
    Draw();
}

void SdlHost::Draw() {
  // A window uncovered, resized or reset is drawn whole; a new frame, only where it changed.
  const bool wholeWindow = needsRedraw_;
  needsRedraw_ = false;
  const machine::Frame& shown = *shown_;
  if (cpu_ != nullptr) {
    cpu_->Present(shown, wholeWindow);
    return;
  }
  const int fw = shown.width;
  const int fh = shown.height;
  if (frameTexture_ == nullptr) {
    frameTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, fw, fh);
    if (frameTexture_ == nullptr)
      return;
  }
  SDL_UpdateTexture(frameTexture_, nullptr, shown.rgba.data(), fw * 4);

  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const Placement p = PlaceFrame(outputWidth, outputHeight, fw, fh);
  const SDL_Rect target{p.x, p.y, p.width, p.height};
  const bool whole = p.width == fw * p.prescaleX && p.height == fh * p.prescaleY;

  SDL_Texture* source = frameTexture_;
  if (whole) {
    SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
  } else if (renderTargets_) {
    const int sw = fw * p.prescaleX;
    const int sh = fh * p.prescaleY;
    if (scaledTexture_ == nullptr || scaledWidth_ != sw || scaledHeight_ != sh) {
      if (scaledTexture_ != nullptr)
        SDL_DestroyTexture(scaledTexture_);
      scaledTexture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, sw, sh);
      scaledWidth_ = sw;
      scaledHeight_ = sh;
    }
    if (scaledTexture_ != nullptr && SDL_SetRenderTarget(renderer_, scaledTexture_) == 0) {
      SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_SetTextureScaleMode(scaledTexture_, SDL_ScaleModeLinear);
      source = scaledTexture_;
    } else {
      SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeLinear);
    }
  } else {
    SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeLinear);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

// --- The title --------------------------------------------------------------------------------

void SdlHost::ShowTitleForAWhile(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
  titleShown_ = true;
  titleUntil_ = Clock::now() + std::chrono::milliseconds(kCaptureTitleMs);
  ++titleGeneration_;
  if (titleEvent.load() == 0) {
    const uint32_t registered = SDL_RegisterEvents(1);
    if (registered == static_cast<uint32_t>(-1) || SDL_InitSubSystem(SDL_INIT_TIMER) != 0)
      return;
    titleEvent.store(registered);
  }
  if (titleTimer_ != 0)
    SDL_RemoveTimer(titleTimer_);
  // The timer thread only puts an event in the queue, which wakes the wait for the next tick
  // like any other; the window's own thread changes the title back.
  titleTimer_ = SDL_AddTimer(kCaptureTitleMs, &TitleTimerDone,
                             reinterpret_cast<void*>(static_cast<intptr_t>(titleGeneration_)));
}

void SdlHost::RestoreTitle(int generation) {
  if (!titleShown_ || generation != titleGeneration_)
    return;
  titleShown_ = false;
  titleTimer_ = 0;
  SDL_SetWindowTitle(window_, kWindowTitle);
}

// --- Sound and console ----------------------------------------------------------------------

void SdlHost::Speaker(bool on, double hz) {
  if (on && !audioTried_)
    OpenAudio();
  if (audioDevice_ == 0)
    return;
  SDL_LockAudioDevice(audioDevice_);
  wave_->Set(on, hz);
  SDL_UnlockAudioDevice(audioDevice_);
  // A paused device costs nothing while the speaker is silent, which is nearly always.
  if (on != audioRunning_) {
    audioRunning_ = on;
    SDL_PauseAudioDevice(audioDevice_, on ? 0 : 1);
  }
}

void SdlHost::AudioCallback(void* self, uint8_t* stream, int bytes) {
  auto* host = static_cast<SdlHost*>(self);
  auto* samples = reinterpret_cast<int16_t*>(stream);
  host->wave_->Fill(std::span<int16_t>(samples, static_cast<size_t>(bytes) / sizeof(int16_t)));
}

void SdlHost::ConsoleOutput(std::string_view bytes) {
  const std::string text = ConsoleToUtf8(bytes);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace zentil::host
