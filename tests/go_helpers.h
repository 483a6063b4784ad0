#pragma once

// Searches through the built engine, and what its replies say.

#include <chrono>
#include <string>
#include <vector>

#include "src/board.h"
#include "src/uci.h"
#include "tests/engine_process.h"

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct GoReply {
  std::vector<std::string> infos;
  std::string bestmove;  // the move text alone
  double ms = 0;
};

inline GoReply go(EngineProcess& engine, const std::string& position, const std::string& goLine) {
  engine.send(position);
  const auto start = Clock::now();
  engine.send(goLine);
  GoReply reply;
  for (const std::string& line : engine.readUntil("bestmove")) {
    if (line.starts_with("info ")) reply.infos.push_back(line);
    if (line.starts_with("bestmove ")) reply.bestmove = line.substr(9);
  }
  reply.ms = millisecondsSince(start);
  return reply;
}

inline std::string field(const std::string& info, const std::string& name) {
  const std::size_t at = info.find(" " + name + " ");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + name.size() + 2;
  return info.substr(begin, info.find(' ', begin) - begin);
}

inline std::string pvOf(const std::string& info) { return info.substr(info.find(" pv ") + 4); }

inline bool isLegalIn(const std::string& position, const std::string& move) {
  static Board board;
  if (!setupPosition(board, position).empty()) return false;
  return setupPosition(board,
                       position + (position.find(" moves") == std::string::npos ? " moves " : " ") + move)
      .empty();
}
