// The Syzygy endgame tables: loading them (SyzygyPath and its bad values),
// the score the root shows, the root's choice of moves, conversion to mate,
// the fifty-move rule and the search's probes. The small set in
// tests/data/syzygy holds KBvK, KNvK, KPvK, KQvK, KRvK and KRvKB; the tests of
// the TablebaseFullSet suite need every 3- and 4-piece table, found in
// VARNOCK_SYZYGY_DIR (by default ../shared/syzygy from the repository's root),
// and are skipped without them (they fail instead when VARNOCK_SYZYGY_REQUIRED
// is set). Damaged copies of the small set's files must be refused when they
// are loaded or probed without a fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core_helpers.h"
#include "go_helpers.h"
#include "src/rules/move.h"
#include "src/rules/movegen.h"
#include "src/rules/position.h"
#include "src/search/rootsearch.h"
#include "src/search/tablebase.h"
#include "src/search/transposition.h"
#include "tests/program.h"
#include "tests/search_helpers.h"

namespace {

const std::string SMALL_SET = VARNOCK_SOURCE_DIR "/tests/data/syzygy";
const std::string SMALL_SET_LOADED = "info string Syzygy: 6 tables (6 with DTZ), largest 4 pieces";
const std::string NONE_LOADED = "info string Syzygy: 0 tables (0 with DTZ), largest 0 pieces";

// The folder of every 3- and 4-piece table, or "" without one.
std::string fullSet() {
  const char* named = std::getenv("VARNOCK_SYZYGY_DIR");
  const std::string folder =
      named != nullptr && *named != '\0' ? named : VARNOCK_SOURCE_DIR "/../shared/syzygy";
  return std::filesystem::exists(folder + "/KBNvK.rtbw") ? folder : "";
}

#define REQUIRE_FULL_SET()                                                                    \
  do {                                                                                        \
    if (fullSet().empty()) {                                                                  \
      if (std::getenv("VARNOCK_SYZYGY_REQUIRED") != nullptr) FAIL() << "no 3-4-piece tables"; \
      GTEST_SKIP() << "no 3-4-piece tables: set VARNOCK_SYZYGY_DIR to their folder";          \
    }                                                                                         \
  } while (false)

enum class Result { Win, Draw, Loss };

const char* resultName(Result result) {
  return result == Result::Win ? "win" : result == Result::Draw ? "draw" : "loss";
}

// The score of an info line as the result it says, for the side to move: a
// table's win or a mate for it, cp 0, a table's loss or a mate against it.
// Anything else (a search's evaluation) is none of them.
std::optional<Result> resultOf(const std::string& info) {
  const std::size_t at = info.find(" score ");
  if (at == std::string::npos) return std::nullopt;
  std::istringstream words(info.substr(at + 7));
  std::string kind;
  int value = 0;
  words >> kind >> value;
  if (kind == "mate") return value > 0 ? Result::Win : Result::Loss;
  if (value == TB_WIN_SCORE) return Result::Win;
  if (value == -TB_WIN_SCORE) return Result::Loss;
  if (value == 0) return Result::Draw;
  return std::nullopt;
}

// Loads folder into an engine and returns its info string.
std::string loadInto(EngineProcess& engine, const std::string& folder) {
  engine.send("setoption name SyzygyPath value " + folder);
  engine.send("isready");
  std::string reply;
  for (const std::string& line : engine.readUntil("readyok")) {
    if (line.starts_with("info string Syzygy:")) reply = line;
  }
  return reply;
}

struct ScoreCase {
  const char* fen;
  Result result;
};

void expectScores(EngineProcess& engine, const std::vector<ScoreCase>& cases, const std::string& goLine) {
  for (const ScoreCase& c : cases) {
    const std::string position = std::string("position fen ") + c.fen;
    const GoReply reply = go(engine, position, goLine);
    ASSERT_FALSE(reply.infos.empty()) << c.fen;
    const std::optional<Result> result = resultOf(reply.infos.back());
    ASSERT_TRUE(result.has_value()) << c.fen << ": " << reply.infos.back();
    EXPECT_EQ(std::string(resultName(*result)), resultName(c.result)) << c.fen << ": " << reply.infos.back();
    EXPECT_NE(field(reply.infos.back(), "tbhits"), "") << c.fen;
    EXPECT_TRUE(isLegalIn(position, reply.bestmove)) << c.fen << ": " << reply.bestmove;
  }
}

// The board after "position fen F moves ...".
std::unique_ptr<Board> boardAfter(const std::string& position) {
  auto board = std::make_unique<Board>();
  EXPECT_EQ(setupPosition(*board, position), "") << position;
  return board;
}

[[nodiscard]] bool isCheckmate(Board& board) {
  return inCheck(board, board.sideToMove) && !hasLegalMove(board);
}

struct Playout {
  bool mated = false;  // the defender is mated
  int plies = 0;
  std::string line;
};

// Plays fen out: the side to move is the engine attacker (which has the
// tables of folder and searches with attackerGo), the other side a second
// engine without tables. Ends at a mate, at any other end of the game (the
// fifty-move rule, a repetition counts as going on), or after limit plies.
Playout playOut(const std::string& fen, const std::string& folder, const std::string& attackerGo,
                const std::string& defenderGo, int limit) {
  EngineProcess attacker;
  EngineProcess defender;
  EXPECT_TRUE(loadInto(attacker, folder).find(" 0 tables") == std::string::npos);
  Playout playout;
  std::string position = "position fen " + fen + " moves";
  for (int ply = 0; ply < limit; ply++) {
    EngineProcess& mover = ply % 2 == 0 ? attacker : defender;
    const GoReply reply = go(mover, position, ply % 2 == 0 ? attackerGo : defenderGo);
    if (reply.bestmove.empty() || reply.bestmove == "0000") break;
    position += " " + reply.bestmove;
    playout.line += reply.bestmove + " ";
    playout.plies = ply + 1;
    auto board = boardAfter(position);
    if (isCheckmate(*board)) {
      playout.mated = ply % 2 == 0;
      break;
    }
    if (board->halfmoveClock >= 100 || !hasLegalMove(*board)) break;
  }
  return playout;
}

// The root moves the tables keep, as text, for the board of position.
std::vector<std::string> keptMoves(const std::string& position, TablebaseRoot& root) {
  auto board = boardAfter(position);
  static SearchRoot moves;
  makeRootMoves(moves, *board);
  root = rankRootMoves(searchThread(), *board, moves);
  std::vector<std::string> kept;
  for (int i = 0; i < moves.moveCount; i++) {
    char text[6];
    moveToString(text, moves.moves[i].move, *board);
    kept.emplace_back(text);
  }
  return kept;
}

// The legal moves of position, as text.
std::vector<std::string> legalMoves(const std::string& position) {
  auto board = boardAfter(position);
  std::vector<Move> moves(MAX_MOVES);
  int count = 0;
  genLegalMoves(*board, moves.data(), count);
  std::vector<std::string> texts;
  for (int i = 0; i < count; i++) {
    char text[6];
    moveToString(text, moves[i], *board);
    texts.emplace_back(text);
  }
  return texts;
}

// The root of every won position keeps exactly the moves after which the
// opponent, ranked in turn, is lost.
void expectOnlyWinningMovesKept(const std::string& fen) {
  const std::string position = "position fen " + fen;
  TablebaseRoot root;
  const std::vector<std::string> kept = keptMoves(position, root);
  ASSERT_TRUE(root.ranked) << fen;
  ASSERT_EQ(root.score, TB_WIN_SCORE) << fen << " " << kept.size() << " moves kept";
  for (const std::string& move : legalMoves(position)) {
    TablebaseRoot child;
    (void)keptMoves(position + " moves " + move, child);
    // A move that mates leaves the other side no move to rank.
    auto board = boardAfter(position + " moves " + move);
    const bool wins = isCheckmate(*board) || (child.ranked && child.score == -TB_WIN_SCORE);
    EXPECT_EQ(std::find(kept.begin(), kept.end(), move) != kept.end(), wins) << fen << " " << move;
  }
}

struct LoadCase {
  std::string value;
  std::string reply;
};

}  // namespace

