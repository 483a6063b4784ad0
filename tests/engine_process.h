#pragma once

// Drives the built engine over pipes, as a GUI would.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class EngineProcess {
 public:
  // Starts the binary; with a shell prefix ("ulimit -v N; ") it runs through /bin/sh.
  explicit EngineProcess(const std::string& shellPrefix = "", const std::vector<std::string>& args = {}) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      std::string command = shellPrefix + "exec '" VARNOCK_BINARY "'";
      for (const std::string& arg : args) command += " " + arg;
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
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
