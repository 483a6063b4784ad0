#include "commands/pgn.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <sstream>

#include <chess.hpp>

namespace {

[[nodiscard]] std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

[[nodiscard]] bool isResultToken(std::string_view token) {
  return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// A line that is one whole tag pair: [Name "value"].
[[nodiscard]] bool isWholeTagLine(std::string_view line) {
  line = trimmed(line);
  if (line.size() < 5 || line.front() != '[' || line.back() != ']') return false;
  const std::size_t space = line.find(' ');
  return space != std::string_view::npos && space > 1 && line[space + 1] == '"' &&
         line[line.size() - 2] == '"';
}

// Follows a record's move text across lines: open comments and the last token
// outside them, which says whether the game was ended.
struct MoveTextState {
  bool inComment = false;
  bool hasMoveText = false;
  std::string token;
  std::string lastToken;

  void endToken() {
    if (!token.empty()) lastToken = token;
    token.clear();
  }

  void readLine(std::string_view line) {
    for (const char c : line) {
      if (inComment) {
        if (c == '}') inComment = false;
        continue;
      }
      if (c == '{') {
        endToken();
        inComment = true;
      } else if (c == ';') {
        break;  // a comment to the end of the line
      } else if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')') {
        endToken();
      } else {
        token += c;
      }
      hasMoveText = true;
    }
    endToken();
  }
};

void finishRecord(std::vector<PgnRecord>& records, PgnRecord& record, MoveTextState& state) {
  if (!trimmed(record.text).empty()) {
    record.ended = !state.inComment && isResultToken(state.lastToken);
    if (record.ended) record.result = state.lastToken;
    records.push_back(std::move(record));
  }
  record = PgnRecord{};
  state = MoveTextState{};
}

// The reader's reasons, in words (its own message() has no words for every code).
[[nodiscard]] std::string parserProblem(const chess::pgn::StreamParserError& error) {
  using Error = chess::pgn::StreamParserError;
  switch (error.code()) {
    case Error::InvalidHeaderMissingClosingBracket:
      return "a tag without its closing bracket";
    case Error::InvalidHeaderMissingClosingQuote:
      return "a tag value without its closing quote";
    case Error::ExceededMaxStringLength:
      return "a tag or move longer than 255 characters";
    default:
      return "unreadable text";
  }
}

// Collects one game; the library calls it in the order of the text.
class GameVisitor : public chess::pgn::Visitor {
 public:
  explicit GameVisitor(PgnGame& game) : game_(game) {}

  void startPgn() override { games_++; }
  void header(std::string_view key, std::string_view value) override {
    if (games_ == 1) game_.tags.emplace_back(std::string(key), std::string(value));
  }
  void startMoves() override {}
  void move(std::string_view move, std::string_view comment) override {
    if (games_ != 1) return;
    if (move.empty()) {
      // A comment before the first move (or one standing alone).
      std::string& text = game_.moves.empty() ? game_.comment : game_.comments.back();
      if (!text.empty() && !comment.empty()) text += ' ';
      text += comment;
      return;
    }
    game_.moves.emplace_back(move);
    game_.comments.emplace_back(comment);
  }
  void endPgn() override {}

  [[nodiscard]] int games() const { return games_; }

 private:
  PgnGame& game_;
  int games_ = 0;
};

// Whether token can be SAN at all, so that the library reads only text of
// its form: castles, piece moves ("Nbd7", "Qh4xe1"), pawn moves ("exd6",
// "e8=Q"). Check and mark signs are cut off first.
[[nodiscard]] bool sanShaped(std::string_view san) {
  while (!san.empty() && (san.back() == '+' || san.back() == '#' || san.back() == '!' || san.back() == '?'))
    san.remove_suffix(1);
  if (san == "O-O" || san == "O-O-O" || san == "0-0" || san == "0-0-0") return true;
  const auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
  const auto isRank = [](char c) { return c >= '1' && c <= '8'; };
  if (san.size() < 2) return false;
  if (std::string_view("KQRBN").find(san[0]) != std::string_view::npos) {
    std::string_view rest = san.substr(1);
    if (rest.size() < 2 || rest.size() > 5 || !isFile(rest[rest.size() - 2]) || !isRank(rest.back()))
      return false;
    rest.remove_suffix(2);
    if (!rest.empty() && rest.back() == 'x') rest.remove_suffix(1);
    // What is left says where the piece comes from: a file, a rank, or both.
    if (rest.size() == 2) return isFile(rest[0]) && isRank(rest[1]);
    return rest.empty() || isFile(rest[0]) || isRank(rest[0]);
  }
  if (!isFile(san[0])) return false;
  std::size_t at = 1;
  if (at < san.size() && san[at] == 'x') {
    if (at + 1 >= san.size() || !isFile(san[at + 1])) return false;
    at += 2;
  }
  if (at >= san.size() || !isRank(san[at])) return false;
  at++;
  if (at == san.size()) return true;
  return at + 2 == san.size() && san[at] == '=' &&
         std::string_view("QRBN").find(san[at + 1]) != std::string_view::npos;
}

// "e8Q" as the library reads it, "e8=Q".
[[nodiscard]] std::string withPromotionSign(std::string_view san) {
  std::string text(san);
  const std::size_t end = text.find_first_of("+#!?");
  const std::size_t body = end == std::string::npos ? text.size() : end;
  if (body >= 3 && text[0] >= 'a' && text[0] <= 'h' &&
      std::string_view("QRBN").find(text[body - 1]) != std::string_view::npos && text[body - 2] >= '1' &&
      text[body - 2] <= '8')
    text.insert(body - 1, "=");
  return text;
}

// The library reads a FEN whose fields one blank apart only (a tab or a run of
// blanks, which the engine takes, sends it out of its board).
[[nodiscard]] bool setUpBoard(chess::Board& board, std::string_view fen, bool chess960) {
  std::string fields;
  for (const char c : trimmed(fen)) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && !fields.empty() && fields.back() == ' ') continue;
    fields += blank ? ' ' : c;
  }
  board.set960(chess960);
  return board.setFen(fields);
}

}  // namespace

