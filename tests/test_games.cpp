/*
 * Plays whole games between two engine processes and referees them from outside. The test keeps
 * the move list and both clocks. Each turn it rebuilds the position from that list, generates the
 * legal moves with the rules code, sends the position and a go line to the side to move, and times
 * the answer. A legal move made in time joins the list and is charged to the clock, then the turn
 * passes. A game ends at mate or stalemate, at the ply limit or at a failed check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/move.h"
#include "src/rules/movegen.h"
#include "src/rules/notation.h"
#include "src/rules/position.h"
#include "tests/program.h"

namespace {

struct GameCase {
  const char* name;
  const char* start;  // the position command up to its move list
  // Moves are separated by single spaces with none at the ends, because the side to move is worked
  // out by counting spaces.
  const char* openingMoves;
  int timeMs, incrementMs;
  int maxPlies;
};

// Coordinate texts of the legal moves of the position line.
std::vector<std::string> legalMoves(const std::string& positionLine) {
  static Board board;
  std::vector<std::string> texts;
  if (!setupPosition(board, positionLine).empty()) return texts;
  Move moves[MAX_MOVES];
  int count = 0;
  genLegalMoves(board, moves, count);
  for (int i = 0; i < count; i++) {
    char text[6];
    moveToString(text, moves[i], board);
    texts.emplace_back(text);
  }
  return texts;
}

// A failure names the game, not the case's bytes.
void PrintTo(const GameCase& game, std::ostream* out) { *out << game.name; }

class SelfPlay : public ::testing::TestWithParam<GameCase> {};

}  // namespace

// Two engines play each other through the protocol with running clocks.
TEST_P(SelfPlay, EveryMoveLegalAndNoClockOverrun) {
  const GameCase& game = GetParam();
  EngineProcess white, black;
  ASSERT_TRUE(white.started() && black.started());
  EngineProcess* engines[2] = {&white, &black};
  for (EngineProcess* engine : engines) {
    engine->send("uci");
    ASSERT_EQ(engine->readUntil("uciok").back(), "uciok");
    engine->send("ucinewgame");
    engine->send("isready");  // clearing the table takes a moment; the clock starts after it
    ASSERT_EQ(engine->readUntil("readyok").back(), "readyok");
  }

  std::string moves = game.openingMoves;
  double clock[2] = {static_cast<double>(game.timeMs), static_cast<double>(game.timeMs)};
  // Five opening moves hold four spaces, so 1 + 4 = 5 is odd and Black moves next. The empty text
  // needs its own branch, or it would count as one move.
  int side = (moves.empty() ? 0 : 1 + static_cast<int>(std::count(moves.begin(), moves.end(), ' '))) % 2;
  if (std::string(game.start).find(" b ") != std::string::npos) side = 1 - side;

  for (int ply = 0; ply < game.maxPlies; ply++) {
    const std::string position = std::string(game.start) + (moves.empty() ? "" : " moves " + moves);
    const std::vector<std::string> legal = legalMoves(position);
    if (legal.empty()) break;  // mate or stalemate

    EngineProcess& engine = *engines[side];
    char go[160];
    // The casts drop fractions, so an engine with 640.7 ms left is told 640.
    std::snprintf(go, sizeof(go), "go wtime %d btime %d winc %d binc %d", static_cast<int>(clock[0]),
                  static_cast<int>(clock[1]), game.incrementMs, game.incrementMs);
    engine.send(position);
    const auto start = std::chrono::steady_clock::now();
    engine.send(go);
    const std::vector<std::string> reply = engine.readUntil("bestmove", static_cast<int>(clock[side]) + 5000);
    const double used =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(reply.empty()) << position;
    ASSERT_TRUE(reply.back().starts_with("bestmove ")) << position;
    // For "bestmove e2e4 ponder e7e5" the space is at 13, giving a length of 4. Without a ponder
    // part find returns npos, and the huge length is cut to the rest of the line.
    const std::string move = reply.back().substr(9, reply.back().find(' ', 9) - 9);

    EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end())
        << "illegal " << move << " after " << position;
    EXPECT_LT(used, clock[side]) << "overran its clock after " << position << "\n" << go;
    // The two checks above do not return, so the game stops here before an illegal move or an
    // overdrawn clock enters the next turn.
    if (::testing::Test::HasFailure()) break;
    clock[side] += game.incrementMs - used;
    moves += (moves.empty() ? "" : " ") + move;
    side = 1 - side;
  }
  for (EngineProcess* engine : engines) {
    engine->send("quit");
    EXPECT_EQ(engine->finish(), 1);
  }
}

// Each case name becomes the last part of a test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Games, SelfPlay,
    ::testing::Values(
        GameCase{"OpeningAtOneSecond", "position startpos", "", 1000, 10, 50},
        GameCase{"IncrementLargerThanTheClock", "position startpos", "e2e4 e7e5 g1f3 b8c6 f1b5", 150, 100,
                 30},
        GameCase{"QueenAgainstKingToMate", "position fen 8/8/8/4k3/8/8/8/4K2Q w - - 0 1", "", 600, 20, 60},
        GameCase{"PawnRaceFromBlack", "position fen 8/1p6/8/8/8/6P1/k7/4K3 b - - 0 1", "", 400, 50, 40}),
    [](const ::testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });
