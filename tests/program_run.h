#pragma once

// Runs a program to its end with its input from a file (or typed into a
// pseudo-terminal) and its outputs caught, for the end-to-end tests.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/transposition.h"

// The engine's whole answer to "uci"; the largest table depends on the build.
inline const std::string UCI_REPLY =
    "id name Varnock\nid author Brisendal\n"
    "option name Hash type spin default 128 min 1 max " +
    std::to_string(TABLE_MAX_MIB) +
    "\n"
    "option name Clear Hash type button\n"
    "option name Ponder type check default false\n"
    "option name Move Overhead type spin default 0 min 0 max 5000\n"
    "uciok\n";

struct ProgramRun {
  std::string out, err;
  int status;  // exit status, or -signal when the program was killed
};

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

  std::vector<std::string> argvStrings = {binary};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = terminal ? open(slaveName.c_str(), O_RDWR | O_NOCTTY) : open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    alarm(60);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (terminal) {
    // Typed ahead: the terminal keeps the lines until the program reads them.
    [[maybe_unused]] const ssize_t written = write(master, input.data(), input.size());
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (master >= 0) close(master);
  return {readFile(outPath), readFile(errPath), WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw)};
}
