#include "search/tablebase.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "search/transposition.h"

#if !defined(__EMSCRIPTEN__)
#include <tbprobe.h>
#endif

TablebaseSettings Tablebases;

#if defined(__EMSCRIPTEN__)

void loadTablebases(std::string_view) {}

TablebaseRoot rankRootMoves(SearchThread&, const Board&, SearchRoot&) { return {}; }

bool probeTablebase(SearchThread&, const Board&, int, int&, Bound&) { return false; }

#else

namespace {

// Fathom's results are set to the engine's scale (third_party/fathom/src/tbconfig.h).
static_assert(TB_VALUE_MATE == MATE_SCORE && TB_MAX_MATE_PLY == MAX_PLY && TB_VALUE_DRAW == DRAW_SCORE);
static_assert(TB_VALUE_MATE - TB_MAX_MATE_PLY - 1 == TB_WIN_SCORE && TB_VALUE_PAWN == PieceValues[PAWN]);
static_assert(TB_MAX_MOVES <= MAX_MOVES);

#if defined(_WIN32)
constexpr char PATH_SEPARATOR = ';';
#else
constexpr char PATH_SEPARATOR = ':';
#endif

// Its root ranking: a move ranked from this up wins, down from minus this loses.
constexpr int RANK_BOUND_RULE50 = 900;
constexpr int RANK_BOUND_NO_RULE50 = 1;
// The clock counts to 100 (a draw from then on) in the ranking; Fathom keeps it in a byte.
constexpr int RANKING_CLOCK_CAP = 100;

struct FathomPosition {
  std::uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
  unsigned enPassant;  // 0: none
  bool whiteToMove;
};

[[nodiscard]] FathomPosition fathomPosition(const Board& board) {
  const auto& types = board.typeBitboards;
  return {board.colourBitboards[WHITE],
          board.colourBitboards[BLACK],
          types[KING],
          types[QUEEN],
          types[ROOK],
          types[BISHOP],
          types[KNIGHT],
          types[PAWN],
          board.enPassantSquare > 0 ? static_cast<unsigned>(board.enPassantSquare) : 0U,
          board.sideToMove == WHITE};
}

// The folders of a path, as Fathom splits it.
[[nodiscard]] std::vector<std::string> pathFolders(std::string_view path) {
  std::vector<std::string> folders;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find(PATH_SEPARATOR), path.size());
    if (end > 0) folders.emplace_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return folders;
}

// Whether the game has come back to a position since its last capture or
// pawn move (the root's included).
[[nodiscard]] bool repeatedSinceReset(const Board& board) {
  const int n = board.historyLength;
  const int oldest = std::max(0, n - board.halfmoveClock);
  const auto key = [&](int i) { return i == n ? board.positionHash : board.keyHistory[i]; };
  for (int i = n; i >= oldest + 4; i--) {
    for (int j = i - 4; j >= oldest; j -= 2) {
      if (key(j) == key(i)) return true;
    }
  }
  return false;
}

[[nodiscard]] bool sameMove(Move move, TbMove tableMove) {
  // A pawn stands for no promotion.
  constexpr std::array<PieceType, 5> PROMOTED = {PAWN, QUEEN, ROOK, BISHOP, KNIGHT};
  const unsigned promotes = TB_MOVE_PROMOTES(tableMove);
  const PieceType promoted = moveKind(move) == MOVE_PROMOTION ? promotionType(move) : PAWN;
  return moveFrom(move) == static_cast<Square>(TB_MOVE_FROM(tableMove)) &&
         moveTo(move) == static_cast<Square>(TB_MOVE_TO(tableMove)) && promotes < PROMOTED.size() &&
         PROMOTED[promotes] == promoted;
}

void noteRefusal(const char* file, const char* reason) {
  Tablebases.refused.push_back(std::string(file) + ": " + reason);
}

// About 100 KB, for the main search thread's ranking alone.
TbRootMoves Ranking;

}  // namespace