// Every value reports what it found; one that finds nothing leaves the
// engine as it is without tables (no tbhits, its own evaluation).
TEST(Tablebase, SyzygyPathValues) {
  const std::string kqk = "position fen 8/8/8/4k3/8/8/8/KQ6 w - - 0 1";
  const LoadCase cases[] = {
      {SMALL_SET, SMALL_SET_LOADED},
      {"/no/such/folder", NONE_LOADED},
      {SMALL_SET + "/KQvK.rtbw", NONE_LOADED},  // a file, not a folder
      {"", NONE_LOADED},
      {"<empty>", NONE_LOADED},
      {"/no/such/folder:" + SMALL_SET + ":", SMALL_SET_LOADED},  // empty folders are none
      {":" + SMALL_SET + "::", SMALL_SET_LOADED},
      {":", NONE_LOADED},
      {"::", NONE_LOADED},
      {SMALL_SET + ":" + SMALL_SET, SMALL_SET_LOADED},
  };
  for (const LoadCase& c : cases) {
    EngineProcess engine;
    // A set loaded before is closed by the new value.
    ASSERT_EQ(loadInto(engine, SMALL_SET), SMALL_SET_LOADED);
    EXPECT_EQ(loadInto(engine, c.value), c.reply) << "'" << c.value << "'";
    const GoReply reply = go(engine, kqk, "go depth 3");
    ASSERT_FALSE(reply.infos.empty());
    const bool loaded = c.reply == SMALL_SET_LOADED;
    EXPECT_EQ(field(reply.infos.back(), "tbhits") != "", loaded) << c.value << ": " << reply.infos.back();
    EXPECT_EQ(resultOf(reply.infos.back()) == Result::Win, loaded) << c.value << ": " << reply.infos.back();
    EXPECT_TRUE(isLegalIn(kqk, reply.bestmove));
    EXPECT_EQ(engine.finish(), 1);
    EXPECT_EQ(engine.errorOutput(), "") << c.value;
  }
}

