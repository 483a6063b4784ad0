/*
 * Turns PGN games into annotated PGN with evaluations, move marks, better variations and an
 * accuracy for each side. annotateGames splits the input and prepares every game first; a game
 * that cannot be played carries its problem and is reported instead of searched. For the others,
 * every position including the last is searched, each move is judged from the positions on either
 * side of it, and the text is written. The search keeps its state for the whole process, so one
 * process handles one position at a time. With several jobs, forked workers send finished games
 * through pipes and the parent writes them in input order.
 */
#include "commands/annotate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "commands/pgn.h"
#include "eval/wdl.h"
#include "platform/clock.h"
#include "rules/board.h"
#include "rules/move.h"
#include "rules/movegen.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "search/rootsearch.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "search/transposition.h"
#include "version.h"

namespace {

// A game ready to be searched: its text read, its moves played on both boards.
struct PreparedGame {
  // The two move lists run in parallel, one entry a ply. prepareGame reports a problem when their
  // lengths differ, so code using a game without a problem may index both with the same ply.
  PgnRecord record;
  PgnGame game;
  std::string fen;
  bool chess960 = false;
  std::vector<std::string> uci;  // the moves in coordinate text
  std::vector<std::string> san;  // and in SAN as written back
  int startSide = WHITE;
  int startMoveNumber = 1;
  std::string problem;  // why it is skipped; "" when it is not
};

// One line a position's search found.
struct ReviewLine {
  int score = 0;  // from the side to move's view
  // Also from the side to move's view, so judgeMove must flip them when they come from the
  // position after a move.
  WinChances chances;
  std::vector<std::string> moves;  // coordinate text
};

// One position as its search saw it. The scores belong to sideToMove, and evalText needs that side
// to turn them to White's view.
struct PositionReview {
  int sideToMove = WHITE;
  int legalMoves = 0;
  std::vector<ReviewLine> lines;  // best first; one without moves when the game is over
};

struct MoveReview {
  // Stays false for a forced move, which then counts neither in the accuracy nor in the marks.
  bool judged = false;
  double loss = 0;
  Mark mark = Mark::None;
  double before = 0, after = 0;  // the mover's expected points, best move and move played
  std::vector<int> betterLines;  // of the position before it, written as variations
};

struct SideSummary {
  int judged = 0;
  double accuracySum = 0;
  int marks[4] = {0, 0, 0, 0};
};

[[nodiscard]] std::string lowered(std::string_view text) {
  std::string low(text);
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
  // 127 can be as plain char.
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low;
}

// Text with its runs of white space made single blanks, none at the ends, and
// no closing brace (which would end a comment early).
[[nodiscard]] std::string singleBlanks(std::string_view text) {
  std::string single;
  for (const char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (single.empty() || single.back() == ' ')) continue;
    single += blank ? ' ' : (c == '}' ? ')' : c);
  }
  while (!single.empty() && single.back() == ' ') single.pop_back();
  return single;
}

[[nodiscard]] bool chess960Variant(std::string_view variant) {
  const std::string low = lowered(variant);
  return low.find("960") != std::string::npos || low.find("fischer") != std::string::npos;
}

// "12." for White's move, "12..." for Black's.
[[nodiscard]] std::string moveNumberText(const PreparedGame& game, int ply) {
  // Counts half-moves from White's move of the starting number, which works because WHITE is 0. If
  // Black starts at move 12, ply 0 gives (1 + 0) / 2 = 0 and "12...", while ply 1 gives 2 / 2 = 1
  // and "13.".
  const int side = (game.startSide + ply) % 2;
  const int number = game.startMoveNumber + (game.startSide + ply) / 2;
  return std::to_string(number) + (side == WHITE ? "." : "...");
}

// The full-move number of a FEN (1 when it has none or an unreadable one).
[[nodiscard]] int fenMoveNumber(std::string_view fen) {
  std::istringstream fields{std::string(fen)};
  std::string field;
  // Only the sixth field is parsed; the first five are read to step over them. A FEN of four
  // fields ends the loop early, and a number of 0, one of 100000 or more, or one with other
  // characters behind it also falls through to 1.
  for (int i = 0; i < 6 && fields >> field; i++) {
    if (i != 5) continue;
    char* end = nullptr;
    const long number = std::strtol(field.c_str(), &end, 10);
    if (*end == '\0' && number >= 1 && number < 100000) return static_cast<int>(number);
  }
  return 1;
}

// Describes the position before the move at ply: 0 gives the start position and the number of
// moves gives the final one. The command is always built from the start, so the engine's board
// also sees the game's earlier positions.
[[nodiscard]] std::string positionCommand(const PreparedGame& game, int ply) {
  std::string line = "position fen " + game.fen;
  if (ply > 0) line += " moves";
  for (int i = 0; i < ply; i++) line += " " + game.uci[static_cast<std::size_t>(i)];
  return line;
}

