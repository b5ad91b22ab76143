// Kills a process that saves the settings in a loop, with SIGKILL at random moments, and checks after
// every kill that the settings file reads back as a prefix of one save over the complete save before
// it: each write lands whole or not at all, no key is torn or lost, the file is never cut short, and
// the temporary files of killed writes do not pile up.
//
//   settings_kill_test --writer PATH [--kills N] [--seed S] [--dir DIR] [--keep]
//
// The delays are random microseconds drawn from a fixed seed (printed, and given back with --seed),
// spread over one save, so the kills land at every key of the save and inside single writes. The next
// writer takes a killed save up again at the first key it had not written, so the file always holds
// at most two generations and every kill lands somewhere new.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "settings_generation.h"

namespace {

namespace fs = std::filesystem;
using namespace sarvento::reliability;

struct Options {
  std::string writer;
  int kills = 500;
  std::uint64_t seed = 20240615;
  fs::path dir;
  bool keep = false;
};

[[noreturn]] void Usage(const char* argv0) {
  std::fprintf(stderr, "usage: %s --writer PATH [--kills N] [--seed S] [--dir DIR] [--keep]\n", argv0);
  std::exit(64);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage(argv[0]);
      }
      return argv[++i];
    };
    if (a == "--writer") {
      o.writer = next();
    } else if (a == "--kills") {
      o.kills = std::stoi(next());
    } else if (a == "--seed") {
      o.seed = std::stoull(next());
    } else if (a == "--dir") {
      o.dir = next();
    } else if (a == "--keep") {
      o.keep = true;
    } else {
      Usage(argv[0]);
    }
  }
  if (o.writer.empty() || o.kills < 1) {
    Usage(argv[0]);
  }
  return o;
}

struct Writer {
  pid_t pid = -1;
  int out = -1;  // read end of the writer's standard output
};

Writer Start(const std::string& writer, const fs::path& dir, std::int64_t first, std::size_t firstKey,
             std::int64_t last) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::perror("pipe2");
    std::exit(2);
  }
  const std::string d = dir.string(), f = std::to_string(first), k = std::to_string(firstKey),
                    l = std::to_string(last);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    std::vector<char*> args{const_cast<char*>(writer.c_str()), const_cast<char*>(d.c_str()),
                            const_cast<char*>(f.c_str()), const_cast<char*>(k.c_str())};
    if (last > 0) {
      args.push_back(const_cast<char*>(l.c_str()));
    }
    args.push_back(nullptr);
    execv(writer.c_str(), args.data());
    std::perror("execv");
    _exit(127);
  }
  close(fds[1]);
  return Writer{pid, fds[0]};
}

// Waits for the writer's "ready" line; false when it ended first.
bool AwaitReady(const Writer& w) {
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos) {
    const ssize_t n = read(w.out, &c, 1);
    if (n == 1) {
      line += c;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return line == "ready\n";
}

int Reap(Writer& w) {
  int status = 0;
  while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(w.out);
  w = {};
  return status;
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) {
    return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
  }
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

void SleepMicroseconds(std::int64_t us) {
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
  }
}

