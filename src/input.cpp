#include "input.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

std::atomic<bool> InputArrived{false};

namespace {

// A line longer than this is cut, so no input can exhaust the memory; the
// longest real line (a game's whole move list) is far shorter.
constexpr std::size_t MAX_LINE_LENGTH = std::size_t{16} << 20;

std::mutex Mutex;
std::condition_variable Arrival;
std::deque<std::string> Lines;
bool Ended = false;
bool Started = false;
// Arrivals counts lines and the end as they come; a waiting search wakes
// when it differs from what it last saw.
unsigned long Arrivals = 0;
unsigned long SeenArrivals = 0;

void push(std::string&& line) {
  {
    const std::lock_guard lock(Mutex);
    Lines.push_back(std::move(line));
    Arrivals++;
  }
  InputArrived.store(true, std::memory_order_release);
  Arrival.notify_all();
}

void end() {
  {
    const std::lock_guard lock(Mutex);
    Ended = true;
    Arrivals++;
  }
  InputArrived.store(true, std::memory_order_release);
  Arrival.notify_all();
}

// Raw reads, not the C library's stream: the process may exit while this
// thread blocks here, and no stream lock may be held then.
long readSome(char* buffer, unsigned size) {
#if defined(_WIN32)
  return _read(0, buffer, size);
#else
  return static_cast<long>(read(0, buffer, size));
#endif
}

void readLines() {
  std::string line;
  bool cut = false;
  char buffer[4096];
  for (;;) {
    const long n = readSome(buffer, sizeof(buffer));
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
        std::fprintf(stderr, "input line longer than %zu bytes: the rest is dropped\n", MAX_LINE_LENGTH);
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

[[nodiscard]] std::string_view commandWord(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = line.find_first_of(" \t", begin);
  return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

}  // namespace

void startInputThread() {
#if !defined(__EMSCRIPTEN__)
  const std::lock_guard lock(Mutex);
  if (Started) return;
  Started = true;
  // Never joined: at quit the process ends while it may still wait for input.
  std::thread(readLines).detach();
#endif
}

bool inputThreadStarted() {
  const std::lock_guard lock(Mutex);
  return Started;
}

bool takeInputLine(std::string& line) {
  std::unique_lock lock(Mutex);
  Arrival.wait(lock, [] { return !Lines.empty() || Ended; });
  SeenArrivals = Arrivals;
  if (Lines.empty()) return false;
  line = std::move(Lines.front());
  Lines.pop_front();
  return true;
}

SearchSignals takeSearchSignals() {
  SearchSignals signals;
  const std::lock_guard lock(Mutex);
  InputArrived.store(false, std::memory_order_relaxed);
  SeenArrivals = Arrivals;
  signals.inputEnded = Ended;
  bool beforeNextGo = true;
  for (auto it = Lines.begin(); it != Lines.end();) {
    const std::string_view word = commandWord(*it);
    bool taken = true;
    if (word == "quit") {
      signals.quit = true;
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
    it = taken ? Lines.erase(it) : std::next(it);
  }
  return signals;
}

void waitForInput() {
  std::unique_lock lock(Mutex);
  Arrival.wait(lock, [] { return Arrivals != SeenArrivals; });
}