std::vector<PgnRecord> splitPgnGames(std::string_view text) {
  std::vector<PgnRecord> records;
  PgnRecord record;
  MoveTextState state;
  int lineNumber = 0;
  bool lastLineBlank = true;
  // A byte-order mark is no part of the first line.
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    lineNumber++;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    // An escaped line ("%..." outside a comment) is for other programs: readers skip it.
    if (!state.inComment && !content.empty() && content[0] == '%') continue;
    const bool tagLine = !content.empty() && content.front() == '[';
    if (tagLine && (state.hasMoveText || state.inComment) &&
        (!state.inComment || (lastLineBlank && isWholeTagLine(content)))) {
      finishRecord(records, record, state);
    } else if (!tagLine && !content.empty() && !state.inComment && isResultToken(state.lastToken)) {
      // Move text after a game's result, without tags, is another game.
      finishRecord(records, record, state);
    }
    if (record.text.empty()) {
      if (content.empty()) continue;
      record.firstLine = lineNumber;
    }
    record.text.append(line);
    record.text += '\n';
    lastLineBlank = content.empty();
    // Tag lines are not move text.
    if (tagLine && !state.inComment && !state.hasMoveText) continue;
    state.readLine(line);
  }
  finishRecord(records, record, state);
  return records;
}

PgnGame readPgnGame(const PgnRecord& record) {
  PgnGame game;
  std::string text = record.text;
  // The reader starts a game at its first tag.
  if (trimmed(text).front() != '[') text = "[Event \"?\"]\n\n" + text;
  const bool addedTag = text.size() != record.text.size();
  std::istringstream stream(text);
  GameVisitor visitor(game);
  chess::pgn::StreamParser parser(stream);
  const auto error = parser.readGames(visitor);
  if (addedTag && !game.tags.empty()) game.tags.erase(game.tags.begin());
  if (error) {
    game.problem = parserProblem(error);
  } else if (visitor.games() != 1) {
    game.problem = "unreadable text";
  } else if (!record.ended) {
    game.problem = game.moves.empty() ? "no moves and no result: the game is cut off"
                                      : "the move text ends without a result (1-0, 0-1, 1/2-1/2 or *): "
                                        "the game is cut off";
  }
  return game;
}

std::string pgnTag(const PgnGame& game, std::string_view name) {
  for (const auto& [key, value] : game.tags)
    if (key == name) return value;
  return {};
}

std::string sanToUci(std::string_view fen, bool chess960, const std::vector<std::string>& san,
                     std::vector<std::string>& uci, int& failedAt) {
  uci.clear();
  failedAt = static_cast<int>(san.size());
  chess::Board board;
  if (!setUpBoard(board, fen, chess960)) {
    failedAt = -1;
    return "its start position cannot be read";
  }
  for (std::size_t i = 0; i < san.size(); i++) {
    failedAt = static_cast<int>(i);
    const std::string text = withPromotionSign(san[i]);
    if (!sanShaped(text)) return "not a move";
    // The library would call a pawn's step to the last rank without its piece ambiguous.
    if (const std::size_t end = text.find_first_of("+#!?");
        text[0] >= 'a' && text[0] <= 'h' && text.find('=') == std::string::npos) {
      const char rank = text[(end == std::string::npos ? text.size() : end) - 1];
      if (rank == '1' || rank == '8') return "not a legal move: a promotion names its piece";
    }
    chess::Move move;
    try {
      move = chess::uci::parseSan(board, text);
    } catch (const chess::uci::AmbiguousMoveError&) {
      return "ambiguous: more than one piece can make it";
    } catch (const std::exception&) {
      return "not a legal move in this position";
    }
    if (move == chess::Move::NO_MOVE) return "not a legal move in this position";
    uci.push_back(chess::uci::moveToUci(move, chess960));
    board.makeMove(move);
  }
  failedAt = static_cast<int>(san.size());
  return {};
}

std::vector<std::string> uciToSan(std::string_view fen, bool chess960, const std::vector<std::string>& played,
                                  const std::vector<std::string>& line) {
  std::vector<std::string> san;
  chess::Board board;
  if (!setUpBoard(board, fen, chess960)) return san;
  const auto legalMove = [&board](const std::string& text) {
    chess::Movelist moves;
    chess::movegen::legalmoves(moves, board);
    const chess::Move move = chess::uci::uciToMove(board, text);
    return std::find(moves.begin(), moves.end(), move) != moves.end() ? move
                                                                      : chess::Move(chess::Move::NO_MOVE);
  };
  for (const std::string& text : played) {
    const chess::Move move = legalMove(text);
    if (move == chess::Move::NO_MOVE) return san;
    board.makeMove(move);
  }
  for (const std::string& text : line) {
    const chess::Move move = legalMove(text);
    if (move == chess::Move::NO_MOVE) break;
    san.push_back(chess::uci::moveToSan(board, move));
    board.makeMove(move);
  }
  return san;
}
