// Play below full strength: UCI_LimitStrength and UCI_Elo.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "go_helpers.h"
#include "positions.h"
#include "src/search/level.h"
#include "tests/program.h"

namespace {

const std::string LIMITED = "setoption name UCI_LimitStrength value true";

std::string eloLine(int elo) { return "setoption name UCI_Elo value " + std::to_string(elo); }

// An engine playing at elo, its randomness from seed (none: from the clock).
struct LevelEngine {
  EngineProcess engine;
  LevelEngine(int elo, const std::string& seed)
      : engine(seed.empty() ? std::string{} : "VARNOCK_LEVEL_SEED=" + seed + " ") {
    engine.send(LIMITED);
    engine.send(eloLine(elo));
    engine.send("ucinewgame");
  }
};

// The moves of a game the engine plays against itself from the start, on a clock.
std::vector<std::string> selfPlay(EngineProcess& engine, int plies) {
  std::string position = "position startpos moves";
  std::vector<std::string> moves;
  for (int i = 0; i < plies; i++) {
    const GoReply reply = go(engine, position, "go wtime 20000 btime 20000 winc 100 binc 100");
    if (reply.bestmove == "0000" || reply.bestmove.empty()) break;
    moves.push_back(reply.bestmove);
    position += " " + reply.bestmove;
  }
  return moves;
}

// The lines of the last finished iteration: the last info lines with a pv
// and that iteration's depth.
std::vector<std::string> lastLines(const GoReply& reply) {
  std::vector<std::string> lines;
  for (auto info = reply.infos.rbegin(); info != reply.infos.rend(); ++info) {
    if (info->find(" pv ") == std::string::npos) continue;
    if (!lines.empty() && field(*info, "depth") != field(lines.back(), "depth")) break;
    lines.push_back(*info);
  }
  return lines;
}

// What an honest answer is: a legal move that starts one of the last
// iteration's lines, the ponder move that line's second, every printed line
// legal from the position.
void expectHonestLegalAnswer(const GoReply& reply, const std::string& position, const std::string& what) {
  const std::vector<std::string> lines = lastLines(reply);
  ASSERT_FALSE(lines.empty()) << what;
  EXPECT_TRUE(isLegalIn(position, reply.bestmove)) << what << ": " << reply.bestmove;
  const auto played = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return firstPvMove(line) == reply.bestmove;
  });
  ASSERT_NE(played, lines.end()) << what << ": " << reply.bestmove << " is in no line of the last depth";
  if (!reply.ponder.empty()) {
    EXPECT_TRUE(pvOf(*played).starts_with(reply.bestmove + " " + reply.ponder)) << what << ": " << *played;
  }
  for (const std::string& info : reply.infos) {
    if (info.find(" pv ") == std::string::npos) continue;
    EXPECT_EQ(replayProblem(position, pvOf(info)), "") << info;
  }
}

}  // namespace

// As the rating rises the budget never shrinks, and the lines and the margin
// never grow; one of them changes at every step. Ratings outside the range
// take its ends, and the top is the full search.
TEST(Level, SettingsFollowTheRating) {
  LevelSettings last{1, MAX_SEARCH_LINES, 100000};
  for (int elo = MIN_LEVEL_ELO; elo <= MAX_LEVEL_ELO; elo += 50) {
    const LevelSettings level = levelSettings(elo);
    EXPECT_GE(level.nodes, last.nodes) << elo;
    EXPECT_LE(level.lines, last.lines) << elo;
    EXPECT_LE(level.margin, last.margin) << elo;
    EXPECT_TRUE(level.nodes > last.nodes || level.margin < last.margin) << elo;
    EXPECT_GE(level.lines, 1) << elo;
    EXPECT_GE(level.margin, 0) << elo;
    last = level;
  }
  EXPECT_EQ(levelSettings(100).nodes, levelSettings(MIN_LEVEL_ELO).nodes);
  EXPECT_EQ(levelSettings(9000).margin, levelSettings(MAX_LEVEL_ELO).margin);
  EXPECT_EQ(last.lines, 1);
  EXPECT_EQ(last.margin, 0);
}

