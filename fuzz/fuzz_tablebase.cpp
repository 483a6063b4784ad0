// libFuzzer target over the bytes of an endgame table file.
//
// An input is one table file: its first byte picks which of the small set's
// files it stands for (KQvK.rtbw ... KRvKB.rtbz), the rest are the file's
// bytes. They are written alone into a folder of their own that comes first in
// the path, before the small set (tests/data/syzygy), so that they take the
// place of that file and every other table its probes reach is whole. The
// tables are loaded as SyzygyPath loads them, and a dozen positions of the
// file's material are probed as the engine probes them: the search's probe
// and the root's ranking (with the distances of a .rtbz file). The seeds
// (fuzz/corpus-tablebase/) are whole files of the set. Either the file is
// refused at the load, alone and by its path, or it loads and every probe
// comes back with a result or none; anything else aborts the run.
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/movegen.h"
#include "src/rules/position.h"
#include "src/search/rootsearch.h"
#include "src/search/tablebase.h"
#include "src/search/transposition.h"

namespace {

struct TableFile {
  const char* name;
  const char* material;  // White's pieces first
};

constexpr std::array<TableFile, 8> TABLE_FILES = {{
    {"KQvK.rtbw", "KQvK"},
    {"KQvK.rtbz", "KQvK"},
    {"KRvK.rtbw", "KRvK"},
    {"KRvK.rtbz", "KRvK"},
    {"KPvK.rtbw", "KPvK"},
    {"KPvK.rtbz", "KPvK"},
    {"KRvKB.rtbw", "KRvKB"},
    {"KRvKB.rtbz", "KRvKB"},
}};
// The small set's tables, all with their .rtbz files.
constexpr int SMALL_SET_TABLES = 6;
constexpr std::size_t POSITIONS = 12;

std::filesystem::path Folder;
std::string Path;
std::array<std::vector<std::string>, TABLE_FILES.size()> Positions;
Board Scratch;

// Legal positions of a material at random squares, either side to move.
std::vector<std::string> positionsOf(const std::string& material, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> fens;
  while (fens.size() < POSITIONS) {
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
        if (empty > 0) fen += static_cast<char>('0' + empty);
        empty = 0;
        fen += piece;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      if (rank > 0) fen += '/';
    }
    fen += random() % 2 == 0 ? " w - - 0 1" : " b - - 0 1";
    initializeBoard(Scratch, fen);
    if (positionProblem(Scratch) == nullptr) fens.push_back(fen);
  }
  return fens;
}

void removeFolder() {
  std::error_code error;
  std::filesystem::remove_all(Folder, error);
}

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_tablebase: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = (std::filesystem::temp_directory_path() / "varnock-fuzz-tablebase-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  Folder = folder;
  std::atexit(removeFolder);
  Path = Folder.string() + ":" VARNOCK_FUZZ_TABLES;
  for (std::size_t i = 0; i < TABLE_FILES.size(); i++)
    Positions[i] = positionsOf(TABLE_FILES[i].material, 11);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pick = data[0] % TABLE_FILES.size();
  const TableFile& table = TABLE_FILES[pick];
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) std::filesystem::remove(entry, error);
  const std::filesystem::path file = Folder / table.name;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) std::abort();
  if (size > 1 && std::fwrite(data + 1, 1, size - 1, out) != size - 1) std::abort();
  std::fclose(out);

  loadTablebases(Path);
  Tablebases.probeDepth = 1;
  Tablebases.probeLimit = TABLEBASE_MAX_PIECES;
  Tablebases.useRule50 = data[0] & 0x80;
  const bool results = std::string(table.name).ends_with(".rtbw");
  check(Tablebases.refused.size() <= 1, "more than one file refused");
  if (Tablebases.refused.empty()) {
    check(Tablebases.tables == SMALL_SET_TABLES && Tablebases.withDtz == SMALL_SET_TABLES,
          "a file neither loaded nor refused");
  } else {
    check(Tablebases.refused[0].starts_with(file.string() + ": "), "a refusal that does not name the file");
    check(Tablebases.tables == SMALL_SET_TABLES - results && Tablebases.withDtz == SMALL_SET_TABLES - 1,
          "a refusal that leaves other tables out");
  }

  for (const std::string& fen : Positions[pick]) {
    initializeBoard(Scratch, fen);
    int value = 0;
    Bound bound = Bound::None;
    if (probeTablebase(searchThread(), Scratch, 1, value, bound)) {
      check((value == DRAW_SCORE && bound == Bound::Exact) ||
                (value == TB_WIN_SCORE - 1 && bound == Bound::Lower) ||
                (value == 1 - TB_WIN_SCORE && bound == Bound::Upper),
            "a probe's result that is none");
    }
    static SearchRoot list;
    makeRootMoves(list, Scratch);
    const int generated = list.moveCount;
    const TablebaseRoot root = rankRootMoves(searchThread(), Scratch, list);
    check(list.moveCount <= generated, "a ranking that adds moves");
    if (root.ranked) {
      check(list.moveCount > 0 &&
                (root.score == TB_WIN_SCORE || root.score == DRAW_SCORE || root.score == -TB_WIN_SCORE),
            "a ranking's result that is none");
    }
  }
  return 0;
}
