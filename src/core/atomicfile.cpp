#include "core/atomicfile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

namespace sarvento {

namespace fs = std::filesystem;

namespace {

// A write beyond the process's file-size limit (ulimit -f) raises SIGXFSZ, whose default action ends
// the process. While a settings file is written the signal is blocked in the writing thread only, so
// write() fails with EFBIG instead and the failure is reported as a failed write; a SIGXFSZ that the
// write itself raised is then discarded, and the thread's signal mask is restored. The process-wide
// disposition of the signal is never touched.
class FileSizeSignalBlock {
 public:
  FileSizeSignalBlock() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signal_, &previousMask_);
    wasPending_ = IsPending();
  }
  ~FileSizeSignalBlock() {
    if (!wasPending_ && IsPending()) {
      const timespec noWait{};
      sigtimedwait(&signal_, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
  FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;

 private:
  static bool IsPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
  }

  sigset_t signal_{};
  sigset_t previousMask_{};
  bool wasPending_ = false;
};

// Temporary files of writers that were killed before they could rename or remove theirs. The name
// carries the writer's process id; a file whose process no longer exists is removed, so killed writes
// leave at most their own last file behind instead of piling up.
void RemoveStaleTemporaries(const fs::path& target) {
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Appended piece by piece here and below: g++ 12 warns falsely (-Wrestrict) on "literal" + temporary.
  const std::string prefix = std::string(".").append(target.filename().string()).append(".");
  constexpr std::string_view suffix = ".tmp";
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 ||
        middle.find_first_not_of("0123456789-") != std::string::npos) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(middle.substr(0, dash)));
    if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
      ::unlink(it->path().c_str());
    }
  }
}

// The temporary file beside the settings file; removed again unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      path_ = directory / std::string(".")
                              .append(target.filename().string())
                              .append(".")
                              .append(std::to_string(::getpid()))
                              .append("-")
                              .append(std::to_string(counter++))
                              .append(".tmp");
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) {
        break;
      }
    }
  }
  ~TemporaryFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!renamed_ && created()) {
      ::unlink(path_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return fd_ >= 0 || closed_; }

  bool Write(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t put = ::write(fd_, text.data(), text.size());
      if (put < 0) {
        if (errno == EINTR) {
          continue;
        }
        return false;
      }
      text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  }

  void KeepMode(mode_t mode) const { ::fchmod(fd_, mode); }

  bool SyncAndClose() {
    const bool synced = ::fsync(fd_) == 0;
    const bool closedCleanly = ::close(fd_) == 0;
    fd_ = -1;
    closed_ = true;
    return synced && closedCleanly;
  }

  bool RenameTo(const fs::path& target) {
    renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
    return renamed_;
  }

 private:
  fs::path path_;
  int fd_ = -1;
  bool closed_ = false;
  bool renamed_ = false;
};

void SyncDirectory(const fs::path& file) {
  const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    // Best effort: the new file is already in place, and some file systems refuse to sync a
    // directory. A failure here is no reason to report the write as failed.
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

ReadOutcome ReadWholeFile(const fs::path& path, std::string& text, mode_t* mode) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kFailed;
  }
  text.clear();
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    if (mode != nullptr) {
      *mode = info.st_mode & 07777;
    }
    if (S_ISREG(info.st_mode)) {
      text.reserve(static_cast<std::size_t>(std::min<off_t>(info.st_size, off_t{1} << 24)));
    }
  }
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return ReadOutcome::kFailed;
    }
  }
  ::close(fd);
  return ReadOutcome::kRead;
}

fs::path ResolveLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) {
      break;
    }
    const fs::path link = fs::read_symlink(path, error);
    if (error) {
      break;
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

bool ReplaceFile(const fs::path& target, std::string_view text, std::optional<mode_t> mode) {
  const FileSizeSignalBlock blockFileSizeSignal;
  RemoveStaleTemporaries(target);
  TemporaryFile temporary(target);
  if (!temporary.created()) {
    return false;
  }
  if (mode) {
    temporary.KeepMode(*mode);
  }
  if (!temporary.Write(text) || !temporary.SyncAndClose() || !temporary.RenameTo(target)) {
    return false;
  }
  SyncDirectory(target);
  return true;
}

}  // namespace sarvento
