#pragma once

#include <atomic>
#include <string>
#include <string_view>

// Standard input is read by a thread of its own, so that a running search
// hears stop, isready, ponderhit and quit. Every line waits, in order, until
// the protocol loop takes it; the search takes only its own signals. A line
// goes into the debug log (output.h) when it is taken, with the time it came.

// Starts the reader thread. Without it (the web build, the tests' in-process
// sessions) no line ever waits and a search never waits for stop.
void startInputThread();
[[nodiscard]] bool inputThreadStarted();

// For a program that runs many sessions in one process (the fuzz target),
// never beside startInputThread: the reader reads the given descriptor on a
// thread of its own, with every line, the end and the quit of the last
// session forgotten. endInputSession waits for that reader to reach the end
// of its input, so the writing end must be closed first (or be closing).
// Not in the web build.
void startInputSession(int descriptor);
void endInputSession();

// The next line, waiting for it; false once the input has ended and every
// line has been taken.
[[nodiscard]] bool takeInputLine(std::string& line);

// Raised whenever a line arrives or the input ends: the search's cheap test.
extern std::atomic<bool> InputArrived;

// What the lines that arrived during a search ask of it.
struct SearchSignals {
  bool stop = false;
  bool ponderhit = false;
  bool quit = false;
  bool inputEnded = false;
  int readyRequests = 0;  // isready lines, each owed a readyok
};

// Takes isready, stop and ponderhit out of the waiting lines up to the next
// go (which belongs to the next search), and quit from anywhere, with every
// line after it; the other lines keep their place for the loop.
[[nodiscard]] SearchSignals takeSearchSignals();

// Blocks until a line arrives or the input ends, if neither happened since
// the last takeSearchSignals.
void waitForInput();

// The line with every run of blanks and tabs made one blank and none at either end.
[[nodiscard]] std::string normalizeWhitespace(std::string_view line);
