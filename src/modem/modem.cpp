#include "modem/modem.h"

#include <algorithm>

#include "modem/terminal.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "platform/vectors.h"
#include "platform/vga.h"

namespace zentil {

ModemTerminal modemTerminal;

namespace {

constexpr uint8_t kTimerVector = 0x08;
// The timer's input clock as the line speeds are reckoned.
constexpr uint32_t kTimerInputHz = 1'193'180;
constexpr uint32_t kBitsPerCharacter = 8;
// What the timer is left at after a replay.
constexpr uint16_t kRestoredDivisor = 0xFFFF;
// DOS extended open: read only, deny others all access, errors returned instead of the critical
// error prompt; open an existing file, fail when it is missing.
constexpr uint16_t kReadOnlyExclusive = 0x2010;
constexpr uint16_t kOpenExisting = 1;

constexpr uint8_t kNormalAttribute = 7;

// Reads the next block of the file into `chunk` from its start.
void ReadNextChunk() {
  ModemTerminal& t = modemTerminal;
  t.chunkPosition = 0;
  FileRead(t.fileHandle, kChunkBytes, t.chunk.data());
  t.chunkLength = dosError == 0 ? bytesRead : 0;
}

void EndPlayback(uint16_t result) {
  ModemTerminal& t = modemTerminal;
  t.result = result;
  t.endOfPlayback = 1;
}

// One tick's work. Every way out after the replay ended leaves `busy` at 1, so that the ticks
// still coming until the timer is restored do nothing.
void ShowNextCharacter() {
  ModemTerminal& t = modemTerminal;
  if (t.busy != 0)
    return;  // the tick before is still at work: this one is dropped
  t.busy = 1;

  if (t.chunkPosition >= t.chunkLength) {
    ReadNextChunk();
    if (dosError != 0)
      return EndPlayback(dosError);
    // Nothing more to read: the file ended sooner than its size said (it shrank). Only bytes
    // that were read are ever shown.
    if (t.chunkLength == 0)
      return EndPlayback(0);
  }
  t.currentChar = t.chunk[t.chunkPosition];
  t.chunkPosition = static_cast<uint16_t>(t.chunkPosition + 1);
  TerminalPutChar();

  // Any other key is taken and does nothing.
  if (ReadKeyCode() == kEscKey)
    return EndPlayback(kStoppedWithEsc);
  if (t.endOfPlayback != 0)
    return EndPlayback(0);  // the end-of-file character

  TerminalWrapCursor();

  // The size is asked afresh every tick, so a file that shrinks ends where its bytes end. The
  // file's last byte is never shown (a one-byte file shows its byte).
  t.charsShown += 1;
  const uint32_t fileSize = FileSizeOf(t.fileHandle);
  if (dosError != 0)
    return EndPlayback(dosError);
  const uint32_t size = std::min(fileSize, t.textEnd);
  if (uint64_t{t.charsShown} + 1 >= size)
    return EndPlayback(0);
  t.busy = 0;
}

// The file, the buffers and, once installed, the timer of one replay; all given back when the
// replay returns, or when the run ends under it (the window closed), with interrupts off then.
class Playback {
 public:
  Playback() { TakeSequenceBuffers(); }
  ~Playback() {
    if (timerInstalled_) {
      // Unwinding: put the timer back without a safe point, which could run the host again. A
      // failure here has nowhere to go; the run is ending anyway.
      try {
        DisableInterrupts();
        RestoreTimer();
      } catch (...) {
      }
    }
    GiveBackSequenceBuffers();
    if (fileOpen_) {
      try {
        FileClose(modemTerminal.fileHandle);
      } catch (...) {
      }
    }
  }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  void FileOpened() { fileOpen_ = true; }

  void InstallTimer() {
    ModemTerminal& t = modemTerminal;
    DosGetInterruptVector(kTimerVector, t.savedTimerVector);
    DosSetInterruptVector(kTimerVector, ProgramHandlerAddress(ModemTimerTick));
    timerInstalled_ = true;
    SetTimerDivisor(LineSpeedDivisor(t.lineSpeed));
  }

  void RestoreTimer() {
    SetTimerDivisor(kRestoredDivisor);
    DosSetInterruptVector(kTimerVector, modemTerminal.savedTimerVector);
    timerInstalled_ = false;
  }

  void CloseFile() {
    fileOpen_ = false;
    FileClose(modemTerminal.fileHandle);
  }

 private:
  bool timerInstalled_ = false;
  bool fileOpen_ = false;
};

}  // namespace

uint16_t LineSpeedDivisor(uint32_t bitsPerSecond) {
  const uint32_t charactersPerSecond = bitsPerSecond / kBitsPerCharacter;
  if (charactersPerSecond == 0)
    return 0xFFFF;
  return static_cast<uint16_t>(std::min<uint32_t>(kTimerInputHz / charactersPerSecond, 0xFFFF));
}

void TakeSequenceBuffers() {
  ModemTerminal& t = modemTerminal;
  t.sequenceText = std::make_unique<SequenceBuffer>();
  t.numberText = std::make_unique<SequenceBuffer>();
}

void GiveBackSequenceBuffers() {
  ModemTerminal& t = modemTerminal;
  t.sequenceText.reset();
  t.numberText.reset();
}

void ModemTimerTick(machine::Regs& regs) {
  // The registers of whatever the tick interrupted come back as they were.
  const machine::Regs interrupted = regs;
  // The previous handler is not called: the BIOS tick count stands still while the file plays.
  EndOfInterrupt();
  EnableInterrupts();
  ShowNextCharacter();
  regs = interrupted;
}

uint16_t PlayModem(const char* fileName) {
  ModemTerminal& t = modemTerminal;
  uint16_t handle = 0;
  FileOpenExtended(fileName, kReadOnlyExclusive, 0, kOpenExisting, handle);
  if (dosError != 0)
    return dosError;
  t.fileHandle = handle;
  ResetTerminal();
  t.result = 0;

  Playback playback;
  playback.FileOpened();
  ReadNextChunk();
  if (dosError != 0) {
    const uint16_t error = dosError;
    playback.CloseFile();
    return error;
  }
  // An empty file has nothing to show: the replay does not start, and the timer is not touched.
  if (t.chunkLength == 0) {
    playback.CloseFile();
    return 0;
  }

  // The row below the screen, where a line feed on the last row leaves the cursor, and the one
  // below that start blank.
  const uint16_t rows = ScreenRowCount();
  for (uint16_t x = 0; x <= LastColumnIndex(); ++x) {
    PutCell(x, rows, ' ', kNormalAttribute);
    PutCell(x, static_cast<uint16_t>(rows + 1), ' ', kNormalAttribute);
  }

  playback.InstallTimer();
  // The handler does all the work; the processor sleeps between ticks.
  while (t.endOfPlayback == 0)
    WaitForInterrupt();
  playback.RestoreTimer();
  playback.CloseFile();
  return t.result;
}

}  // namespace zentil