// With UCI_LimitStrength off the engine plays as if it had no levels,
// whatever UCI_Elo says and whether the limit was on before.
// The lines of out without their times and without the progress and bound
// lines, which a search that a loaded machine keeps past its first second adds.
std::string withoutTimesAndProgress(const std::string& out) {
  std::istringstream lines(withoutTimes(out));
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    const bool progress = line.starts_with("info depth") && (line.find(" score ") == std::string::npos ||
                                                             line.find("bound ") != std::string::npos);
    if (progress) continue;
    kept += line + "\n";
  }
  return kept;
}

TEST(Level, OffChangesNothing) {
  const std::string session =
      "position startpos moves e2e4 e7e5 g1f3\ngo depth 6\n"
      "position fen " +
      std::string(KIWIPETE) +
      "\ngo nodes 20000\n"
      "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\ngo depth 4\n";
  const ProgramRun plain = runProgram(VARNOCK_BINARY, {}, session);
  ASSERT_NE(plain.out.find("bestmove"), std::string::npos);
  const std::string settings[] = {
      eloLine(800) + "\n",
      eloLine(MAX_LEVEL_ELO) + "\nsetoption name UCI_LimitStrength value false\n",
      LIMITED + "\n" + eloLine(1000) + "\nsetoption name UCI_LimitStrength value false\n",
  };
  for (const std::string& setting : settings) {
    const ProgramRun run = runProgram(VARNOCK_BINARY, {}, setting + session);
    EXPECT_EQ(withoutTimesAndProgress(run.out), withoutTimesAndProgress(plain.out)) << setting;
    EXPECT_EQ(run.err, "") << setting;
  }
}

// Every kind of go, at the ends of the range and between them, answers with
// a legal move that its info lines show.
TEST(Level, EveryGoAnswersWithALegalMove) {
  const std::string positions[] = {
      "position startpos",
      "position fen " + std::string(KIWIPETE),
      "position fen " + std::string(PERFT_POSITION_4),  // in check
      "position fen " + std::string(PERFT_POSITION_3),  // few pieces
      "position fen 8/P6k/8/8/8/8/6p1/K7 w - - 0 1",    // promotions for both
  };
  const char* goLines[] = {
      "go depth 3",
      "go nodes 3000",
      "go movetime 60",
      "go wtime 3000 btime 3000 winc 30 binc 30",
      "go wtime 500 btime 500 movestogo 5",
      "go wtime 10 btime 10",
      "go mate 2",
      "go",
      "go depth 40 nodes 500",
  };
  for (const int elo : {MIN_LEVEL_ELO, 1500, MAX_LEVEL_ELO}) {
    LevelEngine level(elo, "7");
    for (const std::string& position : positions) {
      for (const char* goLine : goLines) {
        const GoReply reply = go(level.engine, position, goLine);
        expectHonestLegalAnswer(reply, position, std::to_string(elo) + " " + position + " " + goLine);
      }
    }
    // Only the moves searchmoves names.
    const GoReply named = go(level.engine, "position startpos", "go depth 4 searchmoves a2a3 h2h4");
    EXPECT_TRUE(named.bestmove == "a2a3" || named.bestmove == "h2h4") << elo << ": " << named.bestmove;
  }
}

// No legal move: the null move, after one line that says why.
TEST(Level, NoLegalMoveAnswersTheNullMove) {
  struct Case {
    const char* position;
    const char* score;
  };
  const Case cases[] = {
      {"position startpos moves f2f3 e7e5 g2g4 d8h4", "mate 0"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "cp 0"},
  };
  LevelEngine level(1200, "3");
  for (const Case& c : cases) {
    const GoReply reply = go(level.engine, c.position, "go wtime 1000 btime 1000");
    EXPECT_EQ(reply.bestmove, "0000") << c.position;
    ASSERT_EQ(reply.infos.size(), 1u) << c.position;
    EXPECT_NE(reply.infos[0].find(std::string(" score ") + c.score + " "), std::string::npos)
        << reply.infos[0];
    EXPECT_EQ(pvOf(reply.infos[0]), "0000");
  }
}