// The game's name in messages: its number, players and line.
[[nodiscard]] std::string gameName(const PreparedGame& game, int number) {
  std::string name = "game " + std::to_string(number);
  const std::string white = pgnTag(game.game, "White"), black = pgnTag(game.game, "Black");
  if (!white.empty() || !black.empty())
    name += " (" + (white.empty() ? "?" : white) + " - " + (black.empty() ? "?" : black) + ")";
  return name + " at line " + std::to_string(game.record.firstLine);
}

// Checks a game in stages and returns at the first failure with the reason in problem. Nothing is
// printed here, because the skip message has to wait until the game's turn in the output.
PreparedGame prepareGame(const PgnRecord& record) {
  static Board board;
  PreparedGame prepared;
  prepared.record = record;
  prepared.game = readPgnGame(record);
  if (!prepared.game.problem.empty()) {
    prepared.problem = prepared.game.problem;
    return prepared;
  }
  const std::string variant = pgnTag(prepared.game, "Variant");
  if (const std::string low = lowered(variant); !low.empty() && low != "standard" && low != "chess" &&
                                                low != "from position" && !chess960Variant(low)) {
    prepared.problem = "the variant \"" + variant + "\" is not chess or Chess960";
    return prepared;
  }
  const std::string fen = pgnTag(prepared.game, "FEN");
  prepared.fen = fen.empty() ? START_FEN : fen;
  if (const char* problem = setupFromFen(board, prepared.fen)) {
    prepared.problem = "its FEN \"" + prepared.fen + "\" cannot be played: " + problem;
    return prepared;
  }
  // Either source is enough: the FEN itself may show Chess960, or the Variant tag may name it
  // where the FEN alone does not.
  prepared.chess960 = board.chess960 || chess960Variant(variant);
  // The starting side and number must be set before the moves are converted, since the message for
  // an unreadable move uses them through moveNumberText.
  prepared.startSide = board.sideToMove;
  prepared.startMoveNumber = fenMoveNumber(prepared.fen);
  int failedAt = 0;
  if (std::string problem =
          sanToUci(prepared.fen, prepared.chess960, prepared.game.moves, prepared.uci, failedAt);
      !problem.empty()) {
    // A negative index means that the problem belongs to no particular move, so no move number is
    // put before it.
    if (failedAt < 0) {
      prepared.problem = problem;
      return prepared;
    }
    const std::size_t at = static_cast<std::size_t>(failedAt);
    prepared.problem = "move " + moveNumberText(prepared, failedAt) + " " +
                       (at < prepared.game.moves.size() ? prepared.game.moves[at] : std::string("?")) + ": " +
                       problem;
    return prepared;
  }
  prepared.san = uciToSan(prepared.fen, prepared.chess960, {}, prepared.uci);
  // A game this program annotated before keeps its other comments; its summary and marks give way to the new
  // ones.
  if (pgnTag(prepared.game, "Annotator").rfind("Varnock", 0) == 0) {
    static const std::regex summary(
        R"(^\s*Varnock [^,]*, .*? Black: accuracy [^,]*, \d+ \?!, \d+ \?, \d+ \?\?\.\s*)");
    static const std::regex mark(R"((Inaccuracy|Mistake|Blunder): win chance \d+% -> \d+%\.)");
    // Blanks are joined before matching because an earlier run wrapped its comments over several
    // lines, while the patterns expect single blanks and their dot does not match a line end.
    prepared.game.comment = std::regex_replace(singleBlanks(prepared.game.comment), summary, "");
    for (std::string& comment : prepared.game.comments)
      comment = std::regex_replace(singleBlanks(comment), mark, "");
  }
  // The engine's board plays the same moves: the two readers must agree.
  if (const std::string problem = setupPosition(
          board, positionCommand(prepared, static_cast<int>(prepared.uci.size())), prepared.chess960);
      !problem.empty() || prepared.san.size() != prepared.uci.size()) {
    prepared.problem = "its moves cannot be played on the engine's board: " + problem;
  }
  return prepared;
}

// The progress line: on a terminal one line rewritten in place, else a line
// now and then.
struct Progress {
  bool terminal = false;
  double start = 0;
  // Far enough in the past that the first call passes the five-second test.
  double lastLine = -1e9;
  long long positionsDone = 0;
  long long positionsTotal = 0;

  void show(int game, int games, int move, int moves) {
    const double now = getRealTime();
    // Without a terminal, lines come at least five seconds apart, except that a game's first move
    // is always shown so each game appears in a log.
    if (!terminal && now - lastLine < 5000 && move > 1) return;
    lastLine = now;
    std::string left = "time left unknown";
    if (positionsDone > 0) {
      // Scales the time used so far by the positions left. With 30 s spent on 10 of 40 positions,
      // 30 * 30 / 10 = 90, shown as "about 1 min 30 s left". The caller guards nothing: the test
      // above keeps a zero count out of the division.
      const double seconds =
          (now - start) / 1000.0 * static_cast<double>(positionsTotal - positionsDone) / positionsDone;
      const long long whole = std::llround(seconds);
      left = "about " + (whole >= 60 ? std::to_string(whole / 60) + " min " : std::string()) +
             std::to_string(whole % 60) + " s left";
    }
    // On a terminal the carriage return goes back to the line's start and the escape sequence
    // clears what a longer earlier text left behind.
    std::fprintf(stderr, "%sannotate: game %d of %d, move %d of %d, %s%s", terminal ? "\r" : "", game, games,
                 move, moves, left.c_str(), terminal ? "\x1b[K" : "\n");
    std::fflush(stderr);
  }

