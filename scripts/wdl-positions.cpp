// The positions of match games with the engine's own score for each, for
// scripts/wdl-fit, which builds and runs this (see its help).
//
//   wdl-positions NAME FILE.pgn...
//
// For every move of a player whose name starts with NAME that carries the
// match runner's score comment ({+0.35/12 0.210s}; book moves and mate
// scores are left out), one tab-separated line on standard output:
//   file game ply material move score result
// file and game count from 0; material is that of the position before the
// move (pawns 1, knights and bishops 3, rooks 5, queens 9, both sides); move
// is the full-move number; score is in centipawns from the mover's view, and
// result the mover's points (1, 0.5, 0). Games without a decisive result tag
// or a draw are left out.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "chess.hpp"

namespace {

class Positions : public chess::pgn::Visitor {
 public:
  Positions(std::string name, int file) : name_(std::move(name)), file_(file) {}

  void startPgn() override {
    board_.set960(false);
    board_.setFen(chess::constants::STARTPOS);
    white_ = black_ = result_ = fen_ = variant_ = "";
    ply_ = 0;
    usable_ = true;
    rows_.clear();
  }

  void header(std::string_view key, std::string_view value) override {
    if (key == "White") white_ = value;
    if (key == "Black") black_ = value;
    if (key == "Result") result_ = value;
    if (key == "FEN") fen_ = value;
    if (key == "Variant") variant_ = value;
  }

  void startMoves() override {
    if (variant_.find("960") != std::string::npos || variant_.find("ischer") != std::string::npos)
      board_.set960(true);
    if (!fen_.empty() && !board_.setFen(fen_)) usable_ = false;
  }

  void move(std::string_view san, std::string_view comment) override {
    if (!usable_ || san.empty()) return;
    chess::Move move;
    try {
      move = chess::uci::parseSan(board_, san);
    } catch (const std::exception&) {
      usable_ = false;
      return;
    }
    const bool whiteMoves = board_.sideToMove() == chess::Color::WHITE;
    const std::string& player = whiteMoves ? white_ : black_;
    int score = 0;
    if (player.compare(0, name_.size(), name_) == 0 && readScore(comment, score))
      rows_.push_back({ply_, material(), static_cast<int>(board_.fullMoveNumber()), score, whiteMoves});
    board_.makeMove(move);
    ply_++;
  }

  void endPgn() override {
    const double white = result_ == "1-0" ? 1 : result_ == "0-1" ? 0 : result_ == "1/2-1/2" ? 0.5 : -1;
    if (usable_ && white >= 0) {
      for (const Row& row : rows_)
        std::printf("%d\t%d\t%d\t%d\t%d\t%d\t%g\n", file_, game_, row.ply, row.material, row.move, row.score,
                    row.white ? white : 1 - white);
    }
    game_++;
  }

 private:
  // The match runner's "+0.35/12 0.210s": centipawns; false for a mate or a book move.
  static bool readScore(std::string_view comment, int& score) {
    const std::string text(comment);
    if (text.empty() || (text[0] != '+' && text[0] != '-' && (text[0] < '0' || text[0] > '9'))) return false;
    if (text.find('M') != std::string::npos && text.find('M') < text.find('/')) return false;
    char* end = nullptr;
    const double pawns = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '/') return false;
    score = static_cast<int>(pawns * 100 + (pawns < 0 ? -0.5 : 0.5));
    return true;
  }

  int material() const {
    using chess::PieceType;
    const auto count = [this](PieceType type) { return board_.pieces(type).count(); };
    return count(PieceType::PAWN) + 3 * (count(PieceType::KNIGHT) + count(PieceType::BISHOP)) +
           5 * count(PieceType::ROOK) + 9 * count(PieceType::QUEEN);
  }

  std::string name_;
  int file_;
  int game_ = 0;
  chess::Board board_;
  std::string white_, black_, result_, fen_, variant_;
  int ply_ = 0;
  bool usable_ = true;
  struct Row {
    int ply, material, move, score;
    bool white;
  };
  std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: wdl-positions NAME FILE.pgn...\n", stderr);
    return 2;
  }
  for (int i = 2; i < argc; i++) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::fprintf(stderr, "wdl-positions: cannot read %s\n", argv[i]);
      return 2;
    }
    Positions positions(argv[1], i - 2);
    chess::pgn::StreamParser parser(in);
    if (const auto error = parser.readGames(positions)) {
      std::fprintf(stderr, "wdl-positions: %s: %s\n", argv[i], error.message().c_str());
      return 1;
    }
  }
  return 0;
}