void loadTablebases(std::string_view path) {
  path = path.substr(0, path.find('\0'));
  const std::vector<std::string> folders = pathFolders(path);
  // Fathom reads past the end of a path that ends in a separator (it counts
  // an empty last folder), so it is handed the folders alone.
  std::string joined;
  for (const std::string& folder : folders)
    joined += (joined.empty() ? "" : std::string(1, PATH_SEPARATOR)) + folder;
  // Closes the old set first; "" and "<empty>" open nothing. Every file it
  // finds is checked here, and each one it refuses is named with its reason.
  Tablebases.refused.clear();
  tb_set_refusal_handler(noteRefusal);
  (void)tb_init(joined.c_str());
  tb_set_refusal_handler(nullptr);
  Tablebases.largest = static_cast<int>(TB_LARGEST);
  Tablebases.tables = static_cast<int>(tb_num_wdl());
  Tablebases.withDtz = static_cast<int>(tb_num_dtz());
}

TablebaseRoot rankRootMoves(SearchThread& thread, const Board& board, SearchRoot& root) {
  TablebaseRoot ranking;
  if (Tablebases.largest == 0 || board.pieceCount > Tablebases.largest || board.castlingRights != 0 ||
      root.moveCount <= 0)
    return ranking;
  const FathomPosition p = fathomPosition(board);
  const auto clock = static_cast<unsigned>(std::min<int>(board.halfmoveClock, RANKING_CLOCK_CAP));
  const bool rule50 = Tablebases.useRule50;
  int ranked =
      tb_probe_root_dtz(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, clock, 0,
                        p.enPassant, p.whiteToMove, repeatedSinceReset(board), rule50, &Ranking);
  // Without the distance-to-zero table the result alone ranks the moves.
  if (ranked == 0) {
    ranked = tb_probe_root_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                               clock, 0, p.enPassant, p.whiteToMove, rule50, &Ranking);
  }
  if (ranked == 0 || Ranking.size == 0 || Ranking.size > TB_MAX_MOVES) return ranking;
  thread.tbHits += Ranking.size;

  // The list's legal moves with their ranks; a move the ranking lacks is illegal.
  std::array<int, MAX_MOVES> ranks{};
  int legal = 0;
  for (int i = 0; i < root.moveCount; i++) {
    for (unsigned k = 0; k < Ranking.size; k++) {
      if (!sameMove(root.moves[i].move, Ranking.moves[k].move)) continue;
      root.moves[legal] = root.moves[i];
      ranks[legal] = Ranking.moves[k].tbRank;
      legal++;
      break;
    }
  }
  if (legal == 0) return ranking;
  const int best = *std::max_element(ranks.begin(), ranks.begin() + legal);
  const int bound = rule50 ? RANK_BOUND_RULE50 : RANK_BOUND_NO_RULE50;
  int kept = 0;
  for (int i = 0; i < legal; i++) {
    // When every move loses, the search chooses how to resist among them all.
    if (ranks[i] == best || best <= -bound) root.moves[kept++] = root.moves[i];
  }
  root.moveCount = kept;
  ranking.ranked = true;
  // A win or loss beyond the rule's reach (with the rule on) is a draw.
  ranking.score = best >= bound ? TB_WIN_SCORE : best <= -bound ? -TB_WIN_SCORE : DRAW_SCORE;
  return ranking;
}

bool probeTablebase(SearchThread& thread, const Board& board, int height, int& value, Bound& bound) {
  const FathomPosition p = fathomPosition(board);
  const unsigned result =
      tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                   static_cast<unsigned>(board.halfmoveClock), static_cast<unsigned>(board.castlingRights),
                   p.enPassant, p.whiteToMove);
  if (result == TB_RESULT_FAILED) return false;
  thread.tbHits++;
  // A helper's count is read by the main thread while it searches.
  if (thread.abort != nullptr) thread.publishedTbHits.store(thread.tbHits, std::memory_order_relaxed);
  const bool rule50 = Tablebases.useRule50;
  if (result == TB_WIN || (result == TB_CURSED_WIN && !rule50)) {
    value = TB_WIN_SCORE - height;
    bound = Bound::Lower;
  } else if (result == TB_LOSS || (result == TB_BLESSED_LOSS && !rule50)) {
    value = height - TB_WIN_SCORE;
    bound = Bound::Upper;
  } else {
    value = DRAW_SCORE;
    bound = Bound::Exact;
  }
  return true;
}

#endif