  // Removes the progress line so that a message or the shell prompt starts on a clean line; in a
  // log there is nothing to remove.
  void end() {
    if (terminal) std::fputs("\r\x1b[K", stderr);
  }
};

// The search of the position before ply.
PositionReview searchPosition(const PreparedGame& game, int ply, const AnnotateSettings& settings) {
  // Kept between calls, so its fields hold the previous position's values until set. The fields
  // assigned below must be set on every call.
  static SearchRequest request;
  PositionReview review;
  [[maybe_unused]] const std::string problem =
      setupPosition(request.board, positionCommand(game, ply), game.chess960);
  Move moves[MAX_MOVES];
  // The count tells judgeMove whether there was a choice, and tells writeGame that a game has
  // ended.
  genLegalMoves(request.board, moves, review.legalMoves);
  review.sideToMove = request.board.sideToMove;
  // Every position starts as a fresh engine's would.
  clearSearchMemory();
  GoParams go;
  // In the limits -1 stands for "not set", while the settings use 0 or less for that. Several
  // limits may be given together.
  go.nodes = settings.nodes > 0 ? settings.nodes : -1;
  go.depth = settings.depth > 0 ? settings.depth : -1;
  go.movetime = settings.movetimeMs > 0 ? settings.movetimeMs : -1;
  setSearchLimits(request, go, getRealTime());
  request.go = go;
  request.searchMoveCount = 0;
  request.lineCount = settings.lines;
  request.pondering = false;
  request.progress = false;
  request.silent = true;
  (void)getBestMove(request);
  // A reference to the search's own result, so all that is needed is copied into the review before
  // another search starts.
  const SearchRoot& result = lastSearchResult();
  // Taken once from the root, and used for all lines, so their chances are comparable with each
  // other.
  const int material = wdlMaterial(request.board);
  for (int k = 0; k < result.lineCount; k++) {
    const RootMove* found = findLine(result, k);
    const int score = lineScore(result, k);
    ReviewLine reviewLine{score, winChances(score, material), {}};
    // A root without a legal move has one line, without moves: its mate or stalemate.
    if (found == nullptr) {
      if (k == 0) review.lines.push_back(std::move(reviewLine));
      break;
    }
    // Each move's text is written on the board it is played on.
    Board board = request.board;
    // The board is a fresh copy for each line, so the moves need no reverting. The text is made
    // before the move is applied, because moveToString takes the board the move starts from.
    for (int i = 0; i < found->pv.length; i++) {
      const Move move = found->pv.moves[static_cast<std::size_t>(i)];
      char text[6];
      moveToString(text, move, board);
      reviewLine.moves.emplace_back(text);
      UndoRecord undo(board);
      applyMove(board, move, undo);
    }
    review.lines.push_back(std::move(reviewLine));
  }
  return review;
}

// A line's score as the position after its first move sees it: the other
// side's, a mate one ply nearer.
[[nodiscard]] int scoreAfterFirstMove(int score) {
  // With mate in 3 plies the score is MATE_SCORE - 3; after the first move the opponent is mated
  // in 2, so the result must be -(MATE_SCORE - 2), which is -score - 1. For a side being mated the
  // correction goes the other way.
  if (score >= MATE_BOUND) return -score - 1;
  if (score <= -MATE_BOUND) return -score + 1;
  return -score;
}

// Win and loss trade places when the view changes sides; the draw chance is the same for both.
[[nodiscard]] WinChances flipped(const WinChances& chances) {
  return {chances.loss, chances.draw, chances.win};
}

