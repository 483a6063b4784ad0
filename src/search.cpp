#include "search.h"

SearchRequest* Info = nullptr;
std::int64_t TotalNodes = 0;
int EvaluatingPlayer = WHITE;
std::array<std::array<Move, 2>, KILLER_HEIGHTS> KillerMoves{};
std::array<int, 65536> HistoryGood{};
std::array<int, 65536> HistoryTotal{};

// TODO: the search
Move getBestMove(SearchRequest&) { return 0; }
int aspirationWindow(Board&, RootMoveList&, int, int) { return 0; }
int rootSearch(Board&, RootMoveList&, int, int, int) { return 0; }
int alphaBetaSearch(Board&, int, int, int, int, int) { return 0; }
int quiescenceSearch(Board&, int, int, int) { return 0; }
int canDoNull(const Board&) { return 0; }
void evaluateMoves(const Board&, int*, const Move*, int, int, Move) {}
Move getNextMove(Move* moves, int*, int, int) { return moves[0]; }
void sortMoveList(RootMoveList&) {}
