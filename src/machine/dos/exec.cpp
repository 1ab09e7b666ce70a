// Program execution (function 4B00h) and the child's return code (4Dh).
//
// The program is the host file the path names; it must be a regular file the host lets us
// execute. It runs in the current directory of the current drive with an empty command line,
// directly (never through a shell), with its standard input from /dev/null and its standard
// output and error written as console output, like a DOS child writing to CON. DOS waits for it.
// A program inside a pack is refused with access denied.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "machine/dos/dos.h"
#include "machine/machine.h"

extern char** environ;

namespace zentil::machine {

namespace {

// Termination types in AH of the return code.
constexpr uint16_t kEndedNormally = 0x0000;
// A child ended by a signal is reported as DOS reports one ended by Ctrl-Break.
constexpr uint16_t kEndedByBreak = 0x0100;

DosError FromSpawnError(int error) {
  switch (error) {
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
      return DosError::kPathNotFound;
    case ENOEXEC:
      return DosError::kInvalidFormat;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return DosError::kNotEnoughMemory;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    default:
      return DosError::kAccessDenied;
  }
}

// Owns the spawn attributes so that every way out of Execute releases them.
struct FileActions {
  posix_spawn_file_actions_t actions{};
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

}  // namespace

void Dos::Execute(Regs& r) {
  if (r.al() != 0x00)
    return Fail(r, DosError::kInvalidFunction);  // only load and execute
  EntryLocation entry;
  if (const DosError e = drives_.ResolveEntry(PathArgument(r.dsPtr), entry); e != DosError::kNone) {
    return Fail(r, e);
  }
  // A program inside a pack has no host file to run, and nothing is unpacked onto the disk.
  if (entry.directory.InPack() || entry.info.kind != EntryKind::kFile ||
      faccessat(AT_FDCWD, entry.hostPath.c_str(), X_OK, AT_EACCESS) != 0) {
    return Fail(r, DosError::kAccessDenied);
  }
  // While the current directory is inside a pack, the program runs in the folder the pack is in.
  const std::string directory = drives_.HostFolder(drives_.CurrentLocation(drives_.currentDrive()));

  int output[2] = {-1, -1};
  if (pipe2(output, O_CLOEXEC) != 0)
    return Fail(r, FromSpawnError(errno));
  FileActions fa;
  posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa.actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&fa.actions, output[1], 2);
  posix_spawn_file_actions_addchdir_np(&fa.actions, directory.c_str());
  std::string program = entry.hostPath;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &fa.actions, nullptr, argv, environ);
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    return Fail(r, FromSpawnError(spawned));
  }

  // Host programs end lines with LF alone; the screen needs CR LF to start the next line at
  // its left edge. The host's own output gets the bytes as they came.
  std::array<char, 4096> buffer{};
  std::string screen;
  char previous = 0;
  while (true) {
    const ssize_t n = read(output[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    screen.clear();
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[static_cast<size_t>(i)];
      if (c == '\n' && previous != '\r')
        screen.push_back('\r');
      screen.push_back(c);
      previous = c;
    }
    WriteScreen(screen);
    machine_.host().ConsoleOutput(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  close(output[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    returnCode_ = static_cast<uint16_t>(kEndedNormally | (WEXITSTATUS(status) & 0xFF));
  } else {
    returnCode_ = kEndedByBreak;
  }
}

void Dos::ReturnCode(Regs& r) {
  // DOS clears the code once it has been read.
  r.ax = returnCode_;
  returnCode_ = 0;
}

}  // namespace zentil::machine