// Compares the best line before a move with what the move led to, in the mover's expected points.
// The move's own value comes from the search before it when that search listed the move, and
// otherwise from the search of the next position with its view flipped.
MoveReview judgeMove(const PositionReview& before, const PositionReview& after, const std::string& played,
                     int lines) {
  MoveReview review;
  // With one legal move there was nothing to choose, so the move is left unjudged instead of
  // raising the accuracy.
  if (before.legalMoves <= 1 || before.lines.empty() || after.lines.empty()) return review;
  review.judged = true;
  const ReviewLine& best = before.lines.front();
  review.before = expectedPoints(best.chances);
  int playedScore = -after.lines.front().score;
  WinChances playedChances = flipped(after.lines.front().chances);
  int playedLine = -1;
  // A line from the same search as the best one is the fairer comparison, since two separate
  // searches may differ by more than the moves do.
  for (std::size_t k = 0; k < before.lines.size(); k++) {
    if (!before.lines[k].moves.empty() && before.lines[k].moves.front() == played) {
      playedLine = static_cast<int>(k);
      playedScore = before.lines[k].score;
      playedChances = before.lines[k].chances;
      break;
    }
  }
  review.after = playedLine == 0 ? review.before : expectedPoints(playedChances);
  // The next position's search may rate the played move above the best line found before it. Such
  // a gain counts as no loss, so a move's accuracy cannot pass 100.
  review.loss = std::max(0.0, review.before - review.after);
  review.mark = markForLoss(review.loss);
  // Mate in n moves takes 2n - 1 plies, since the last reply is not played: 3 moves are 5 plies.
  // Missing so short a mate earns at least an inaccuracy, even if the position stays so won that
  // the expected points hardly fall.
  const bool mateWithin = best.score >= mateIn(2 * MISSED_MATE_MOVES - 1);
  if (playedLine != 0 && mateWithin && playedScore < MATE_BOUND && review.mark == Mark::None)
    review.mark = Mark::Inaccuracy;
  if (review.mark == Mark::None) return review;
  for (std::size_t k = 0; k < before.lines.size() && static_cast<int>(review.betterLines.size()) < lines;
       k++) {
    const ReviewLine& line = before.lines[k];
    if (line.moves.empty() || static_cast<int>(k) == playedLine) continue;
    // The best line is listed even when its expected points are no higher, as can happen with a
    // missed mate; the others must beat the move played.
    if (k == 0 || expectedPoints(line.chances) > review.after)
      review.betterLines.push_back(static_cast<int>(k));
  }
  return review;
}

// "0.35", "-1.20", "#3", "#-3" from White's view; "" for a checkmate, which has no score to give.
[[nodiscard]] std::string evalText(int score, int sideToMove, bool checkmated) {
  if (checkmated) return {};
  // The score belongs to the side to move, so it is negated when that is Black.
  const int white = sideToMove == WHITE ? score : -score;
  char text[32];
  if (white >= MATE_BOUND) {
    // Turns plies into moves, rounding up: 3 plies give (3 + 1) / 2 = 2, "#2". For the side being
    // mated, 4 plies give 5 / 2 = 2, "#-2".
    std::snprintf(text, sizeof(text), "#%d", (MATE_SCORE - white + 1) / 2);
  } else if (white <= -MATE_BOUND) {
    std::snprintf(text, sizeof(text), "#-%d", (MATE_SCORE + white + 1) / 2);
  } else {
    // The sign is written apart because -35 / 100 is 0 and would lose it; this way -35 becomes
    // "-0.35".
    std::snprintf(text, sizeof(text), "%s%d.%02d", white < 0 ? "-" : "", std::abs(white) / 100,
                  std::abs(white) % 100);
  }
  return text;
}

// An input comment without its [%eval ...] (the annotation gives its own).
[[nodiscard]] std::string keptComment(std::string_view comment) {
  std::string text(comment);
  for (std::size_t at; (at = text.find("[%eval")) != std::string::npos;) {
    const std::size_t end = text.find(']', at);
    // An entry without its closing bracket is cut to the end of the comment, which also makes sure
    // the loop ends.
    text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return singleBlanks(text);
}

// Move text wrapped before column 80, as PGN's export form asks.
struct MoveText {
  std::string text;
  std::size_t column = 0;

  void word(const std::string& w) {
    if (w.empty()) return;
    // The 1 is the blank before the word. At column 75 a word of 3 letters still fits, 75 + 1 + 3
    // = 79, while one of 4 starts a new line. A word longer than a line is written whole on its
    // own line.
    if (column > 0 && column + 1 + w.size() > 79) {
      text += '\n';
      column = 0;
    } else if (column > 0) {
      text += ' ';
      column++;
    }
    text += w;
    column += w.size();
  }

  // A comment's words; [%eval ...] stays on one line.
  void comment(const std::string& content) {
    if (content.empty()) return;
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < content.size()) {
      if (content[at] == ' ') {
        at++;
        continue;
      }
      std::size_t end = content.find(' ', at);
      // A command such as [%clk 0:05:00] contains a blank, so it runs to its bracket instead. When
      // the bracket is missing, find gives npos and adding 1 wraps it to 0, which the next line
      // turns into the rest of the content.
      if (content.compare(at, 2, "[%") == 0) end = content.find(']', at) + 1;
      if (end == std::string::npos || end == 0) end = content.size();
      words.push_back(content.substr(at, end - at));
      at = end;
    }
    // The braces join the first and last words so that wrapping cannot part them. This needs at
    // least one word: callers pass content that is empty or has something other than blanks.
    words.front() = "{" + words.front();
    words.back() += "}";
    for (const std::string& w : words) word(w);
  }
};