// Files named as tables but holding anything else, of any size (or folders
// of such names), are no tables: the engine searches on as without them.
TEST(Tablebase, GarbageTables) {
  TempDir garbage;
  std::mt19937 random(29);
  const auto write = [&](const std::string& name, std::size_t size) {
    std::ofstream file(garbage.path / name, std::ios::binary);
    for (std::size_t i = 0; i < size; i++) file.put(static_cast<char>(i == 0 ? 0 : random() & 0xff));
  };
  write("KQvK.rtbw", 16 + 64 * 40);  // a whole table's size
  write("KQvK.rtbz", 16 + 64 * 40);
  write("KRvK.rtbw", 1000);
  write("KRvK.rtbz", 0);
  write("KPvK.rtbw", 16);
  write("KvK.rtbw", 16 + 64);
  write("KQQQQQQvK.rtbw", 16 + 64);
  write("notes.txt", 300);
  std::filesystem::create_directory(garbage.path / "KBvK.rtbw");
  std::filesystem::create_directory(garbage.path / "KNvK.rtbw");

  EngineProcess engine;
  const std::string reply = loadInto(engine, garbage.path.string());
  EXPECT_TRUE(reply.starts_with("info string Syzygy: ")) << reply;
  for (const char* fen :
       {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "8/8/8/4k3/8/8/8/KR6 b - - 0 1", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
        "8/8/8/4k3/8/8/8/KB6 w - - 0 1", "6k1/b7/8/8/3n4/8/8/3R2K1 w - - 0 1"}) {
    const std::string position = std::string("position fen ") + fen;
    const GoReply searched = go(engine, position, "go depth 6");
    ASSERT_FALSE(searched.infos.empty()) << fen;
    EXPECT_NE(resultOf(searched.infos.back()), Result::Win) << fen << ": " << searched.infos.back();
    EXPECT_TRUE(isLegalIn(position, searched.bestmove)) << fen;
  }
  EXPECT_EQ(engine.finish(), 1);
}

namespace {

std::vector<char> fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, const std::vector<char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Legal positions of a table's material ("KRvKB": White's pieces first),
// placed at random, with either side to move.
std::vector<std::string> positionsOf(const std::string& material, std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> fens;
  while (fens.size() < count) {
    std::array<char, 64> squares{};
    bool white = true;
    for (const char piece : material) {
      if (piece == 'v') {
        white = false;
        continue;
      }
      unsigned square = 0;
      do {
        square = random() % 64;
      } while (squares[square] != 0 || (piece == 'P' && (square < 8 || square >= 56)));
      squares[square] = white ? piece : static_cast<char>(std::tolower(piece));
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
      int empty = 0;
      for (int file = 0; file < 8; file++) {
        const char piece = squares[rank * 8 + file];
        if (piece == 0) {
          empty++;
          continue;
        }
        if (empty > 0) fen += std::to_string(empty);
        empty = 0;
        fen += piece;
      }
      if (empty > 0) fen += std::to_string(empty);
      if (rank > 0) fen += '/';
    }
    fen += random() % 2 == 0 ? " w - - 0 1" : " b - - 0 1";
    if (positionProblem(*boardFromFen(fen)) == nullptr) fens.push_back(fen);
  }
  return fens;
}

// Every probe the engine makes, of each position: the search's and the
// root's. Each must come back (a fault ends the test program) with a result
// or with none.
void probeEveryWay(const std::vector<std::string>& fens, const std::string& label) {
  for (const std::string& fen : fens) {
    auto board = boardFromFen(fen);
    int value = 0;
    Bound bound = Bound::None;
    if (probeTablebase(searchThread(), *board, 1, value, bound)) {
      const bool result = (value == DRAW_SCORE && bound == Bound::Exact) ||
                          (value == TB_WIN_SCORE - 1 && bound == Bound::Lower) ||
                          (value == 1 - TB_WIN_SCORE && bound == Bound::Upper);
      EXPECT_TRUE(result) << label << ": " << fen << ": " << value << " " << static_cast<int>(bound);
    }
    static SearchRoot list;
    makeRootMoves(list, *board);
    const int generated = list.moveCount;
    const TablebaseRoot root = rankRootMoves(searchThread(), *board, list);
    EXPECT_LE(list.moveCount, generated) << label << ": " << fen;
    if (root.ranked) {
      EXPECT_GT(list.moveCount, 0) << label << ": " << fen;
      EXPECT_TRUE(root.score == TB_WIN_SCORE || root.score == DRAW_SCORE || root.score == -TB_WIN_SCORE)
          << label << ": " << fen << ": " << root.score;
    }
  }
}

