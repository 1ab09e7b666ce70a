// The window host: frames in an SDL window, host keys as PC keys, the speaker through SDL audio,
// and the machine's clock paced by the wall clock.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/headless/closing.h"
#include "host/sdl/capture.h"
#include "host/sdl/cpu_presenter.h"
#include "host/sdl/pacer.h"
#include "host/sdl/presenter_choice.h"
#include "host/sdl/renderer_probe.h"
#include "host/sdl/square_wave.h"
#include "machine/host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace zentil::host {

class SdlHost final : public machine::Host {
 public:
  // Opens the window, and the sound when there is a sound device (without one the bell is
  // silent), presenting frames as `request` asks. Returns null, with the reason in `error`, when
  // no window can be opened.
  static std::unique_ptr<SdlHost> Open(PresenterRequest request, std::string& error);
  // Restores the desktop: leaves full screen, closes the window and the sound.
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  machine::ClockMode Clock() const override { return machine::ClockMode::kWallClock; }
  void OnRetrace(machine::Machine& machine, uint64_t frameNumber) override;
  bool WantsFrame(uint64_t frameNumber) override;
  void PresentFrame(const machine::Frame& frame) override;
  void WaitUntil(machine::Machine& machine, uint64_t tick) override;
  unsigned RetracesAhead() const override;
  void Speaker(bool on, double hz) override;
  void ConsoleOutput(std::string_view bytes) override;

  // What F12 saves: the picture the window shows at 1x (the default) or the frame as it is.
  void SetCaptureShape(CaptureShape shape) { captureShape_ = shape; }

 private:
  SdlHost() = default;
  bool Create(PresenterRequest request, std::string& error);
  bool CreateWindow(std::string& error);
  bool CreateRenderer(std::string& error);
  // Makes the presenter: `presenter` as chosen, where `known` says the choice rests on what the
  // renderer is (asked for, or found out by the child); otherwise a renderer made here tells.
  bool SetUpPresenter(PresenterRequest request, Presenter presenter, bool known,
                      std::string& error);
  // Whether frames can be drawn: false while the child that finds out the renderer is still at
  // work; once it has answered, the presenter is made.
  bool PresenterReady();
  // The wait of a machine that ran ahead over a still picture, for the retrace `tick` due at
  // `due`, more than a frame away: it ends at once with input. Returns false, waiting for
  // nothing, where a plain sleep serves (a wait that is not a retrace's, or within a frame).
  bool SleepAhead(machine::Machine& machine, uint64_t tick, WallClockPacer::Clock::time_point due);
  void Handle(machine::Machine& machine, const SDL_Event& event);
  void HandleKey(machine::Machine& machine, const SDL_Event& event);
  void ReleaseAllKeys(machine::Machine& machine);
  void SyncNumLock(machine::Machine& machine);
  void Draw();
  // Draws the window again where it was uncovered, resized or reset, once there is a frame of
  // `machine`'s to draw and something to draw it with.
  void RedrawIfAsked(machine::Machine& machine);
  // Shows `title` for a few seconds, then the window's own name again.
  void ShowTitleForAWhile(const std::string& title);
  void RestoreTitle(int generation);
  // Whether a frame is on screen and it is `machine`'s, so that it may be read.
  bool ShowsFrameOf(machine::Machine& machine) const;
  void DropTextures();
  void OpenAudio();
  static void AudioCallback(void* self, uint8_t* stream, int bytes);

  std::unique_ptr<RendererProbe> probe_;  // the child finding out the renderer, until it answers
  SDL_Window* window_ = nullptr;
  std::unique_ptr<CpuPresenter> cpu_;  // set when frames go through the CPU path
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frameTexture_ = nullptr;   // the frame as scanned out
  SDL_Texture* scaledTexture_ = nullptr;  // the frame enlarged by whole factors, for smoothing
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
  bool renderTargets_ = false;

  // The frame on screen: the VGA's own, which stays as it is until the VGA presents the next, so
  // redraws and captures read it where it is instead of a copy made seventy times a second. It
  // is used only while the machine that presented it is at hand (ShowsFrameOf).
  const machine::Frame* shown_ = nullptr;
  uint64_t shownVersion_ = 0;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  bool needsRedraw_ = false;
  bool minimized_ = false;
  bool fullScreen_ = false;

  // Keys the host holds down on the PC, so that none stays down (and repeats) when the window
  // loses the keyboard.
  std::bitset<0x200> held_;

  CloseSequence close_;
  uint64_t frames_ = 0;
  bool stopping_ = false;  // a second close is ending the run

  WallClockPacer pacer_;
  WallClockPacer::Clock::time_point lastPoll_;  // when input was last looked for
  // Whether a wait can end as soon as input comes (SDL waits for events on X11 and Wayland),
  // which lets the machine run ahead over a still picture.
  bool wakesOnInput_ = false;
  // Grows with every key, release or close that reaches the PC.
  uint64_t inputsDelivered_ = 0;

  CaptureShape captureShape_ = CaptureShape::kAsShown;
  // A title that tells of a capture, and which one it is, so that the timer of an earlier one
  // does not cut a later one short.
  int titleGeneration_ = 0;
  int titleTimer_ = 0;
  bool titleShown_ = false;
  std::chrono::steady_clock::time_point titleUntil_;

  bool audioTried_ = false;
  uint32_t audioDevice_ = 0;  // 0: no sound
  bool audioRunning_ = false;
  std::unique_ptr<SquareWave> wave_;
};

}  // namespace zentil::host