[[nodiscard]] const char* markSuffix(Mark mark) {
  switch (mark) {
    case Mark::Inaccuracy:
      return "?!";
    case Mark::Mistake:
      return "?";
    case Mark::Blunder:
      return "??";
    case Mark::None:
      break;
  }
  return "";
}

[[nodiscard]] const char* markName(Mark mark) {
  switch (mark) {
    case Mark::Inaccuracy:
      return "Inaccuracy";
    case Mark::Mistake:
      return "Mistake";
    case Mark::Blunder:
      return "Blunder";
    case Mark::None:
      break;
  }
  return "";
}

[[nodiscard]] std::string percent(double perMille) {
  // Takes thousandths and rounds to whole percent, so 655 becomes 66%.
  return std::to_string(static_cast<int>(std::lround(perMille / 10))) + "%";
}

[[nodiscard]] std::string tagValue(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    // PGN marks a quote or backslash inside a tag value with a backslash; unescaped, a quote would
    // end the value early.
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Names only the limits in force. With 5000 nodes, depth 12 and 3 lines the text is "5000 nodes,
// depth 12 a position, 3 lines".
[[nodiscard]] std::string budgetText(const AnnotateSettings& settings) {
  std::vector<std::string> parts;
  if (settings.nodes > 0) parts.push_back(std::to_string(settings.nodes) + " nodes");
  if (settings.depth > 0) parts.push_back("depth " + std::to_string(settings.depth));
  if (settings.movetimeMs > 0) parts.push_back(std::to_string(settings.movetimeMs) + " ms");
  std::string text;
  for (std::size_t i = 0; i < parts.size(); i++) text += (i > 0 ? ", " : "") + parts[i];
  text += " a position";
  if (settings.lines > 1) text += ", " + std::to_string(settings.lines) + " lines";
  if (settings.threads > 1) text += ", " + std::to_string(settings.threads) + " threads";
  return text;
}

[[nodiscard]] std::string accuracyText(const SideSummary& side) {
  // A side without a judged move has no average, and this also avoids dividing by zero.
  if (side.judged == 0) return "-";
  char text[16];
  std::snprintf(text, sizeof(text), "%.1f", side.accuracySum / side.judged);
  return text;
}

// Builds the whole game as one string from the reviews. positions must have one entry more than
// moves: positions[i] is before move i and positions[i + 1] after it.
std::string writeGame(const PreparedGame& game, const std::vector<PositionReview>& positions,
                      const std::vector<MoveReview>& moves, const AnnotateSettings& settings) {
  SideSummary sides[2];
  for (std::size_t i = 0; i < moves.size(); i++) {
    if (!moves[i].judged) continue;
    SideSummary& side = sides[(game.startSide + i) % 2];
    side.judged++;
    side.accuracySum += moveAccuracy(moves[i].loss);
    side.marks[static_cast<int>(moves[i].mark)]++;
  }

  std::string out;
  const std::string result = game.record.result;
  bool hasResult = false;
  for (const auto& [key, value] : game.game.tags) {
    // These tags are written anew below, so copies from an earlier annotation are dropped instead
    // of standing twice.
    if (key == "Annotator" || key == "WhiteAccuracy" || key == "BlackAccuracy") continue;
    if (key == "Result") {
      hasResult = true;
      // The result comes from the record and not from the tag, so that the tag agrees with the
      // result that ends the move text.
      out += "[Result \"" + result + "\"]\n";
      continue;
    }
    out += "[" + key + " \"" + tagValue(value) + "\"]\n";
  }
  if (!hasResult) out += "[Result \"" + result + "\"]\n";
  out += std::string("[Annotator \"Varnock ") + VARNOCK_VERSION + "\"]\n";
  out += "[WhiteAccuracy \"" + accuracyText(sides[WHITE]) + "\"]\n";
  out += "[BlackAccuracy \"" + accuracyText(sides[BLACK]) + "\"]\n\n";

  MoveText text;
  std::string summary = std::string("Varnock ") + VARNOCK_VERSION + ", " + budgetText(settings) + ".";
  for (const int colour : {WHITE, BLACK}) {
    const SideSummary& side = sides[colour];
    summary += std::string(colour == WHITE ? " White" : " Black") + ": accuracy " + accuracyText(side) +
               ", " + std::to_string(side.marks[1]) + " ?!, " + std::to_string(side.marks[2]) + " ?, " +
               std::to_string(side.marks[3]) + " ??.";
  }
  text.comment(summary);
  text.comment(keptComment(game.game.comment));

  // Black's move needs its number only at the start or after a comment or variation has
  // interrupted the moves; White's always has one.
  bool numberDue = true;
  for (std::size_t i = 0; i < moves.size(); i++) {
    const int ply = static_cast<int>(i);
    const int side = (game.startSide + ply) % 2;
    if (side == WHITE || numberDue) text.word(moveNumberText(game, ply));
    text.word(game.san[i] + markSuffix(moves[i].mark));
    const PositionReview& after = positions[i + 1];
    // Checkmate has no legal move and a mated score, and its comment gets no evaluation. Stalemate
    // also has no legal move, but its score is no mate, so it keeps one.
    const bool checkmated =
        after.legalMoves == 0 && !after.lines.empty() && after.lines.front().score <= -MATE_BOUND;
    std::string comment;
    if (const std::string eval = evalText(after.lines.front().score, after.sideToMove, checkmated);
        !eval.empty())
      comment = "[%eval " + eval + "]";
    if (moves[i].mark != Mark::None)
      comment += std::string(comment.empty() ? "" : " ") + markName(moves[i].mark) + ": win chance " +
                 percent(moves[i].before) + " -> " + percent(moves[i].after) + ".";
    if (const std::string kept = keptComment(game.game.comments[i]); !kept.empty())
      comment += (comment.empty() ? "" : " ") + kept;
    text.comment(comment);
    numberDue = !comment.empty();
    for (const int k : moves[i].betterLines) {
      const ReviewLine& line = positions[i].lines[static_cast<std::size_t>(k)];
      // Shortens the line to VARIATION_PLIES moves, or fewer when the search found fewer.
      std::vector<std::string> lineMoves(
          line.moves.begin(),
          line.moves.begin() + std::min<std::ptrdiff_t>(VARIATION_PLIES, line.moves.size()));
      const std::vector<std::string> san =
          uciToSan(game.fen, game.chess960,
                   std::vector<std::string>(game.uci.begin(), game.uci.begin() + ply), lineMoves);
      if (san.empty()) continue;
      // The line's score stands after its first move, where the position it judges begins.
      const int afterFirst = scoreAfterFirstMove(line.score);
      text.word("(" + moveNumberText(game, ply));
      for (std::size_t j = 0; j < san.size(); j++) {
        // The second move gets its number even for Black, because the evaluation comment normally
        // stands between it and the first.
        if (j > 0 && ((game.startSide + ply + static_cast<int>(j)) % 2 == WHITE || j == 1))
          text.word(moveNumberText(game, ply + static_cast<int>(j)));
        text.word(san[j]);
        // A first move that mates has score MATE_SCORE - 1, which becomes -MATE_SCORE here; the
        // game is over then, and there is no evaluation to write.
        if (j == 0 && afterFirst > -MATE_SCORE)
          text.comment("[%eval " + evalText(afterFirst, 1 - side, false) + "]");
      }
      // The bracket joins the last word without a blank, so the column is advanced by hand instead
      // of through word.
      text.text += ")";
      text.column++;
      numberDue = true;
    }
  }
  text.word(result);
  out += text.text + "\n\n";
  return out;
}

[[nodiscard]] bool readInput(const std::string& input, std::string& text) {
  if (input.empty() || input == "-") {
    std::ostringstream all;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), stdin)) > 0)
      all.write(chunk, static_cast<std::streamsize>(n));
    text = all.str();
    return !std::ferror(stdin);
  }
  std::ifstream file(input, std::ios::binary);
  if (!file) return false;
  std::ostringstream all;
  all << file.rdbuf();
  text = all.str();
  // An empty file is read without error and gives an empty text, which the caller then reports as
  // holding no games.
  return !file.bad();
}

