#include "host/export/run_export.h"

#include <poll.h>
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/export/archive_outputs.h"
#include "host/export/path_list.h"
#include "host/export/report.h"
#include "host/export/up_to_date.h"
#include "host/export/walk.h"
#include "machine/dos/packs/packs.h"

namespace zentil::host {

namespace {

using Kind = ExportOutcome::Kind;

ExportSource SourceOf(const ExportJob& job, const std::shared_ptr<machine::PackStore>& packs) {
  return {job.source, job.hostDirectory, job.dosDirectory, job.dosName, packs, job.onlyArt};
}

ExportTarget TargetOf(const ExportJob& job) {
  return {job.output, nullptr, job.thumbnail};
}

// What becomes of each file's outcome: job `index` is done.
using OnDone = std::function<void(size_t index, const ExportOutcome& outcome)>;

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
      case Kind::kUpToDate:
        // Counted in the summary; a line or a bar for each would bury the files that change.
        ++counts.upToDate;
        return;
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
// processes of their own. Workers take the next of `order` (indices into `jobs`) from a counter
// they share and report each outcome through a pipe of their own, so that a report of any length
// (a SAUCE record's comments) reaches the command whole.
void RunInWorkers(const std::vector<ExportJob>& jobs, const std::vector<size_t>& order,
                  const ExportSettings& settings, const std::shared_ptr<machine::PackStore>& packs,
                  unsigned workers, Progress& progress, const OnDone& done) {
  void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  const auto inThisProcess = [&] {
    progress.Line(kPrefix + "cannot start worker processes; exporting in one");
    for (const size_t i : order)
      done(i, ExportFile(SourceOf(jobs[i], packs), TargetOf(jobs[i]), settings));
  };
  if (shared == MAP_FAILED) {
    inThisProcess();
    return;
  }
  auto* next = new (shared) std::atomic<size_t>(0);
  std::fflush(nullptr);
  // Each worker takes the walk's listings with it and reads members through files of its own.
  packs->Release();
  const pid_t parent = getpid();
  std::vector<pid_t> children;
  std::vector<int> reports;  // the reading end of each worker's pipe
  for (unsigned w = 0; w < workers; ++w) {
    int fds[2] = {-1, -1};
    if (pipe(fds) != 0)
      break;
    const pid_t pid = fork();
    if (pid == 0) {
      // A worker ends with the command: when the parent is killed, the workers are told as if
      // they were (their pictures under way are removed), and one that finds its reports unread
      // stops too, so no worker goes on exporting for nobody.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent)
        _exit(1);
      close(fds[0]);
      for (const int other : reports)
        close(other);
      for (;;) {
        const size_t at = next->fetch_add(1);
        if (at >= order.size())
          break;
        const size_t i = order[at];
        if (!WriteAll(fds[1], ReportLine(i, ExportFile(SourceOf(jobs[i], packs), TargetOf(jobs[i]),
                                                       settings)))) {
          break;
        }
      }
      close(fds[1]);
      _exit(0);
    }
    close(fds[1]);
    if (pid > 0) {
      children.push_back(pid);
      reports.push_back(fds[0]);
    } else {
      close(fds[0]);
    }
  }

  if (children.empty()) {
    munmap(shared, sizeof(std::atomic<size_t>));
    inThisProcess();
    return;
  }

  std::vector<bool> reported(jobs.size(), false);
  std::vector<std::string> pending(reports.size());
  std::vector<pollfd> polled;
  for (const int fd : reports)
    polled.push_back({fd, POLLIN, 0});
  char buffer[65536];
  for (size_t open = polled.size(); open > 0;) {
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (size_t w = 0; w < polled.size(); ++w) {
      if (polled[w].fd < 0 || polled[w].revents == 0)
        continue;
      const ssize_t n = read(polled[w].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        // The worker is done, or gone with a report cut short, which is then never taken.
        close(polled[w].fd);
        polled[w].fd = -1;
        --open;
        continue;
      }
      std::string& lines = pending[w];
      lines.append(buffer, static_cast<size_t>(n));
      size_t from = 0;
      for (size_t end; (end = lines.find('\n', from)) != std::string::npos; from = end + 1) {
        size_t index = 0;
        ExportOutcome outcome;
        if (ParseReportLine(std::string_view(lines).substr(from, end - from), &index, &outcome) &&
            index < jobs.size() && !reported[index]) {
          reported[index] = true;
          done(index, outcome);
        }
      }
      lines.erase(0, from);
    }
  }
  std::string ending;
  for (const pid_t pid : children) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
      ending = "its worker process ended on signal " + std::to_string(WTERMSIG(status));
  }
  // A file whose worker died before it reported is a failure, never a silent gap.
  for (const size_t i : order) {
    if (!reported[i]) {
      done(i, {Kind::kFailed,
               "Cannot export " + jobs[i].source.string() + ": " +
                   (ending.empty() ? "its worker process ended" : ending),
               {}});
    }
  }
  munmap(shared, sizeof(std::atomic<size_t>));
}

// The paths of --files-from, or the line that says why they cannot be read.
bool ReadListedPaths(const ExportOptions& options, std::vector<std::string>* paths,
                     std::string* line) {
  const char separator = options.nulSeparated ? '\0' : '\n';
  if (options.filesFrom == "-") {
    *paths = ReadPathList(std::cin, separator);
    if (std::cin.bad()) {
      *line = "zentil-export: cannot read the list of paths from standard input";
      return false;
    }
    return true;
  }
  std::ifstream in(options.filesFrom, std::ios::binary);
  if (!in) {
    *line = "zentil-export: cannot read the list of paths " + options.filesFrom + ": " +
            std::strerror(errno);
    return false;
  }
  *paths = ReadPathList(in, separator);
  if (in.bad()) {
    *line = "zentil-export: cannot read the list of paths " + options.filesFrom;
    return false;
  }
  return true;
}

// Keeps the files and failures of `shard` alone.
void KeepShard(JobList& list, const Shard& shard) {
  std::erase_if(list.jobs, [&](const ExportJob& job) { return !InShard(job.relative, shard); });
  std::erase_if(list.failures,
                [&](const WalkFailure& failure) { return !InShard(failure.relative, shard); });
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
    if (!options.filesFrom.empty() || options.settings.thumbnailWidth != 0 || options.gallery) {
      err << kPrefix << "-o " << options.output << " names the picture of a single file; "
          << "--files-from, --thumbnails and --gallery need a folder for the pictures\n";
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
    walk.thumbnails = options.settings.thumbnailWidth != 0;
  }
  if (!options.filesFrom.empty()) {
    std::string line;
    if (!ReadListedPaths(options, &walk.listed, &line)) {
      err << line << "\n";
      return kExitUsage;
    }
  }
  const std::shared_ptr<machine::PackStore> packs =
      options.packs ? options.packs : std::make_shared<machine::PackStore>();
  JobList list = CollectJobs(options.paths, walk, *packs);
  if (!list.refusal.empty()) {
    err << kPrefix << list.refusal << "\n";
    return kExitUsage;
  }
  if (options.shard.count > 1)
    KeepShard(list, options.shard);
  if (toStandardOutput && list.jobs.size() + list.failures.size() != 1) {
    err << kPrefix << "-o - writes a single picture, but " << list.jobs.size()
        << " files were found\n";
    return kExitUsage;
  }
  if (toOnePicture) {
    for (ExportJob& job : list.jobs)
      job.output = options.output;
  }
  ArchiveOutputs outputs(options, list);
  std::string unwritable;
  const std::filesystem::path folder = toStandardOutput ? std::filesystem::path()
                                       : toOnePicture
                                           ? std::filesystem::path(options.output).parent_path()
                                           : std::filesystem::path(options.output);
  if (!outputs.Check(folder, &unwritable)) {
    err << unwritable << "\n";
    return kExitSomeFailed;
  }

  Progress progress(err, terminal, options.quiet, list.jobs.size());
  for (const WalkFailure& failure : list.failures)
    progress.Line(kPrefix + failure.line);
  const OnDone done = [&](size_t index, const ExportOutcome& outcome) {
    progress.Done(list.jobs[index], outcome);
    outputs.Done(index, outcome);
  };

  ExportSettings settings = options.settings;
  // The files to export: with --update, those whose pictures are not up to date.
  std::vector<size_t> order;
  const std::string settingsKey = SettingsKey(settings);
  for (size_t i = 0; i < list.jobs.size(); ++i) {
    const ExportJob& job = list.jobs[i];
    ExportOutcome kept{Kind::kUpToDate, {}, {}};
    if (options.update &&
        UpToDate({job.stamp, job.output, job.thumbnail, settings.thumbnailWidth, settingsKey},
                 &kept.facts)) {
      done(i, kept);
    } else {
      order.push_back(i);
    }
  }

  const unsigned cores =
      options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  unsigned jobs = cores;
  if (jobs > order.size())
    jobs = static_cast<unsigned>(order.size());
  // Cores that no file of its own would keep busy help compress the pictures of those that run,
  // up to kMaxCompressionThreads for one picture: a single long scroller gets eight.
  settings.compression.threads = std::clamp(cores / std::max(1u, jobs), 1u, kMaxCompressionThreads);

  if (toStandardOutput) {
    for (const size_t i : order)
      done(i, ExportFile(SourceOf(list.jobs[i], packs), {{}, stdout, {}}, settings));
  } else if (jobs <= 1) {
    for (const size_t i : order)
      done(i, ExportFile(SourceOf(list.jobs[i], packs), TargetOf(list.jobs[i]), settings));
  } else {
    RunInWorkers(list.jobs, order, settings, packs, jobs, progress, done);
  }

  ExportCounts total = progress.counts;
  total.failed += list.failures.size();
  progress.Finish();
  const std::vector<std::string> unwritten = outputs.Finish();
  for (const std::string& line : unwritten)
    err << line << "\n";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char summary[240];
  if (options.update) {
    std::snprintf(summary, sizeof summary,
                  "zentil-export: %zu written, %zu up to date, %zu skipped (not art), %zu failed, "
                  "in %.2f s\n",
                  total.written, total.upToDate, total.skipped, total.failed, seconds);
  } else {
    std::snprintf(summary, sizeof summary,
                  "zentil-export: %zu written, %zu skipped (not art), %zu failed, in %.2f s\n",
                  total.written, total.skipped, total.failed, seconds);
  }
  err << summary;
  err.flush();
  if (counts != nullptr)
    *counts = total;
  return total.failed > 0 || !unwritten.empty() ? kExitSomeFailed : kExitAllWritten;
}

}  // namespace zentil::host
