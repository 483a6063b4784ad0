#pragma once

#include <chrono>
#include <string>
#include <string_view>

// The protocol's lines out, and the debug log (the Debug Log File option):
// while one is open, every line written, said on standard error or read is
// appended to it with its time and direction, for bug reports. The entries
// stand in the order the engine wrote and took its lines; a line read is
// stamped with the time it arrived, so one that waited for a search to end
// shows it. Any thread may call these; with no log open they cost one relaxed
// load beyond the write.

// Whole lines, each ended by '\n', to standard output, flushed at once.
void writeLines(std::string_view lines);

// A line (without its '\n') to standard error: why a line was refused or a
// setting not taken.
void writeDiagnostic(std::string_view line);

// A line read from input, as the engine takes it, for the log.
void logInputLine(std::string_view line, std::chrono::system_clock::time_point arrival);

// Appends the log to the file at path from now on, closing any log open
// before; an empty path (or "<empty>", as GUIs show an empty string) only
// closes it. Returns an empty string, or why the file cannot be opened (then
// no log is kept). Not in the web build, which has no files.
[[nodiscard]] std::string setDebugLog(std::string_view path);
