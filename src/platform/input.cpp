#include "platform/input.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/output.h"

std::atomic<bool> InputArrived{false};

namespace {

// A line longer than this is cut, so no input can exhaust the memory; the
// longest real line (a game's whole move list) is far shorter.
[[maybe_unused]] constexpr std::size_t MAX_LINE_LENGTH = std::size_t{16} << 20;

// A line and when it came, for the debug log, which has it when it is taken.
struct QueuedLine {
  std::string text;
  std::chrono::system_clock::time_point arrival;
};

struct LineQueue {
  std::mutex mutex;
  std::condition_variable arrival;
  std::deque<QueuedLine> lines;
  bool ended = false;
  bool started = false;
  bool quit = false;  // quit was taken: every later line goes unread
  // Counts lines and the end as they come; a waiting search wakes when it
  // differs from what it last saw.
  unsigned long arrivals = 0;
  unsigned long seenArrivals = 0;
#if !defined(__EMSCRIPTEN__)
  std::thread sessionReader;  // startInputSession's, joined by endInputSession
#endif
};

// Never destroyed: the reader may still use it while the process exits.
LineQueue& Queue = *new LineQueue;

// The reader thread's side; the web build, which has no such thread, leaves it out.
#if !defined(__EMSCRIPTEN__)
void push(std::string&& line) {
  const auto arrival = std::chrono::system_clock::now();
  {
    const std::lock_guard lock(Queue.mutex);
    if (Queue.quit) return;
    Queue.lines.push_back(QueuedLine{std::move(line), arrival});
    Queue.arrivals++;
  }
  InputArrived.store(true, std::memory_order_release);
  Queue.arrival.notify_all();
}

void end() {
  {
    const std::lock_guard lock(Queue.mutex);
    Queue.ended = true;
    Queue.arrivals++;
  }
  InputArrived.store(true, std::memory_order_release);
  Queue.arrival.notify_all();
}

// Raw reads, not the C library's stream: the process may exit while this
// thread blocks here, and no stream lock may be held then.
long readSome(int descriptor, char* buffer, unsigned size) {
#if defined(_WIN32)
  return _read(descriptor, buffer, size);
#else
  return static_cast<long>(read(descriptor, buffer, size));
#endif
}

void readLines(int descriptor) {
  std::string line;
  bool cut = false;
  char buffer[4096];
  for (;;) {
    const long n = readSome(descriptor, buffer, sizeof(buffer));
    if (n <= 0) break;
    for (long i = 0; i < n; i++) {
      const char c = buffer[i];
      if (c == '\n') {
        // A line ends at its first carriage return.
        if (const std::size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
        push(std::move(line));
        line.clear();
        cut = false;
      } else if (line.size() < MAX_LINE_LENGTH) {
        line.push_back(c);
      } else if (!cut) {
        writeDiagnostic("input line longer than " + std::to_string(MAX_LINE_LENGTH) +
                        " bytes: the rest is dropped");
        cut = true;
      }
    }
  }
  if (!line.empty()) {
    if (const std::size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
    push(std::move(line));
  }
  end();
}
#endif

[[nodiscard]] std::string_view commandWord(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = line.find_first_of(" \t", begin);
  return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

}  // namespace

void startInputThread() {
#if !defined(__EMSCRIPTEN__)
  const std::lock_guard lock(Queue.mutex);
  if (Queue.started) return;
  Queue.started = true;
  // Never joined: at quit the process ends while it may still wait for input.
  std::thread(readLines, 0).detach();
#endif
}

#if !defined(__EMSCRIPTEN__)
void startInputSession(int descriptor) {
  const std::lock_guard lock(Queue.mutex);
  Queue.lines.clear();
  Queue.ended = false;
  Queue.quit = false;
  Queue.arrivals = 0;
  Queue.seenArrivals = 0;
  InputArrived.store(false, std::memory_order_relaxed);
  Queue.started = true;
  Queue.sessionReader = std::thread(readLines, descriptor);
}

void endInputSession() {
  Queue.sessionReader.join();
  const std::lock_guard lock(Queue.mutex);
  Queue.started = false;
}
#endif

bool inputThreadStarted() {
  const std::lock_guard lock(Queue.mutex);
  return Queue.started;
}

bool takeInputLine(std::string& line) {
  std::unique_lock lock(Queue.mutex);
  Queue.arrival.wait(lock, [] { return !Queue.lines.empty() || Queue.ended; });
  Queue.seenArrivals = Queue.arrivals;
  if (Queue.lines.empty()) return false;
  line = std::move(Queue.lines.front().text);
  const auto arrival = Queue.lines.front().arrival;
  Queue.lines.pop_front();
  lock.unlock();
  logInputLine(line, arrival);
  return true;
}

SearchSignals takeSearchSignals() {
  SearchSignals signals;
  const std::lock_guard lock(Queue.mutex);
  InputArrived.store(false, std::memory_order_relaxed);
  Queue.seenArrivals = Queue.arrivals;
  signals.inputEnded = Queue.ended;
  signals.quit = Queue.quit;
  bool beforeNextGo = true;
  for (auto it = Queue.lines.begin(); it != Queue.lines.end();) {
    const std::string_view word = commandWord(it->text);
    bool taken = true;
    if (word == "quit") {
      // Nothing after quit is answered.
      logInputLine(it->text, it->arrival);
      signals.quit = Queue.quit = true;
      Queue.lines.erase(it, Queue.lines.end());
      break;
    } else if (beforeNextGo && word == "isready") {
      signals.readyRequests++;
    } else if (beforeNextGo && word == "stop") {
      signals.stop = true;
    } else if (beforeNextGo && word == "ponderhit") {
      signals.ponderhit = true;
    } else {
      if (word.starts_with("go")) beforeNextGo = false;
      taken = false;
    }
    if (taken) logInputLine(it->text, it->arrival);
    it = taken ? Queue.lines.erase(it) : std::next(it);
  }
  return signals;
}

void waitForInput() {
  std::unique_lock lock(Queue.mutex);
  Queue.arrival.wait(lock, [] { return Queue.arrivals != Queue.seenArrivals; });
}

std::string normalizeWhitespace(std::string_view line) {
  std::string clean;
  clean.reserve(line.size());
  for (const char c : line) {
    if (c == ' ' || c == '\t') {
      if (!clean.empty() && clean.back() != ' ') clean.push_back(' ');
    } else {
      clean.push_back(c);
    }
  }
  if (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}