enum class Expect { Refused, RefusedOrSafe };

struct DamagedFile {
  std::string label;
  std::vector<char> bytes;
  Expect expect;
};

// The ways a file of a whole table's bytes can be damaged: random bytes
// after its first 16; a byte changed at every place of its first 512 bytes
// and at places further on, through its piece lists, compression headers,
// symbol tables, maps, index, block sizes (all within the first 4 KiB of
// every small-set file) and compressed data; and the file cut at every length
// that passes the size test (16 more than a multiple of 64) and some that do
// not. A cut file is always refused: every table's data runs to its last 16
// to 48 bytes (its checksum and padding).
std::vector<DamagedFile> damagedCopies(const std::vector<char>& whole) {
  std::vector<DamagedFile> copies;
  std::mt19937 random(41);
  for (int copy = 0; copy < 6; copy++) {
    std::vector<char> bytes = whole;
    for (std::size_t i = 16; i < bytes.size(); i++) bytes[i] = static_cast<char>(random() & 0xff);
    copies.push_back(
        {"random bytes after the header, copy " + std::to_string(copy), bytes, Expect::RefusedOrSafe});
  }
  constexpr std::array<unsigned char, 4> MASKS = {0xff, 0x01, 0x80, 0x10};
  for (std::size_t i = 0; i < whole.size(); i += i < 512 ? 1 : i < 4096 ? 7 : 101) {
    std::vector<char> bytes = whole;
    const unsigned char mask = MASKS[i % MASKS.size()];
    bytes[i] = static_cast<char>(bytes[i] ^ mask);
    copies.push_back(
        {"byte " + std::to_string(i) + " ^ " + std::to_string(mask), bytes, Expect::RefusedOrSafe});
  }
  for (std::size_t length = 0; length < whole.size(); length++) {
    if (length % 64 != 16 && length != 0 && length != 15 && length != 17 && length != whole.size() - 1)
      continue;
    copies.push_back({"cut to " + std::to_string(length) + " bytes",
                      std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)),
                      Expect::Refused});
  }
  return copies;
}

// A small-set file to damage, the material of its table, and the other
// tables its probes reach (after captures and promotions).
struct DamageCase {
  const char* file;
  const char* material;
  std::vector<const char*> reached;
};

class DamagedTable : public testing::TestWithParam<DamageCase> {};

}  // namespace

// Damaged copies of a table file, loaded beside the tables its probes reach:
// each is refused when the tables are loaded, with its path and why, the rest
// loading (the table left out, or kept without its distances); or it is
// loaded and probed in every way without a fault. Under the sanitizers
// (scripts/build sanitize) no probe reads outside the file.
TEST_P(DamagedTable, IsRefusedOrProbedSafely) {
  const DamageCase& c = GetParam();
  TempDir folder;
  std::vector<std::string> tables(c.reached.begin(), c.reached.end());
  tables.emplace_back(c.material);
  for (const std::string& table : tables) {
    for (const char* suffix : {".rtbw", ".rtbz"})
      std::filesystem::copy_file(SMALL_SET + "/" + table + suffix, folder.path / (table + suffix));
  }
  const int loaded = static_cast<int>(tables.size());
  const std::filesystem::path file = folder.path / c.file;
  const std::vector<char> whole = fileBytes(file);
  ASSERT_FALSE(whole.empty()) << c.file;
  const bool results = std::string(c.file).ends_with(".rtbw");
  const std::vector<std::string> fens = positionsOf(c.material, 8, 7);
  const std::vector<DamagedFile> copies = damagedCopies(whole);
  int refused = 0;
  for (const DamagedFile& copy : copies) {
    const std::string label = std::string(c.file) + ", " + copy.label;
    writeBytes(file, copy.bytes);
    loadTablebases(folder.path.string());
    ASSERT_LE(Tablebases.refused.size(), 1u) << label;
    if (Tablebases.refused.empty()) {
      EXPECT_EQ(copy.expect, Expect::RefusedOrSafe) << label << ": loaded";
      EXPECT_EQ(Tablebases.tables, loaded) << label;
      EXPECT_EQ(Tablebases.withDtz, loaded) << label;
    } else {
      refused++;
      const std::string& refusal = Tablebases.refused.front();
      EXPECT_TRUE(refusal.starts_with(file.string() + ": ")) << label << ": " << refusal;
      EXPECT_GT(refusal.size(), file.string().size() + 2) << label << ": no reason";
      EXPECT_EQ(Tablebases.tables, results ? loaded - 1 : loaded) << label << ": " << refusal;
      EXPECT_EQ(Tablebases.withDtz, loaded - 1) << label << ": " << refusal;
    }
    probeEveryWay(fens, label);
    if (HasFatalFailure()) break;
  }
  loadTablebases("");
  std::cout << c.file << ": " << refused << " of " << copies.size() << " damaged copies refused at load\n";
}

