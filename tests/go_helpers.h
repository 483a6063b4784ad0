#pragma once

// Searches through the built engine, and what its replies say.

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/position.h"
#include "tests/program.h"

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct GoReply {
  std::vector<std::string> infos;     // the finished iterations' lines
  std::vector<std::string> progress;  // the progress lines of a search past its first second
  std::string bestmove;               // the move text alone
  std::string ponder;                 // the expected reply, empty without one
  double ms = 0;
};

// Reads "bestmove X [ponder Y]" into the reply.
inline void readBestmove(const std::string& line, GoReply& reply) {
  const std::size_t end = line.find(' ', 9);
  reply.bestmove = line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
  if (const std::size_t at = line.find(" ponder "); at != std::string::npos)
    reply.ponder = line.substr(at + 8);
}

// A progress line: the root move being searched, a failed window's bound, or
// the counts alone; a finished iteration's line has a score that is no bound.
inline bool isProgressLine(const std::string& line) {
  return line.starts_with("info ") &&
         (line.find(" score ") == std::string::npos || line.find("bound ") != std::string::npos);
}

// Files a line of the engine's reply to a go.
inline void readReplyLine(const std::string& line, GoReply& reply) {
  if (line.starts_with("info ")) (isProgressLine(line) ? reply.progress : reply.infos).push_back(line);
  if (line.starts_with("bestmove ")) readBestmove(line, reply);
}

inline GoReply go(EngineProcess& engine, const std::string& position, const std::string& goLine) {
  engine.send(position);
  // A fresh engine's start-up (its table's pages are written then) is not the search's time.
  engine.send("isready");
  (void)engine.readUntil("readyok");
  const auto start = Clock::now();
  engine.send(goLine);
  GoReply reply;
  for (const std::string& line : engine.readUntil("bestmove")) readReplyLine(line, reply);
  reply.ms = millisecondsSince(start);
  return reply;
}

inline std::string field(const std::string& info, const std::string& name) {
  const std::size_t at = info.find(" " + name + " ");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + name.size() + 2;
  return info.substr(begin, info.find(' ', begin) - begin);
}

// The whole line after pv, and its first move.
inline std::string pvOf(const std::string& info) { return info.substr(info.find(" pv ") + 4); }
inline std::string firstPvMove(const std::string& info) {
  const std::string line = pvOf(info);
  return line.substr(0, line.find(' '));
}

inline bool isLegalIn(const std::string& position, const std::string& move) {
  static Board board;
  if (!setupPosition(board, position).empty()) return false;
  return setupPosition(board,
                       position + (position.find(" moves") == std::string::npos ? " moves " : " ") + move)
      .empty();
}

// The output with every clock reading (time, nps) taken out.
inline std::string withoutTimes(const std::string& text) {
  return std::regex_replace(text, std::regex(" (time|nps) [0-9]+"), "");
}

// Why the line is not legal move after move from the position, or "".
inline std::string replayProblem(const std::string& position, const std::string& line) {
  static Board board;
  return setupPosition(board,
                       position + (position.find(" moves") == std::string::npos ? " moves " : " ") + line);
}
