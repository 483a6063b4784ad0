#include "platform/output.h"

#include <cstdio>

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif
#endif

namespace {

void writeOut(std::string_view lines) {
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  std::fflush(stdout);
}

void writeErr(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

#if !defined(__EMSCRIPTEN__)

// Raw descriptor writes, not a stream: the input thread may be logging while
// the process exits, and no stream lock may be held then.
struct DebugLog {
  std::mutex mutex;  // orders the entries as the lines went out, and guards descriptor
  int descriptor = -1;
};

// Never destroyed, for the same reason.
DebugLog& Log = *new DebugLog;

// The cheap test every write makes; the descriptor itself is read under the lock.
std::atomic<bool> LogOpen{false};

// "2025-06-01T12:34:56.789Z ", in UTC.
void appendTime(std::string& entry, std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto now = floor<milliseconds>(when);
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[48];
  std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  entry += text;
}

void writeDescriptor(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
#if defined(_WIN32)
    const long written = _write(descriptor, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
    const long written = static_cast<long>(write(descriptor, bytes.data(), bytes.size()));
#endif
    if (written < 0 && errno == EINTR) continue;
    // A full disk loses entries, never a reply.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// One entry per line of text ("TIME DIRECTION LINE"), in one write. Log.mutex held.
void appendEntries(std::string_view direction, std::string_view text,
                   std::chrono::system_clock::time_point when = std::chrono::system_clock::now()) {
  if (Log.descriptor < 0) return;
  std::string entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    appendTime(entries, when);
    entries += direction;
    entries += line;
    entries += '\n';
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  writeDescriptor(Log.descriptor, entries);
}

void closeLog() {
  if (Log.descriptor < 0) return;
#if defined(_WIN32)
  _close(Log.descriptor);
#else
  close(Log.descriptor);
#endif
  Log.descriptor = -1;
  LogOpen.store(false, std::memory_order_relaxed);
}

#endif

}  // namespace

#if defined(__EMSCRIPTEN__)

void writeLines(std::string_view lines) { writeOut(lines); }
void writeDiagnostic(std::string_view line) { writeErr(line); }
void logInputLine(std::string_view, std::chrono::system_clock::time_point) {}

#else

void writeLines(std::string_view lines) {
  if (!LogOpen.load(std::memory_order_relaxed)) {
    writeOut(lines);
    return;
  }
  const std::lock_guard lock(Log.mutex);
  writeOut(lines);
  appendEntries("out ", lines);
}

void writeDiagnostic(std::string_view line) {
  if (!LogOpen.load(std::memory_order_relaxed)) {
    writeErr(line);
    return;
  }
  const std::lock_guard lock(Log.mutex);
  writeErr(line);
  appendEntries("err ", line);
}

void logInputLine(std::string_view line, std::chrono::system_clock::time_point arrival) {
  if (!LogOpen.load(std::memory_order_relaxed)) return;
  const std::lock_guard lock(Log.mutex);
  // An empty line is a line read all the same.
  appendEntries("in  ", line.empty() ? std::string_view("\n") : line, arrival);
}

std::string setDebugLog(std::string_view path) {
  const std::lock_guard lock(Log.mutex);
  closeLog();
  if (path.empty() || path == "<empty>") return {};
  const std::string name(path);
#if defined(_WIN32)
  const int descriptor =
      _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
  const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
#endif
  if (descriptor < 0) return "cannot open '" + name + "': " + std::strerror(errno);
  Log.descriptor = descriptor;
  LogOpen.store(true, std::memory_order_relaxed);
  return {};
}

#endif