INSTANTIATE_TEST_SUITE_P(Tablebase, DamagedTable,
                         testing::Values(DamageCase{"KQvK.rtbw", "KQvK", {}},
                                         DamageCase{"KQvK.rtbz", "KQvK", {}},
                                         DamageCase{"KRvK.rtbw", "KRvK", {}},
                                         DamageCase{"KRvK.rtbz", "KRvK", {}},
                                         DamageCase{"KPvK.rtbw", "KPvK", {"KQvK", "KRvK"}},
                                         DamageCase{"KPvK.rtbz", "KPvK", {"KQvK", "KRvK"}},
                                         DamageCase{"KRvKB.rtbw", "KRvKB", {"KRvK", "KBvK"}},
                                         DamageCase{"KRvKB.rtbz", "KRvKB", {"KRvK", "KBvK"}}),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                           std::string name = info.param.file;
                           name[name.find('.')] = '_';
                           return name;
                         });

// Damaged files are refused when the path is set, each on one line that names
// it and says why, before the count of what loaded; the rest load, and nothing
// is said later, in a search. The same when the path is sent during go
// infinite (it takes effect once the search has answered).
TEST(Tablebase, RefusalsAreSaidAtLoad) {
  TempDir folder;
  for (const auto& entry : std::filesystem::directory_iterator(SMALL_SET))
    std::filesystem::copy_file(entry.path(), folder.path / entry.path().filename());
  const std::filesystem::path& f = folder.path;
  std::vector<char> kqk = fileBytes(f / "KQvK.rtbw");
  std::mt19937 random(3);
  for (std::size_t i = 16; i < kqk.size(); i++) kqk[i] = static_cast<char>(random() & 0xff);
  writeBytes(f / "KQvK.rtbw", kqk);
  writeBytes(f / "KRvK.rtbz", std::vector<char>(1000, 1));
  writeBytes(f / "KPvK.rtbz", fileBytes(f / "KPvK.rtbw"));
  std::vector<char> krkb = fileBytes(f / "KRvKB.rtbw");
  krkb.resize(16 + 64 * 100);
  writeBytes(f / "KRvKB.rtbw", krkb);
  const std::string refused = "info string Syzygy: refused " + f.string() + "/";
  const std::vector<std::string> expected = {
      refused + "KQvK.rtbw: its code lengths, 200 to 184 bits, are not within 1 to 32",
      refused + "KRvK.rtbz: its size, 1000 bytes, is not a table's (16 more than a multiple of 64)",
      refused + "KPvK.rtbz: it is no DTZ table (its first bytes are not one's)",
      refused + "KRvKB.rtbw: its compressed data runs past the end of the file",
      "info string Syzygy: 4 tables (2 with DTZ), largest 3 pieces",
      "readyok",
  };

  EngineProcess engine;
  engine.send("setoption name SyzygyPath value " + f.string());
  engine.send("isready");
  EXPECT_EQ(engine.readUntil("readyok"), expected);
  const std::vector<std::string> positions = {
      "position fen 8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "position fen 8/8/8/8/3k4/8/1R6/K7 w - - 0 1",
      "position fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "position fen 8/1R6/8/8/8/8/1bK5/k7 w - - 0 1"};
  const auto searchAll = [&]() {
    for (const std::string& position : positions) {
      engine.send(position);
      engine.send("go depth 6");
      const std::vector<std::string> lines = engine.readUntil("bestmove");
      ASSERT_FALSE(lines.empty()) << position;
      for (const std::string& line : lines)
        EXPECT_TRUE(line.starts_with("info depth ") || line.starts_with("bestmove "))
            << position << ": " << line;
      EXPECT_TRUE(isLegalIn(position, lines.back().substr(9, lines.back().find(' ', 9) - 9))) << lines.back();
    }
  };
  searchAll();

  engine.send(positions[0]);
  engine.send("go infinite");
  engine.send("setoption name SyzygyPath value " + f.string());
  engine.send("stop");
  (void)engine.readUntil("bestmove");
  engine.send("isready");
  EXPECT_EQ(engine.readUntil("readyok"), expected);
  searchAll();
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.errorOutput(), "");
}

