#include "host/export/run_export.h"

#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/export/walk.h"
#include "machine/dos/packs/packs.h"

namespace zentil::host {

namespace {

using Kind = ExportOutcome::Kind;

ExportSource SourceOf(const ExportJob& job, const std::shared_ptr<machine::PackStore>& packs) {
  return {job.source, job.hostDirectory, job.dosDirectory, job.dosName, packs, job.onlyArt};
}

// Past eight threads a picture is done no sooner (the drawing on the main thread is the rest),
// while every thread holds a segment and a deflate state: the 750 KB scroller takes 15 MB at
// eight and 20 MB at fifteen.
constexpr unsigned kMaxCompressionThreads = 8;

// Every line the command writes about itself or a file begins with its name.
const std::string kPrefix = "zentil-export: ";

// What the user sees while files are done: a bar redrawn in place on a terminal, a line a file
// otherwise; failures and skips always get their own line.
class Progress {
 public:
  Progress(std::ostream& err, bool terminal, bool quiet, size_t total)
      : err_(err), terminal_(terminal), quiet_(quiet), total_(total) {}

  void Done(const ExportJob& job, const ExportOutcome& outcome) {
    ++done_;
    switch (outcome.kind) {
      case Kind::kWritten:
        ++counts.written;
        break;
      case Kind::kSkipped:
        ++counts.skipped;
        break;
      case Kind::kFailed:
        ++counts.failed;
        break;
    }
    if (outcome.kind == Kind::kFailed)
      Line(kPrefix + outcome.reason);
    else if (outcome.kind == Kind::kSkipped && !quiet_)
      Line(kPrefix + "Skipped " + job.source.string() + ": " + outcome.reason);
    else if (!quiet_ && !terminal_)
      // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) in the copy
      // inlined from `"[" + std::to_string(n)`.
      Line(std::string(kPrefix)
               .append(1, '[')
               .append(std::to_string(done_))
               .append(1, '/')
               .append(std::to_string(total_))
               .append("] ")
               .append(job.source.string()));
    if (terminal_ && !quiet_)
      Bar(job.source.filename().string());
  }

  // A line that is not about one of the files.
  void Line(const std::string& text) {
    if (barShown_)
      err_ << "\r\033[K";
    err_ << text << "\n";
    barShown_ = false;
  }

  void Finish() {
    if (barShown_)
      err_ << "\r\033[K";
    barShown_ = false;
    err_.flush();
  }

  ExportCounts counts;

 private:
  void Bar(const std::string& name) {
    constexpr size_t kBarWidth = 30;
    const size_t filled = total_ == 0 ? kBarWidth : done_ * kBarWidth / total_;
    std::string bar(filled, '#');
    bar.append(kBarWidth - filled, '.');
    err_ << "\r\033[K[" << bar << "] " << done_ << "/" << total_ << " " << name;
    err_.flush();
    barShown_ = true;
  }

  std::ostream& err_;
  bool terminal_;
  bool quiet_;
  size_t total_;
  size_t done_ = 0;
  bool barShown_ = false;
};

// One finished file as a worker reports it: "index kind reason\n", short enough to reach the
// pipe in one piece whatever the other workers write.
std::string Record(size_t index, const ExportOutcome& outcome) {
  std::string reason = outcome.reason;
  for (char& c : reason) {
    if (c == '\n')
      c = ' ';
  }
  std::string record =
      std::to_string(index) + " " + std::to_string(static_cast<int>(outcome.kind)) + " " + reason;
  if (record.size() > PIPE_BUF - 1)
    record.resize(PIPE_BUF - 1);
  return record + "\n";
}

bool ParseRecord(const std::string& line, size_t& index, ExportOutcome& outcome) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  if (second == std::string::npos)
    return false;
  index = std::stoul(line.substr(0, first));
  outcome.kind = static_cast<Kind>(std::stoi(line.substr(first + 1, second - first - 1)));
  outcome.reason = line.substr(second + 1);
  return true;
}

// False when the bytes could not all be written: the reading end is gone.
bool WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// Each file's machine uses the program's global state, so files run side by side only in
// processes of their own. Workers take the next file from a counter they share and report each
// outcome through one pipe.
void RunInWorkers(const std::vector<ExportJob>& jobs, const ExportSettings& settings,
                  const std::shared_ptr<machine::PackStore>& packs, unsigned workers,
                  Progress& progress) {
  void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  int fds[2] = {-1, -1};
  if (shared == MAP_FAILED || pipe(fds) != 0) {
    progress.Line(kPrefix + "cannot start worker processes; exporting in one");
    for (const ExportJob& job : jobs)
      progress.Done(job, ExportFile(SourceOf(job, packs), {job.output, nullptr}, settings));
    if (shared != MAP_FAILED)
      munmap(shared, sizeof(std::atomic<size_t>));
    return;
  }
  auto* next = new (shared) std::atomic<size_t>(0);
  std::fflush(nullptr);
  // Each worker takes the walk's listings with it and reads members through files of its own.
  packs->Release();
  const pid_t parent = getpid();
  std::vector<pid_t> children;
  for (unsigned w = 0; w < workers; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A worker ends with the command: when the parent is killed, the workers are told as if
      // they were (their pictures under way are removed), and one that finds its reports unread
      // stops too, so no worker goes on exporting for nobody.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent)
        _exit(1);
      close(fds[0]);
      for (;;) {
        const size_t i = next->fetch_add(1);
        if (i >= jobs.size())
          break;
        const ExportJob& job = jobs[i];
        if (!WriteAll(fds[1], Record(i, ExportFile(SourceOf(job, packs), {job.output, nullptr},
                                                   settings)))) {
          break;
        }
      }
      close(fds[1]);
      _exit(0);
    }
    if (pid > 0)
      children.push_back(pid);
  }
  close(fds[1]);