[[nodiscard]] bool stderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// The game annotated: every position searched, every move judged. before is
// called as each position's search starts, with the move it judges (from 1).
template <typename BeforeSearch>
std::string annotateGame(const PreparedGame& game, const AnnotateSettings& settings, BeforeSearch before) {
  const int plies = static_cast<int>(game.uci.size());
  std::vector<PositionReview> positions;
  // Runs one step past the last move, since judging that move needs the final position too. That
  // extra search is reported under the last move's number, or 0 for a game without moves.
  for (int ply = 0; ply <= plies; ply++) {
    before(std::min(ply + 1, plies));
    positions.push_back(searchPosition(game, ply, settings));
  }
  std::vector<MoveReview> moves;
  for (int ply = 0; ply < plies; ply++)
    moves.push_back(judgeMove(positions[static_cast<std::size_t>(ply)],
                              positions[static_cast<std::size_t>(ply) + 1],
                              game.uci[static_cast<std::size_t>(ply)], settings.lines));
  return writeGame(game, positions, moves, settings);
}

#if !defined(_WIN32)
// Writes all of text to fd, or returns false.
[[nodiscard]] bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    // A signal may interrupt write before any byte is sent, so the call is repeated. A short write
    // is normal for a pipe; the loop goes on with the part left over.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One worker process's part: the games whose number modulo the jobs is its