// A path is read folder by folder in its order, however long: the first
// folder that has a file gives it (a damaged one is refused, not passed
// over for a later copy); missing and empty folders add nothing; a folder
// that cannot be listed is still looked in.
TEST(Tablebase, PathsOfManyFoldersInTheirOrder) {
  TempDir root;
  std::string empties;
  for (int i = 0; i < 1000; i++) {
    std::filesystem::create_directory(root.path / ("empty" + std::to_string(i)));
    empties += (root.path / ("empty" + std::to_string(i))).string() + ":";
    empties += (root.path / ("missing" + std::to_string(i))).string() + ":";
  }
  const std::filesystem::path damaged = root.path / "damaged";
  std::filesystem::create_directory(damaged);
  writeBytes(damaged / "KQvK.rtbw", std::vector<char>(16 + 64 * 4, 0));
  struct Case {
    std::string path;
    int tables, withDtz;
    std::size_t refused;
  };
  const Case cases[] = {
      {empties + damaged.string() + ":" + SMALL_SET, 5, 5, 1},
      {empties + SMALL_SET + ":" + damaged.string(), 6, 6, 0},
      {empties, 0, 0, 0},
  };
  for (const Case& c : cases) {
    loadTablebases(c.path);
    EXPECT_EQ(Tablebases.tables, c.tables) << c.path.substr(c.path.size() - 80);
    EXPECT_EQ(Tablebases.withDtz, c.withDtz) << c.path.substr(c.path.size() - 80);
    ASSERT_EQ(Tablebases.refused.size(), c.refused) << c.path.substr(c.path.size() - 80);
    if (c.refused > 0) {
      EXPECT_TRUE(Tablebases.refused[0].starts_with((damaged / "KQvK.rtbw").string() + ": "))
          << Tablebases.refused[0];
    }
  }
  // Root reads any folder whatever its mode.
  if (geteuid() != 0) {
    const std::filesystem::path unlisted = root.path / "unlisted";
    std::filesystem::create_directory(unlisted);
    for (const char* file : {"KQvK.rtbw", "KQvK.rtbz"})
      std::filesystem::copy_file(SMALL_SET + "/" + file, unlisted / file);
    std::filesystem::permissions(unlisted, std::filesystem::perms::owner_exec);
    loadTablebases(empties + unlisted.string());
    std::filesystem::permissions(unlisted, std::filesystem::perms::owner_all);
    EXPECT_EQ(Tablebases.tables, 1);
    EXPECT_EQ(Tablebases.withDtz, 1);
  }
  loadTablebases("");
}