  std::vector<bool> reported(jobs.size(), false);
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      size_t index = 0;
      ExportOutcome outcome;
      if (ParseRecord(pending.substr(0, end), index, outcome) && index < jobs.size() &&
          !reported[index]) {
        reported[index] = true;
        progress.Done(jobs[index], outcome);
      }
      pending.erase(0, end + 1);
    }
  }
  close(fds[0]);
  std::string ending;
  for (const pid_t pid : children) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
      ending = "its worker process ended on signal " + std::to_string(WTERMSIG(status));
  }
  if (children.empty())
    ending = "no worker process could be started";
  // A file whose worker died before it reported is a failure, never a silent gap.
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!reported[i]) {
      progress.Done(jobs[i],
                    {Kind::kFailed, "Cannot export " + jobs[i].source.string() + ": " +
                                        (ending.empty() ? "its worker process ended" : ending)});
    }
  }
  munmap(shared, sizeof(std::atomic<size_t>));
}

// Why -o NAME.png, the picture of a single file, does not fit the paths named; empty when it
// does.
std::string WhyNotOnePicture(const ExportOptions& options) {
  if (options.paths.size() != 1)
    return std::to_string(options.paths.size()) + " paths are named";
  const std::string& path = options.paths.front();
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored))
    return path + " is a folder";
  if (machine::IsPackName(std::filesystem::path(path).filename().string()))
    return path + " is a pack, a folder of files";
  return {};
}

bool NamesAPicture(const std::string& output) {
  if (output.size() <= 4)
    return false;
  std::string end = output.substr(output.size() - 4);
  for (char& c : end)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::error_code ignored;
  // An existing folder of that name stays the folder the pictures go to.
  return end == ".png" && !std::filesystem::is_directory(output, ignored);
}

}  // namespace

int RunExport(const ExportOptions& options, std::ostream& err, bool terminal,
              ExportCounts* counts) {
  const auto start = std::chrono::steady_clock::now();
  const bool toStandardOutput = options.output == "-";
  const bool toOnePicture = !toStandardOutput && NamesAPicture(options.output);
  WalkOptions walk;
  walk.recursive = options.recursive;
  walk.all = options.all;
  if (toOnePicture) {
    if (const std::string why = WhyNotOnePicture(options); !why.empty()) {
      err << kPrefix << "-o " << options.output << " names the picture of a single file, but "
          << why << "; give -o a folder for their pictures\n";
      return kExitUsage;
    }
    std::error_code ignored;
    if (std::filesystem::equivalent(options.output, options.paths.front(), ignored)) {
      err << kPrefix << "-o " << options.output << " is the file being exported; its picture "
          << "would replace it\n";
      return kExitUsage;
    }
  } else if (!toStandardOutput) {
    std::error_code ignored;
    if (std::filesystem::exists(options.output, ignored) &&
        !std::filesystem::is_directory(options.output, ignored)) {
      err << kPrefix << "-o " << options.output
          << " is a file, not a folder for the pictures (a picture of a single file is "
             "named NAME.png)\n";
      return kExitUsage;
    }
    walk.outputDir = options.output;
  }
  const std::shared_ptr<machine::PackStore> packs =
      options.packs ? options.packs : std::make_shared<machine::PackStore>();
  JobList list = CollectJobs(options.paths, walk, *packs);
  if (!list.refusal.empty()) {
    err << kPrefix << list.refusal << "\n";
    return kExitUsage;
  }
  if (toStandardOutput && list.jobs.size() + list.failures.size() != 1) {
    err << kPrefix << "-o - writes a single picture, but " << list.jobs.size()
        << " files were found\n";
    return kExitUsage;
  }
  if (toOnePicture) {
    for (ExportJob& job : list.jobs)
      job.output = options.output;
  }

  Progress progress(err, terminal, options.quiet, list.jobs.size());
  for (const std::string& failure : list.failures)
    progress.Line(kPrefix + failure);

  const unsigned cores =
      options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  unsigned jobs = cores;
  if (jobs > list.jobs.size())
    jobs = static_cast<unsigned>(list.jobs.size());
  // Cores that no file of its own would keep busy help compress the pictures of those that run,
  // up to kMaxCompressionThreads for one picture: a single long scroller gets eight.
  ExportSettings settings = options.settings;
  settings.compression.threads = std::clamp(cores / std::max(1u, jobs), 1u, kMaxCompressionThreads);

  if (toStandardOutput) {
    for (const ExportJob& job : list.jobs)
      progress.Done(job, ExportFile(SourceOf(job, packs), {{}, stdout}, settings));
  } else if (jobs <= 1) {
    for (const ExportJob& job : list.jobs)
      progress.Done(job, ExportFile(SourceOf(job, packs), {job.output, nullptr}, settings));
  } else {
    RunInWorkers(list.jobs, settings, packs, jobs, progress);
  }

  ExportCounts total = progress.counts;
  total.failed += list.failures.size();
  progress.Finish();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char summary[200];
  std::snprintf(summary, sizeof summary,
                "zentil-export: %zu written, %zu skipped (not art), %zu failed, in %.2f s\n",
                total.written, total.skipped, total.failed, seconds);
  err << summary;
  err.flush();
  if (counts != nullptr)
    *counts = total;
  return total.failed > 0 ? kExitSomeFailed : kExitAllWritten;
}

}  // namespace zentil::host