// own, each annotated into the pipe as "G number length\n" and the text, with
// "P number move\n" as each position's search starts.
[[noreturn]] void runWorker(const std::vector<PreparedGame>& games, const AnnotateSettings& settings,
                            int worker, int fd) {
  if (!setSearchThreadCount(settings.threads)) _exit(3);
  // With 10 games and 4 jobs, worker 1 takes games 1, 5 and 9, counted from 0. The step is
  // settings.jobs even when fewer workers were started; then each has just one game.
  for (std::size_t g = static_cast<std::size_t>(worker); g < games.size();
       g += static_cast<std::size_t>(settings.jobs)) {
    if (!games[g].problem.empty()) continue;
    const std::string text = annotateGame(games[g], settings, [&](int move) {
      (void)writeAll(fd, "P " + std::to_string(g) + " " + std::to_string(move) + "\n");
    });
    // The length goes first because a game's text has line ends of its own, so the parent could
    // not find its end otherwise.
    if (!writeAll(fd, "G " + std::to_string(g) + " " + std::to_string(text.size()) + "\n") ||
        !writeAll(fd, text))
      _exit(4);
  }
  close(fd);
  // _exit skips the exit handlers and the stdio buffers copied from the parent, which only the
  // parent should run and flush.
  _exit(0);
}

// The games annotated by settings.jobs worker processes (each with its own
// table: a fork's copy), written in their order as they come. Returns 0, or 2
// when a worker failed.
template <typename Skip>
int annotateInWorkers(const std::vector<PreparedGame>& games, const AnnotateSettings& settings,
                      Progress& progress, Skip skip) {
  struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
  };
  // More workers than games would have nothing to do.
  const int jobs = std::min<int>(settings.jobs, static_cast<int>(games.size()));
  std::vector<Worker> workers(static_cast<std::size_t>(jobs));
  // Empties the output buffers before forking, so that no child starts with a copy of text still
  // waiting to be written.
  std::fflush(nullptr);
  for (int w = 0; w < jobs; w++) {
    int ends[2];
    if (pipe(ends) != 0) return 2;
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      close(ends[0]);
      for (int other = 0; other < w; other++) close(workers[static_cast<std::size_t>(other)].fd);
      runWorker(games, settings, w, ends[1]);
    }
    // The parent must drop its write end, or read would never report the end of the pipe when the
    // worker exits. Doing so before the next fork also keeps later workers from inheriting it.
    close(ends[1]);
    workers[static_cast<std::size_t>(w)] = Worker{pid, ends[0], {}};
  }
  const int count = static_cast<int>(games.size());
  std::vector<std::string> done(games.size());
  std::vector<bool> finished(games.size(), false);
  int next = 0;  // the next game to write
  // Writes from next onward as far as games are finished or to be skipped, and stops at the first
  // one still being searched. If game 2 arrives before game 1, it waits in done.
  const auto writeReady = [&]() {
    while (next < count && (finished[static_cast<std::size_t>(next)] ||
                            !games[static_cast<std::size_t>(next)].problem.empty())) {
      if (!games[static_cast<std::size_t>(next)].problem.empty()) {
        skip(next);
      } else {
        std::fwrite(done[static_cast<std::size_t>(next)].data(), 1,
                    done[static_cast<std::size_t>(next)].size(), stdout);
        std::fflush(stdout);
        done[static_cast<std::size_t>(next)].clear();
      }
      next++;
    }
  };
  writeReady();
  int open = jobs;
  while (open > 0) {
    std::vector<pollfd> fds;
    // The list is rebuilt on each round without the closed pipes, so its positions do not match
    // those of workers and are looked up by descriptor.
    for (const Worker& worker : workers)
      if (worker.fd >= 0) fds.push_back(pollfd{worker.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    for (Worker& worker : workers) {
      if (worker.fd < 0) continue;
      const auto ready =
          std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == worker.fd; });
      if (ready == fds.end() || ready->revents == 0) continue;
      char chunk[65536];
      const ssize_t n = read(worker.fd, chunk, sizeof(chunk));
      if (n < 0 && errno == EINTR) continue;
      // Zero means the worker closed its end, by finishing or dying; its exit status tells the two
      // apart later.
      if (n <= 0) {
        close(worker.fd);
        worker.fd = -1;
        open--;
        continue;
      }
      worker.buffer.append(chunk, static_cast<std::size_t>(n));
      // Whole messages only; a game's text may come in several reads.
      for (;;) {
        const std::size_t end = worker.buffer.find('\n');
        if (end == std::string::npos) break;
        char kind = 0;
        long long number = 0, value = 0;
        // The numbers are checked before they are used as an index or a length. A malformed header
        // ends the run, since the start of the next message could no longer be found.
        if (std::sscanf(worker.buffer.c_str(), "%c %lld %lld", &kind, &number, &value) != 3 || number < 0 ||
            number >= count || value < 0)
          return 2;
        if (kind == 'P') {
          progress.show(static_cast<int>(number) + 1, count, static_cast<int>(value),
                        static_cast<int>(games[static_cast<std::size_t>(number)].uci.size()));
          progress.positionsDone++;
          worker.buffer.erase(0, end + 1);
          continue;
        }
        // The header stays in the buffer until all of its text has arrived, so it is parsed again
        // after the next read. The sum is the header, its line end and value bytes.
        if (worker.buffer.size() < end + 1 + static_cast<std::size_t>(value)) break;
        done[static_cast<std::size_t>(number)] =
            worker.buffer.substr(end + 1, static_cast<std::size_t>(value));
        finished[static_cast<std::size_t>(number)] = true;
        worker.buffer.erase(0, end + 1 + static_cast<std::size_t>(value));
      }
      writeReady();
    }
  }
  int status = 0;
  for (const Worker& worker : workers) {
    int raw = 0;
    // A worker killed by a signal counts as failed, as does one that exits with any status but 0.
    if (waitpid(worker.pid, &raw, 0) < 0 || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) status = 2;
  }
  writeReady();
  // Catches a game that never arrived even though every worker reported success.
  if (next < count) status = 2;
  if (status != 0) std::fputs("annotate: a worker process failed; its games are missing\n", stderr);
  return status;
}
#endif

}  // namespace