// Everything in the settings directory besides the settings file: temporary files of writes.
std::vector<std::string> StrayFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != kSettingsFileName) {
      names.push_back(entry.path().filename().string());
    }
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = Parse(argc, argv);
  fs::path root = opt.dir;
  if (root.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/sarvento-kill-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("mkdtemp");
      return 2;
    }
    root = templ;
  }
  const fs::path settings = root / "settings", calibration = root / "calibration";
  const fs::path scratch = ScratchDirectory();
  fs::create_directories(settings);
  fs::create_directories(calibration);
  if (!fs::is_empty(settings)) {
    std::fprintf(stderr, "settings_kill_test: %s is not empty\n", settings.c_str());
    return 2;
  }

  // How long one save takes here (the median of a few, as the disk's speed varies with the load of
  // the machine), so that the delays cover about one save whatever the disk.
  std::vector<std::int64_t> saveTimes;
  for (std::int64_t g = 1; g <= 5; ++g) {
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
      WriteKey(calibration, i, g);
    }
    saveTimes.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(saveTimes.begin(), saveTimes.end());
  const std::int64_t saveUs = saveTimes[saveTimes.size() / 2];
  fs::remove_all(calibration);
  const std::int64_t maxDelayUs = std::max<std::int64_t>(saveUs, 2000);

  std::printf(
      "settings_kill_test: seed %llu, %d kills, delays 0..%lld us (one save of %zu writes takes ~%lld us)\n",
      static_cast<unsigned long long>(opt.seed), opt.kills, static_cast<long long>(maxDelayUs),
      kSaveOrder.size(), static_cast<long long>(saveUs));
  std::printf("settings_kill_test: directory %s\n", root.c_str());
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  std::mt19937_64 rng(opt.seed);
  std::uniform_int_distribution<std::int64_t> delay(0, maxDelayUs);
  std::array<int, kSaveOrder.size() + 1> atKey{};  // kills by the number of keys of the save written
  int withTemp = 0;  // kills after which a temporary file was there that had not been before
  std::size_t maxStray = 0;
  std::string strayNames;
  std::set<std::string> straySeen;

  auto violation = [&](int kill, const std::string& what) {
    std::printf("settings_kill_test: VIOLATION after kill %d: %s\n", kill, what.c_str());
    std::printf("settings_kill_test: invariant violations: 1 (stopped); files kept in %s and %s\n",
                root.c_str(), scratch.c_str());
    return 1;
  };

  SaveState prev = Inspect(settings, scratch).state;
  for (int kill = 1; kill <= opt.kills; ++kill) {
    const std::int64_t us = delay(rng);
    Writer w = Start(opt.writer, settings, prev.NextGeneration(), prev.NextKey(), 0);
    if (!AwaitReady(w)) {
      return violation(kill, "the writer ended before it was ready: " + Describe(Reap(w)));
    }
    SleepMicroseconds(us);
    ::kill(w.pid, SIGKILL);
    const int status = Reap(w);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      return violation(kill, "the writer did not run until the kill: " + Describe(status));
    }

    const std::vector<std::string> stray = StrayFiles(settings);
    maxStray = std::max(maxStray, stray.size());
    bool newStray = false;
    for (const std::string& name : stray) {
      newStray = straySeen.insert(name).second || newStray;
    }
    if (newStray) {
      ++withTemp;
      strayNames = stray.back();
    }
    const Inspection now = Inspect(settings, scratch);
    if (!now.ok) {
      return violation(kill, now.problem);
    }
    if (now.state < prev) {
      return violation(kill, "the file went back from generation " + std::to_string(prev.generation) +
                                 " with " + std::to_string(prev.newKeys) + " keys written to generation " +
                                 std::to_string(now.state.generation) + " with " +
                                 std::to_string(now.state.newKeys));
    }
    ++atKey[now.state.Complete() ? 0 : now.state.newKeys];
    prev = now.state;
  }

  // One save to its end after all the kills: it completes and leaves no temporary file behind.
  const std::int64_t finalGen = prev.NextGeneration();
  Writer last = Start(opt.writer, settings, finalGen, prev.NextKey(), finalGen);
  const int lastStatus = Reap(last);
  if (!WIFEXITED(lastStatus) || WEXITSTATUS(lastStatus) != 0) {
    return violation(opt.kills, "the save after the kills failed: " + Describe(lastStatus));
  }
  const Inspection end = Inspect(settings, scratch);
  if (!end.ok || end.state != SaveState{finalGen, kSaveOrder.size()}) {
    return violation(opt.kills, "the save after the kills did not leave its complete set: " + end.problem);
  }
  const std::vector<std::string> leftover = StrayFiles(settings);

  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
          .count() /
      1000.0;
  std::printf("settings_kill_test: kills %d, invariant violations 0, generations reached %lld, %.1f s\n",
              opt.kills, static_cast<long long>(finalGen), seconds);
  std::printf(
      "settings_kill_test: kills that left a temporary file (landed inside a write): %d; most stray files "
      "at once: %zu%s%s\n",
      withTemp, maxStray, strayNames.empty() ? "" : "; e.g. ", strayNames.c_str());
  std::printf(
      "settings_kill_test: kills by keys of the interrupted save already written (0 = between saves):");
  for (std::size_t k = 0; k < atKey.size(); ++k) {
    std::printf(" %zu:%d", k, atKey[k]);
  }
  std::printf("\n");

  // The files of killed writes are harmless to the settings, but they must not pile up: at most the
  // one of the last killed write may be there, and a save that completes leaves none.
  if (maxStray > 1 || !leftover.empty()) {
    std::printf(
        "settings_kill_test: FAILED: temporary files of killed writes pile up: up to %zu at once, %zu left "
        "after a completed save%s%s\n",
        maxStray, leftover.size(), leftover.empty() ? "" : ", e.g. ",
        leftover.empty() ? "" : leftover[0].c_str());
    std::printf("settings_kill_test: files kept in %s\n", root.c_str());
    fs::remove_all(scratch);
    return 1;
  }
  if (!opt.keep && opt.dir.empty()) {
    fs::remove_all(root);
  }
  fs::remove_all(scratch);
  return 0;
}