// However loose the level, a mate in one is never missed, and a forced move
// is played after one ply.
TEST(Level, MateInOneAndForcedMoves) {
  struct Case {
    const char* fen;
    const char* move;
  };
  const Case mates[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8"},
      {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1", "f3f7"},
      {"7k/8/5K2/8/8/8/8/6Q1 w - - 0 1", "g1g7"},
  };
  const Case forced[] = {
      {"7k/8/8/8/8/8/6q1/7K w - - 0 1", "h1g2"},
      {"k7/8/8/8/8/8/1q6/K7 w - - 0 1", "a1b2"},
  };
  for (const int elo : {MIN_LEVEL_ELO, 1400, MAX_LEVEL_ELO}) {
    LevelEngine level(elo, "11");
    for (const Case& c : mates) {
      const std::string position = std::string("position fen ") + c.fen;
      const GoReply reply = go(level.engine, position, "go wtime 6000 btime 6000");
      EXPECT_EQ(reply.bestmove, c.move) << elo << " " << c.fen;
      const std::vector<std::string> lines = lastLines(reply);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(field(lines.back(), "score"), "mate") << lines.back();
    }
    for (const Case& c : forced) {
      const GoReply reply =
          go(level.engine, std::string("position fen ") + c.fen, "go wtime 60000 btime 60000");
      EXPECT_EQ(reply.bestmove, c.move) << elo << " " << c.fen;
      ASSERT_EQ(reply.infos.size(), 1u) << elo << " " << c.fen;
      EXPECT_EQ(field(reply.infos[0], "depth"), "1");
    }
  }
}

// No answer before stop for an infinite search at a level, nor before
// ponderhit for a ponder search, even once the budget is spent; the clock of
// a few milliseconds is kept as at full strength.
TEST(Level, StopPonderhitAndClock) {
  struct Case {
    int elo;
    const char* go;
    const char* release;
  };
  const Case cases[] = {
      {MAX_LEVEL_ELO, "go infinite", "stop"},
      {1000, "go infinite", "stop"},
      {1000, "go ponder wtime 5000 btime 5000", "ponderhit"},
  };
  const std::string position = "position fen " + std::string(KIWIPETE);
  for (const Case& c : cases) {
    LevelEngine level(c.elo, "5");
    level.engine.send(position);
    level.engine.send(c.go);
    const auto start = Clock::now();
    for (double left = 1000; left > 0; left = 1000 - millisecondsSince(start)) {
      const std::optional<std::string> line = level.engine.readLine(static_cast<int>(left) + 1);
      if (!line) break;
      EXPECT_FALSE(line->starts_with("bestmove")) << c.go << ", before " << c.release << ": " << *line;
    }
    level.engine.send(c.release);
    const std::vector<std::string> lines = level.engine.readUntil("bestmove", 5000);
    ASSERT_FALSE(lines.empty()) << c.go;
    ASSERT_TRUE(lines.back().starts_with("bestmove ")) << c.go << ": " << lines.back();
    GoReply reply;
    readBestmove(lines.back(), reply);
    EXPECT_TRUE(isLegalIn(position, reply.bestmove)) << c.go << ": " << reply.bestmove;
  }

  // The budget ends the search long before a long clock would (full strength
  // takes a thirtieth of it, 4 s here): only the first iteration, which
  // nothing cuts, may pass it.
  LevelEngine budgeted(1200, "5");
  const std::string opening = "position startpos moves e2e4 e7e5";
  const GoReply reply = go(budgeted.engine, opening, "go wtime 120000 btime 120000");
  EXPECT_TRUE(isLegalIn(opening, reply.bestmove)) << reply.bestmove;
  EXPECT_LT(reply.ms, 1500);
  int deeper = 0;
  for (const std::string& info : reply.infos) {
    if (info.find(" pv ") == std::string::npos || field(info, "depth") == "1") continue;
    EXPECT_LT(std::stoll(field(info, "nodes")), levelSettings(1200).nodes) << info;
    deeper++;
  }
  EXPECT_GT(deeper, 0);

  LevelEngine level(MAX_LEVEL_ELO, "5");
  for (const char* goLine : {"go wtime 300 btime 300", "go movetime 20"}) {
    const GoReply reply = go(level.engine, position, goLine);
    EXPECT_TRUE(isLegalIn(position, reply.bestmove)) << goLine;
    EXPECT_LT(reply.ms, 1000) << goLine;  // the hard end is 10 or 20 ms
  }
}

// A fixed seed gives the same game, every game: after ucinewgame too; other
// seeds, and the clock's, give other games.
TEST(Level, SeedsMakeGamesRepeatOrDiffer) {
  constexpr int PLIES = 16;
  LevelEngine first(1000, "42");
  const std::vector<std::string> game = selfPlay(first.engine, PLIES);
  ASSERT_EQ(game.size(), static_cast<std::size_t>(PLIES));
  first.engine.send("ucinewgame");
  EXPECT_EQ(selfPlay(first.engine, PLIES), game);
  LevelEngine again(1000, "42");
  EXPECT_EQ(selfPlay(again.engine, PLIES), game);

  LevelEngine other(1000, "43");
  EXPECT_NE(selfPlay(other.engine, PLIES), game);
  LevelEngine unseeded(1000, "");
  const std::vector<std::string> unseededGame = selfPlay(unseeded.engine, PLIES);
  unseeded.engine.send("ucinewgame");
  EXPECT_NE(selfPlay(unseeded.engine, PLIES), unseededGame);
}

namespace {

// The lines an engine prints for a go, in order, up to its bestmove; the
// setup lines go out in one write with the go.
std::vector<std::string> goReplyLines(EngineProcess& engine, const std::string& lines) {
  engine.send("isready");
  (void)engine.readUntil("readyok");
  engine.send(lines);
  return engine.readUntil("bestmove");
}

[[nodiscard]] bool hasPv(const std::string& line) {
  return line.starts_with("info ") && line.find(" pv ") != std::string::npos;
}

// What a match runner checks of an answer: the last info line with a pv
// before bestmove is the line played (bestmove its first move, ponder its
// second), with a score that is no bound, unnumbered or multipv 1, at the last
// iteration's depth. Where the iteration had several lines it is one of them
// again, without its multipv and with its counts.
void expectLastLineIsPlayed(const std::vector<std::string>& lines, const std::string& what) {
  ASSERT_FALSE(lines.empty()) << what;
  ASSERT_TRUE(lines.back().starts_with("bestmove ")) << what << ": " << lines.back();
  GoReply reply;
  readBestmove(lines.back(), reply);
  const auto last = std::find_if(lines.rbegin(), lines.rend(), hasPv);
  ASSERT_NE(last, lines.rend()) << what;
  const std::string played = reply.bestmove + (reply.ponder.empty() ? "" : " " + reply.ponder);
  EXPECT_TRUE(pvOf(*last) == played || pvOf(*last).starts_with(played + " "))
      << what << ": " << lines.back() << " after " << *last;
  EXPECT_TRUE(field(*last, "multipv").empty() || field(*last, "multipv") == "1") << what << ": " << *last;
  EXPECT_EQ(last->find("bound"), std::string::npos) << what << ": " << *last;
  for (const char* name : {"depth", "seldepth", "score", "nodes", "nps", "hashfull", "time"})
    EXPECT_FALSE(field(*last, name).empty()) << what << ": no " << name << " in " << *last;

  int deepest = 0;
  for (const std::string& line : lines) {
    if (hasPv(line) && line.find("bound") == std::string::npos)
      deepest = std::max(deepest, std::stoi(field(line, "depth")));
  }
  EXPECT_EQ(field(*last, "depth"), std::to_string(deepest)) << what << ": " << *last;
  const std::string depth = " depth " + field(*last, "depth") + " ";
  const auto earlier = std::find_if(std::next(last), lines.rend(), [&](const std::string& line) {
    return hasPv(line) && line.find(depth) != std::string::npos && !field(line, "multipv").empty();
  });
  if (!field(*last, "multipv").empty() || earlier == lines.rend()) return;
  bool again = false;
  for (auto line = std::next(last); line != lines.rend(); ++line) {
    const std::string unnumbered = std::regex_replace(*line, std::regex(" multipv [0-9]+"), "");
    again = again || withoutTimes(unnumbered) == withoutTimes(*last);
  }
  EXPECT_TRUE(again) << what << ": " << *last << " is none of its iteration's lines";
}

}  // namespace

// A match runner takes the last line with a pv for the answer's and warns
// when bestmove does not start it: at every level, from the loosest to the
// one-line top, in games on a short clock and on other limits, the line
// played is the last one printed.
TEST(Level, TheLastLineIsTheOnePlayed) {
  const std::string positions[] = {
      "position startpos moves e2e4",
      "position fen " + std::string(KIWIPETE),
      "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
      "position fen " + std::string(PERFT_POSITION_3),
  };
  const char* goLines[] = {"go wtime 1000 btime 1000 winc 10 binc 10", "go nodes 2500", "go depth 3"};
  for (const int elo : {MIN_LEVEL_ELO, 1000, 1400, 1800, MAX_LEVEL_ELO}) {
    LevelEngine level(elo, "17");
    for (const std::string& position : positions) {
      for (const char* goLine : goLines) {
        expectLastLineIsPlayed(goReplyLines(level.engine, position + "\n" + goLine),
                               std::to_string(elo) + " " + position + " " + goLine);
      }
    }
    // A game on the clock a match runner gives, as it plays.
    std::string game = "position startpos moves";
    for (int ply = 0; ply < 24; ply++) {
      const std::vector<std::string> lines =
          goReplyLines(level.engine, game + "\ngo wtime 1000 btime 1000 winc 10 binc 10");
      expectLastLineIsPlayed(lines, std::to_string(elo) + " " + game);
      GoReply reply;
      readBestmove(lines.back(), reply);
      if (reply.bestmove == "0000") break;
      game += " " + reply.bestmove;
    }
  }
}

// Pondering at a level: ponderhit before the first iteration has finished
// and after the budget is spent. The answer's line is the last printed; a
// forced move keeps its one iteration whenever ponderhit comes.
TEST(Level, PonderhitKeepsTheAnswer) {
  struct Case {
    int elo;
    const char* position;
    bool forced;
  };
  const Case cases[] = {
      {1000, "position startpos moves e2e4 e7e5", false},
      {1400, "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9", false},
      {1000, "position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1", true},
      {1800, "position fen k7/8/8/8/8/8/1q6/K7 w - - 0 1", true},
      {MAX_LEVEL_ELO, "position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1", true},
  };
  const std::string ponder = "go ponder wtime 60000 btime 60000 winc 100 binc 100";
  for (const Case& c : cases) {
    for (const bool early : {true, false}) {
      const std::string what = std::to_string(c.elo) + " " + c.position + (early ? ", at once" : ", later");
      LevelEngine level(c.elo, "23");
      std::vector<std::string> lines;
      if (early) {
        lines = goReplyLines(level.engine, std::string(c.position) + "\n" + ponder + "\nponderhit");
      } else {
        level.engine.send("isready");
        (void)level.engine.readUntil("readyok");
        level.engine.send(c.position);
        level.engine.send(ponder);
        const std::optional<std::string> waiting = level.engine.readLine();
        ASSERT_TRUE(waiting.has_value()) << what;
        lines.push_back(*waiting);
        // A pause in the lines: the budget is spent, as a rule; the answer still waits.
        for (std::optional<std::string> line; (line = level.engine.readLine(300));) lines.push_back(*line);
        ASSERT_FALSE(lines.back().starts_with("bestmove")) << what;
        level.engine.send("ponderhit");
        const std::vector<std::string> rest = level.engine.readUntil("bestmove");
        lines.insert(lines.end(), rest.begin(), rest.end());
      }
      expectLastLineIsPlayed(lines, what);
      if (!c.forced) continue;
      const auto scored = std::count_if(lines.begin(), lines.end(), hasPv);
      EXPECT_EQ(scored, 1) << what;
      EXPECT_EQ(field(*std::find_if(lines.begin(), lines.end(), hasPv), "depth"), "1") << what;
    }
  }
}
