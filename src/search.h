#pragma once

#include <array>
#include <cstdint>

#include "board.h"
#include "movegen.h"

struct SearchRequest {
  Board board;
  int depthLimited;
  int timed;
  int depthLimit;
  double startTime;
  double softEndTime;
  double hardEndTime;
};

struct RootMoveList {
  std::array<Move, MAX_MOVES> moves;
  std::array<int, MAX_MOVES> values;
  Move bestMove;
  int size;
};

inline constexpr int MATE_SCORE = 16000;
inline constexpr int INFINITE_SCORE = 32000;
inline constexpr int KILLER_HEIGHTS = 128;
// Scores from here to MATE_SCORE are mates: no path from the root is longer.
inline constexpr int MATE_BOUND = MATE_SCORE - KILLER_HEIGHTS;
inline constexpr int NULL_MOVE_MARKER = 11;
// Half-moves without a capture or a pawn move after which a position is drawn.
inline constexpr int FIFTY_MOVE_PLIES = 100;

extern SearchRequest* Info;
extern std::int64_t TotalNodes;
extern int EvaluatingPlayer;
extern std::array<std::array<Move, 2>, KILLER_HEIGHTS> KillerMoves;
extern std::array<int, 65536> HistoryGood;
extern std::array<int, 65536> HistoryTotal;

// Runs the whole search on request.board and returns the best root move, or 0
// when the root has no legal move.
[[nodiscard]] Move getBestMove(SearchRequest& request);
[[nodiscard]] int aspirationWindow(Board& board, RootMoveList& list, int depth, int previousScore);
[[nodiscard]] int rootSearch(Board& board, RootMoveList& list, int alpha, int beta, int depth);
[[nodiscard]] int alphaBetaSearch(Board& board, int alpha, int beta, int depth, int height, int nodeType);
[[nodiscard]] int quiescenceSearch(Board& board, int alpha, int beta, int height);
[[nodiscard]] int canDoNull(const Board& board);
// Whether the side to move has a move that does not leave its king attacked;
// the board is left as it was.
[[nodiscard]] bool hasLegalMove(Board& board);

void evaluateMoves(const Board& board, int* values, const Move* moves, int size, int height, Move tableMove);
// values are ordering scores, inside +-2^23.
[[nodiscard]] Move getNextMove(Move* moves, int* values, int index, int size);
void sortMoveList(RootMoveList& list);

// A quiet move that cut off at height becomes its first killer.
void updateKillers(int height, Move move);
// Counts a node's searched moves, and its best move as good when it cut off.
void updateHistory(int best, int beta, Move bestMove, const Move* searchedMoves, int searched);
