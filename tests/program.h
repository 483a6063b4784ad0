#pragma once

// The end-to-end tests' one way to start a program: runProgram runs it to
// its end with its input from a file (or typed into a pseudo-terminal) and its
// outputs caught; EngineProcess talks with the built engine over pipes, as a
// GUI would. Both start it through spawnProgram.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/search/transposition.h"

// Sanitizer builds' engines hold memory of the sanitizer's beside their own,
// so figures of the engine's memory hold only without one.
#if defined(__SANITIZE_ADDRESS__)
#define VARNOCK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VARNOCK_SANITIZED 1
#endif
#endif

// The engine's whole answer to "uci"; the largest table depends on the build.
inline const std::string UCI_REPLY =
    "id name Varnock\nid author Brisendal\n"
    "option name Hash type spin default 128 min 1 max " +
    std::to_string(TABLE_MAX_MIB) +
    "\n"
    "option name Threads type spin default 1 min 1 max 256\n"
    "option name Clear Hash type button\n"
    "option name Ponder type check default false\n"
    "option name Move Overhead type spin default 0 min 0 max 5000\n"
    "option name MultiPV type spin default 1 min 1 max 256\n"
    "option name UCI_Chess960 type check default false\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1500 min 800 max 2000\n"
    "option name UCI_AnalyseMode type check default false\n"
    "option name UCI_ShowWDL type check default false\n"
    "option name Debug Log File type string default <empty>\n"
    "option name SyzygyPath type string default <empty>\n"
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100\n"
    "option name Syzygy50MoveRule type check default true\n"
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7\n"
    "uciok\n";

struct ProgramRun {
  std::string out, err;
  int status;  // exit status, or -signal when the program was killed
};

// A memory figure of a running process in KiB, from /proc/PID/status: field
// is "VmRSS" (resident) or "VmSize" (address space); 0 where it cannot be read.
inline long processMemoryKiB(pid_t pid, const std::string& field) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return 0;
  const std::string format = field + ": %ld kB";
  long kib = 0;
  char line[256];
  while (std::fgets(line, sizeof(line), status)) {
    if (std::sscanf(line, format.c_str(), &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder, removed again when the test ends.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    static int serial = 0;
    path = std::filesystem::temp_directory_path() /
           ("varnock-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Starts argv[0] (a path) with argv, its standard input, output and error on
// the three descriptors, in cwd (the current folder when empty); a program
// still running after alarmSeconds (0: no limit) is killed. Returns its pid.
inline pid_t spawnProgram(const std::vector<std::string>& argv, const std::array<int, 3>& fds,
                          const std::string& cwd = "", unsigned alarmSeconds = 0) {
  std::vector<std::string> strings = argv;
  std::vector<char*> pointers;
  for (auto& a : strings) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int i = 0; i < 3; i++) dup2(fds[i], i);
    // Every other descriptor of the test runner (pipes to other engines) closes.
    for (int fd = 3; fd < 1024; fd++) close(fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (alarmSeconds > 0) alarm(alarmSeconds);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  return pid;
}

// Runs binary with args in cwd (the current folder when empty). Standard input
// is a file holding input, or with terminal set a pseudo-terminal that input is
// typed into; the outputs go to files. A hung program is killed after a minute.
inline ProgramRun runProgram(const std::string& binary, const std::vector<std::string>& args,
                             const std::string& input, const std::string& cwd = "", bool terminal = false) {
  TempDir dir;
  const std::filesystem::path inPath = dir.path / "in", outPath = dir.path / "out",
                              errPath = dir.path / "err";
  std::ofstream(inPath, std::ios::binary) << input;

  int master = -1;
  std::string slaveName;
  if (terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
      ADD_FAILURE() << "no pseudo-terminal";
      return {"", "", -1};
    }
    slaveName = ptsname(master);
  }

  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), args.begin(), args.end());
  const int in = terminal ? open(slaveName.c_str(), O_RDWR | O_NOCTTY) : open(inPath.c_str(), O_RDONLY);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0) {
    ADD_FAILURE() << "cannot open the run's files";
    return {"", "", -1};
  }
  const pid_t pid = spawnProgram(argv, {in, out, err}, cwd, 60);
  for (int fd : {in, out, err}) close(fd);
  if (terminal) {
    // Typed ahead: the terminal keeps the lines until the program reads them.
    [[maybe_unused]] const ssize_t written = write(master, input.data(), input.size());
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (master >= 0) close(master);
  return {readFile(outPath), readFile(errPath), WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw)};
}

// Drives the built engine over pipes, as a GUI would.
class EngineProcess {
 public:
  // Starts the binary; with a shell prefix ("ulimit -v N; ") it runs through /bin/sh.
  explicit EngineProcess(const std::string& shellPrefix = "", const std::vector<std::string>& args = {}) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    std::string command = shellPrefix + "exec '" VARNOCK_BINARY "'";
    for (const std::string& arg : args) command += " " + arg;
    pid_ = spawnProgram({"/bin/sh", "-c", command}, {in[0], out[1], err[1]});
    close(in[0]);
    close(out[1]);
    close(err[1]);
    toEngine_ = in[1];
    fromEngine_ = out[0];
    errors_ = err[0];
  }
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {toEngine_, fromEngine_, errors_}) {
      if (fd >= 0) close(fd);
    }
  }

  [[nodiscard]] bool started() const { return pid_ > 0; }
  [[nodiscard]] pid_t pid() const { return pid_; }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t written = write(toEngine_, text.data(), text.size());
  }

  // Next line of standard output, or nothing once timeoutMs has passed or the output ended.
  std::optional<std::string> readLine(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) return std::nullopt;
      pollfd fd{fromEngine_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(fromEngine_, chunk, sizeof(chunk));
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Lines up to and including the first that starts with prefix; the last
  // element is that line, or the lines end without it on timeout.
  std::vector<std::string> readUntil(const std::string& prefix, int timeoutMs = 60000) {
    std::vector<std::string> lines;
    while (auto line = readLine(timeoutMs)) {
      lines.push_back(*line);
      if (line->starts_with(prefix)) break;
    }
    return lines;
  }

  // Closes the engine's input and waits for it; returns its exit status. An
  // engine that has not ended after timeoutMs is killed (status 128 + 9).
  int finish(int timeoutMs = 60000) {
    if (toEngine_ >= 0) {
      close(toEngine_);
      toEngine_ = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(2000);
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // Everything written to standard output and standard error until the end.
  std::string remainingOutput() { return drain(fromEngine_, buffer_); }
  std::string errorOutput() {
    std::string none;
    return drain(errors_, none);
  }

 private:
  static std::string drain(int fd, std::string& buffer) {
    std::string text = buffer;
    buffer.clear();
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<std::size_t>(n));
    return text;
  }

  pid_t pid_ = -1;
  int status_ = -1;
  int toEngine_ = -1;
  int fromEngine_ = -1;
  int errors_ = -1;
  std::string buffer_;
};
