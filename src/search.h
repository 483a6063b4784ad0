#pragma once

#include <array>
#include <cstdint>

#include "board.h"
#include "movegen.h"
#include "searchlimits.h"

struct SearchRequest {
  Board board;
  int depthLimited;
  int timed;
  int depthLimit;
  double startTime;
  double softEndTime;
  double hardEndTime;
  std::int64_t nodeLimit;  // 0: none
  int mateLimit;           // in moves; 0: none
  bool infinite;           // the answer waits for stop
  bool pondering;          // until ponderhit the clock is off and the answer waits
  bool quit;               // quit came during the search: it ends without an answer
  GoParams go;             // the clock values that ponderhit starts
  // The root searches only these when searchMoveCount is above 0.
  std::array<Move, MAX_MOVES> searchMoves;
  int searchMoveCount;
  Move ponderMove;  // the answer's expected reply, 0 when the line has none
};

struct RootMoveList {
  std::array<Move, MAX_MOVES> moves;
  std::array<int, MAX_MOVES> values;
  Move bestMove;
  int size;
};

inline constexpr int MAX_MATE_MOVES = 1000;
inline constexpr int NULL_MOVE_MARKER = 11;
// Half-moves without a capture or a pawn move after which a position is drawn.
inline constexpr int FIFTY_MOVE_PLIES = 100;

extern SearchRequest* Info;
extern std::int64_t TotalNodes;
extern int EvaluatingPlayer;
extern std::array<std::array<Move, 2>, MAX_PLY> KillerMoves;
extern std::array<int, 65536> HistoryGood;
extern std::array<int, 65536> HistoryTotal;

// Forgets what earlier searches left (the table, killers, history): the next
// search is the one a fresh engine would make.
void clearSearchMemory();

// Makes request the one that the stop test serves: its node and clock limits,
// and the lines that come for it. Unarmed, nothing cuts the search yet (the
// first iteration); getBestMove arms it from the second on.
void beginSearch(SearchRequest& request, bool armed = false);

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