// Wins show as the tables' win (or a mate the search found), losses as its
// mirror, draws as cp 0: a bare minor piece, a king that takes the lone queen,
// the rook against the bishop, the pawn its king cannot bring home.
TEST(Tablebase, RootScoresAreTheTablesResult) {
  EngineProcess engine;
  ASSERT_EQ(loadInto(engine, SMALL_SET), SMALL_SET_LOADED);
  expectScores(engine,
               {
                   {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", Result::Win},
                   {"8/8/8/8/8/K2Q4/7k/8 b - - 0 1", Result::Loss},
                   {"8/8/8/8/8/1k6/8/1K1R2b1 w - - 0 1", Result::Win},
                   {"8/8/8/8/3k4/8/1R6/K7 b - - 0 1", Result::Loss},
                   {"8/8/8/8/8/K7/5Qk1/8 b - - 0 1", Result::Draw},
                   {"8/8/8/4k3/8/8/8/KB6 w - - 0 1", Result::Draw},
                   {"8/8/8/4k3/8/8/8/KN6 b - - 0 1", Result::Draw},
                   {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", Result::Win},
                   {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", Result::Draw},
                   {"8/8/8/8/4k3/8/2b5/K6R w - - 0 1", Result::Draw},
                   {"8/1R6/8/8/8/8/1bK5/k7 w - - 0 1", Result::Win},
               },
               "go depth 5");
  EXPECT_EQ(engine.finish(), 1);
}

// Won with one drawing move among the rest (the capture that stalemates):
// the root drops it, even where a one-ply search takes it for the better one.
TEST(Tablebase, RootNeverGivesTheWinAway) {
  const std::string trap = "position fen 8/1R6/8/8/8/8/1bK5/k7 w - - 0 1";
  EngineProcess without;
  EXPECT_EQ(go(without, trap, "go depth 1 searchmoves b7b2 c2d1").bestmove, "b7b2") << "the trap";
  EngineProcess engine;
  ASSERT_EQ(loadInto(engine, SMALL_SET), SMALL_SET_LOADED);
  for (const char* goLine :
       {"go depth 1 searchmoves b7b2 c2d1", "go depth 1", "go depth 6", "go nodes 5000"}) {
    EXPECT_EQ(resultOf(go(engine, trap, goLine).infos.back()), Result::Win) << goLine;
    EXPECT_NE(go(engine, trap, goLine).bestmove, "b7b2") << goLine;
  }

  loadTablebases(SMALL_SET);
  ASSERT_EQ(Tablebases.largest, 4);
  for (const char* fen :
       {"8/1R6/8/8/8/8/1bK5/k7 w - - 0 1", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "8/8/8/8/8/2k5/8/K2R4 w - - 0 1",
        "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", "8/4k3/8/8/4K3/8/4P3/8 w - - 0 1"})
    expectOnlyWinningMovesKept(fen);
  loadTablebases("");
}

// With several lines, each is a move that keeps the win and shows it.
TEST(Tablebase, EveryLineKeepsTheWin) {
  const std::string trap = "position fen 8/1R6/8/8/8/8/1bK5/k7 w - - 0 1";
  EngineProcess engine;
  ASSERT_EQ(loadInto(engine, SMALL_SET), SMALL_SET_LOADED);
  engine.send("setoption name MultiPV value 3");
  const GoReply reply = go(engine, trap, "go depth 6");
  ASSERT_EQ(reply.infos.size(), 18u);
  std::set<std::string> roots;
  for (const std::string& info : reply.infos) {
    EXPECT_EQ(resultOf(info), Result::Win) << info;
    EXPECT_NE(firstPvMove(info), "b7b2") << info;
    if (field(info, "depth") == "6") roots.insert(firstPvMove(info));
  }
  EXPECT_EQ(roots.size(), 3u);
  EXPECT_EQ(reply.bestmove, firstPvMove(reply.infos[15]));
  EXPECT_EQ(engine.finish(), 1);
}

// Won, but not within the fifty-move rule from the clock's count: a draw
// with Syzygy50MoveRule, a win without it. The best move here leaves 31 plies
// to the mate: with the clock at 69 the 100th half-move mates, at 70 it is late.
TEST(Tablebase, CursedWinAndTheFiftyMoveRule) {
  struct Case {
    int clock;
    bool rule;
    Result result;
  };
  const Case cases[] = {
      {0, true, Result::Win},   {69, true, Result::Win},  {70, true, Result::Draw},
      {90, true, Result::Draw}, {70, false, Result::Win}, {90, false, Result::Win},
  };
  EngineProcess engine;
  ASSERT_EQ(loadInto(engine, SMALL_SET), SMALL_SET_LOADED);
  for (const Case& c : cases) {
    engine.send(std::string("setoption name Syzygy50MoveRule value ") + (c.rule ? "true" : "false"));
    const std::string position = "position fen 8/8/8/8/3k4/8/1R6/K7 w - - " + std::to_string(c.clock) + " 1";
    const GoReply reply = go(engine, position, "go depth 6");
    ASSERT_FALSE(reply.infos.empty());
    EXPECT_EQ(resultOf(reply.infos.back()), c.result)
        << "clock " << c.clock << " rule " << c.rule << ": " << reply.infos.back();
  }
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.errorOutput(), "");
}

// A queen or a rook mates within the fifty-move rule against the engine's
// own defence without tables, even searching one ply a move: the tables'
// ranking alone drives the win home.
TEST(Tablebase, ConvertsQueenAndRookToMate) {
  for (const char* fen :
       {"8/8/8/3k4/8/8/8/Q6K w - - 0 1", "8/8/8/8/8/2k5/8/K2Q4 w - - 0 1", "8/8/8/8/3k4/8/1R6/K7 w - - 0 1",
        "8/8/8/3k4/8/8/8/R6K w - - 0 1", "k7/8/8/8/8/8/5r2/6K1 b - - 0 1"}) {
    const Playout playout = playOut(fen, SMALL_SET, "go depth 1", "go depth 6", 100);
    EXPECT_TRUE(playout.mated) << fen << ": " << playout.plies << " plies: " << playout.line;
  }
}

// After a capture or pawn move the search probes (tbhits beyond the root's,
// here where the root has five pieces, more than any table) unless the
// position has more pieces than SyzygyProbeLimit or too little depth is left.
TEST(Tablebase, SearchProbesAfterCapturesAndPawnMoves) {
  struct Case {
    std::vector<std::string> options;
    bool probes;
  };
  const Case cases[] = {
      {{}, true},
      {{"SyzygyProbeLimit value 3"}, true},
      {{"SyzygyProbeLimit value 0"}, false},
      {{"SyzygyProbeDepth value 7"}, true},
      {{"SyzygyProbeDepth value 100"}, false},
  };
  const std::string position = "position fen 6k1/b7/8/8/3n4/8/8/3R2K1 w - - 0 1";
  for (const Case& c : cases) {
    EngineProcess engine;
    ASSERT_EQ(loadInto(engine, SMALL_SET), SMALL_SET_LOADED);
    for (const std::string& option : c.options) engine.send("setoption name " + option);
    const GoReply reply = go(engine, position, "go depth 9");
    ASSERT_FALSE(reply.infos.empty());
    const std::string hits = field(reply.infos.back(), "tbhits");
    ASSERT_NE(hits, "");
    EXPECT_EQ(std::stoll(hits) > 0, c.probes) << reply.infos.back();
    EXPECT_TRUE(isLegalIn(position, reply.bestmove));
    EXPECT_EQ(engine.finish(), 1);
    EXPECT_EQ(engine.errorOutput(), "");
  }
}

// Helpers probe in their own searches (the root's ranking is the main
// thread's alone), and their hits count in the info lines. The searches are
// long enough for the helpers to get going; one that started too late to
// search much is not asked to have probed.
TEST(Threads, TablebaseProbesOfEveryThread) {
  constexpr int THREADS = 3;
  constexpr std::int64_t SEARCHED = 20000;
  struct Case {
    const char* fen;
    int depth;
  };
  loadTablebases(SMALL_SET);
  ASSERT_EQ(Tablebases.largest, 4);
  for (const Case& c :
       {Case{"6k1/b7/8/8/3n4/8/8/3R2K1 w - - 0 1", 20}, Case{"8/8/8/8/4k3/8/2b5/K6R w - - 0 1", 16}}) {
    const std::string out = searchInProcess(std::string("position fen ") + c.fen, c.depth, 1, THREADS);
    int searching = 0;
    for (int id = 1; id < THREADS; id++) {
      const SearchThread& helper = helperThread(id);
      if (helper.nodes < SEARCHED) continue;
      searching++;
      EXPECT_GT(helper.tbHits, 0) << c.fen << ", helper " << id << ", " << helper.nodes << " nodes";
    }
    EXPECT_GT(searching, 0) << c.fen;
    const std::string last = out.substr(out.rfind("info depth "));
    const std::string printed = field(last, "tbhits");
    ASSERT_NE(printed, "") << last;
    EXPECT_GT(std::stoll(printed), searchThread().tbHits) << c.fen << ": " << last;
  }
  EXPECT_TRUE(setSearchThreadCount(1));
  loadTablebases("");
}

namespace {

struct SharedPosition {
  std::string material, fen;
  Result result;
};

std::vector<SharedPosition> sharedPositions(const std::string& folder) {
  std::ifstream file(folder + "/positions-wdl.tsv");
  std::vector<SharedPosition> positions;
  std::string line;
  std::getline(file, line);  // the header
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    SharedPosition p;
    std::string wdl;
    std::getline(fields, p.material, '\t');
    std::getline(fields, p.fen, '\t');
    std::getline(fields, wdl, '\t');
    p.result = wdl == "Win" ? Result::Win : wdl == "Loss" ? Result::Loss : Result::Draw;
    positions.push_back(p);
  }
  return positions;
}

}  // namespace

// The shared file's 240 positions, each scored as two independent probers
// agree: at the root, through the program, and by the search's probe.
TEST(TablebaseFullSet, SharedPositionsScoredRight) {
  REQUIRE_FULL_SET();
  const std::vector<SharedPosition> positions = sharedPositions(fullSet());
  ASSERT_EQ(positions.size(), 240u);
  EngineProcess engine;
  ASSERT_EQ(loadInto(engine, fullSet()), "info string Syzygy: 35 tables (35 with DTZ), largest 4 pieces");
  std::vector<ScoreCase> cases;
  for (const SharedPosition& p : positions) cases.push_back({p.fen.c_str(), p.result});
  expectScores(engine, cases, "go depth 2");

  loadTablebases(fullSet());
  for (const SharedPosition& p : positions) {
    auto board = boardFromFen(p.fen);
    int value = 0;
    Bound bound = Bound::None;
    ASSERT_TRUE(probeTablebase(searchThread(), *board, 3, value, bound)) << p.fen;
    const Result probed = value > 0 ? Result::Win : value < 0 ? Result::Loss : Result::Draw;
    EXPECT_EQ(std::string(resultName(probed)), resultName(p.result)) << p.fen;
    EXPECT_EQ(bound, probed == Result::Win    ? Bound::Lower
                     : probed == Result::Loss ? Bound::Upper
                                              : Bound::Exact)
        << p.fen;
    EXPECT_EQ(std::abs(value), probed == Result::Draw ? 0 : TB_WIN_SCORE - 3) << p.fen;
  }
  // In every won one the root keeps the winning moves and only those.
  for (const SharedPosition& p : positions) {
    if (p.result == Result::Win) expectOnlyWinningMovesKept(p.fen);
  }
  loadTablebases("");
}

// Bishop and knight mate within the fifty-move rule, which the engine
// without tables does not manage.
TEST(TablebaseFullSet, ConvertsBishopAndKnightToMate) {
  REQUIRE_FULL_SET();
  for (const char* fen : {"8/8/8/4k3/8/8/8/KBN5 w - - 0 1", "7k/8/8/8/8/8/8/2B1KN2 w - - 0 1"}) {
    const Playout playout = playOut(fen, fullSet(), "go depth 4", "go depth 6", 100);
    EXPECT_TRUE(playout.mated) << fen << ": " << playout.plies << " plies: " << playout.line;
  }
}