// Tests the largest threshold first, so a loss gets the gravest mark it reaches; a loss equal to a
// threshold already counts.
Mark markForLoss(double loss) {
  if (loss >= BLUNDER_LOSS) return Mark::Blunder;
  if (loss >= MISTAKE_LOSS) return Mark::Mistake;
  if (loss >= INACCURACY_LOSS) return Mark::Inaccuracy;
  return Mark::None;
}

// Falls off exponentially: no loss gives 100, a loss of ACCURACY_SCALE gives 100 / e, about 36.8,
// and twice that about 13.5.
double moveAccuracy(double loss) { return 100.0 * std::exp(-loss / ACCURACY_SCALE); }

// Returns 0 when every game was annotated, 1 when some were skipped or none were found, and 2 when
// the input, the setup or a worker failed.
int annotateGames(const AnnotateSettings& given) {
  AnnotateSettings settings = given;
  // A search without any limit would not end by itself, so a node count is filled in when none was
  // given.
  if (settings.nodes <= 0 && settings.depth <= 0 && settings.movetimeMs <= 0)
    settings.nodes = DEFAULT_ANNOTATE_NODES;
  const std::string inputName =
      settings.input.empty() || settings.input == "-" ? "standard input" : settings.input;
  std::string text;
  if (!readInput(settings.input, text)) {
    std::fprintf(stderr, "annotate: cannot read %s\n", inputName.c_str());
    return 2;
  }
#if defined(_WIN32)
  if (settings.jobs > 1) {
    std::fputs("annotate: --jobs needs a POSIX system here; the games go one at a time\n", stderr);
    settings.jobs = 1;
  }
#endif
  // Threads do not outlive a fork: with jobs each worker starts its own.
  if ((Table.buckets == nullptr && !resizeTranspositionTable(Table, TABLE_DEFAULT_MIB)) ||
      (settings.jobs == 1 && !setSearchThreadCount(settings.threads))) {
    std::fprintf(stderr, "annotate: cannot set up the search (table memory or %d threads)\n",
                 settings.threads);
    return 2;
  }

  const std::vector<PgnRecord> records = splitPgnGames(text);
  if (records.empty()) {
    std::fprintf(stderr, "annotate: no games in %s\n", inputName.c_str());
    return 1;
  }
  // All games are prepared before the first search, which lets the time estimate start from the
  // full number of positions.
  std::vector<PreparedGame> games;
  games.reserve(records.size());
  Progress progress;
  progress.terminal = stderrIsTerminal();
  for (const PgnRecord& record : records) {
    games.push_back(prepareGame(record));
    if (games.back().problem.empty())
      progress.positionsTotal += static_cast<long long>(games.back().uci.size()) + 1;
  }
  const int count = static_cast<int>(games.size());
  progress.start = getRealTime();
  int skipped = 0;
  // Clears the progress line before its message, so the two do not run together on a terminal.
  // Both ways of running call it when the game's turn in the output comes, which keeps the
  // messages in game order.
  const auto skip = [&](int g) {
    progress.end();
    const PreparedGame& game = games[static_cast<std::size_t>(g)];
    std::fprintf(stderr, "annotate: %s: %s; skipped\n", gameName(game, g + 1).c_str(), game.problem.c_str());
    skipped++;
  };
#if !defined(_WIN32)
  if (settings.jobs > 1) {
    const int status = annotateInWorkers(games, settings, progress, skip);
    progress.end();
    return status != 0 ? status : skipped > 0 ? 1 : 0;
  }
#endif
  for (int g = 0; g < count; g++) {
    const PreparedGame& game = games[static_cast<std::size_t>(g)];
    if (!game.problem.empty()) {
      skip(g);
      continue;
    }
    const std::string annotated = annotateGame(game, settings, [&](int move) {
      progress.show(g + 1, count, move, static_cast<int>(game.uci.size()));
      progress.positionsDone++;
    });
    std::fwrite(annotated.data(), 1, annotated.size(), stdout);
    // Flushed after each game, so a reader of the output gets finished games while later ones are
    // still being searched.
    std::fflush(stdout);
  }
  progress.end();
  return skipped > 0 ? 1 : 0;
}
