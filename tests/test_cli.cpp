// The program's own entries, end to end: help, version, the hint for a person
// at a terminal, and where movegentest finds its suite.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/program.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program with the given arguments, feeding it the input text, and returns its exit
// status, standard output and standard error. Tests that need a terminal or another working
// directory call runProgram themselves, since this shortcut leaves those parameters at their
// defaults.
ProgramRun runVarnock(const std::vector<std::string>& args, const std::string& input = "") {
  return runProgram(VARNOCK_BINARY, args, input);
}

// Text without a newline comes back whole: find then gives npos, and substr(0, npos) takes
// everything.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Counts newline characters, so an unterminated last line is not counted. A count of 1 therefore
// demands a message that ends in a newline and has no other.
int lineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Joined by literal concatenation, so VARNOCK_EXPECTED_VERSION must be defined as a quoted string.
const std::string VERSION_LINE = "Varnock " VARNOCK_EXPECTED_VERSION;

}  // namespace

TEST(Help, EveryFormPrintsTheUsageOnStandardOutput) {
  for (const char* form : {"help", "--help", "-h"}) {
    const ProgramRun run = runVarnock({form});
    EXPECT_EQ(run.status, 0) << form;
    EXPECT_EQ(run.err, "") << form;
    EXPECT_EQ(firstLine(run.out), VERSION_LINE + ", a UCI chess engine") << form;
    // Each entry's own line, as the manual page lists them.
    for (const char* entry :
         {"\n  varnock\n", "\n  varnock perft DEPTH [FEN]\n", "\n  varnock movegentest [FILE]\n",
          "\n  varnock eval [FEN]\n", "\n  varnock bench [DEPTH [THREADS]]\n",
          "\n  varnock annotate [FILE] [OPTION VALUE]...\n", "\n  varnock version, varnock --version\n",
          "\n  varnock help, varnock --help, varnock -h\n", "man varnock", "README.md"}) {
      // The newlines around most of these patterns make each one match a whole line, with its
      // two-space indent and nothing after it. The last two may stand anywhere in the text.
      EXPECT_NE(run.out.find(entry), std::string::npos) << form << " lacks " << entry;
    }
  }
}

TEST(Help, AnUnknownEntryGetsTheUsageOnStandardError) {
  // Taken from the program itself, so the text expected on standard error follows any change to
  // the help.
  const std::string usage = runVarnock({"help"}).out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"frobnicate"}, {"--hlep"}, {"Help"}, {"help", "extra"}}) {
    // "Help" shows that case matters, and "help extra" that a known entry is refused as well when
    // it has an argument too many.
    const ProgramRun run = runVarnock(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_NE(run.err.find(usage), std::string::npos) << args[0] << ": " << run.err;
  }
  EXPECT_EQ(firstLine(runVarnock({"frobnicate"}).err), "varnock: unknown command 'frobnicate'");
}

// Without a FEN, and with the word startpos, perft and eval take the start
// position, as the protocol's position command does.
TEST(StartPosition, IsTheDefaultOfPerftAndEval) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const std::vector<std::string> entries[] = {{"perft", "2"}, {"eval"}};
  for (const std::vector<std::string>& entry : entries) {
    std::vector<std::string> explicitFen = entry;
    // The FEN goes in as one argument, spaces included.
    explicitFen.push_back(start);
    const ProgramRun expected = runVarnock(explicitFen);
    // Stops here on failure, as otherwise two runs failing alike could pass for a match.
    ASSERT_EQ(expected.status, 0) << entry[0] << ": " << expected.err;
    std::vector<std::string> word = entry;
    word.push_back("startpos");
    for (const std::vector<std::string>& args : {entry, word}) {
      const ProgramRun run = runVarnock(args);
      EXPECT_EQ(run.status, 0) << args.back() << ": " << run.err;
      EXPECT_EQ(run.err, "") << args.back();
      EXPECT_EQ(run.out, expected.out) << args.back();
    }
  }
  // startpos is one word on its own, not the start of a FEN.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"eval", "startpos", "moves", "e2e4"}, {"perft", "1", "startposx"}}) {
    // In the first list startpos is followed by further words, in the second it is only the
    // beginning of a longer word. Both must give status 2 and a single line of error.
    const ProgramRun run = runVarnock(args);
    EXPECT_EQ(run.status, 2) << args[1];
    EXPECT_EQ(run.out, "") << args[1];
    EXPECT_EQ(lineCount(run.err), 1) << args[1] << ": " << run.err;
  }
}

TEST(Version, NamesTheVersionAndTheBuild) {
  for (const char* form : {"version", "--version"}) {
    const ProgramRun run = runVarnock({form});
    EXPECT_EQ(run.status, 0) << form;
    EXPECT_EQ(run.err, "") << form;
    std::istringstream lines(run.out);
    std::vector<std::string> got;
    // getline drops the newline, and a final newline adds no empty entry, so four terminated lines
    // give four strings.
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // Must be an ASSERT, because the checks below index got[0] to got[3].
    ASSERT_EQ(got.size(), 4u) << run.out;
    EXPECT_EQ(got[0], VERSION_LINE);
    // The label with its padding is 14 characters long ("Compiler:" is 9, plus 5 spaces), so a
    // size above 14 means that a value follows it.
    EXPECT_TRUE(got[1].starts_with("Compiler:     ") && got[1].size() > 14) << got[1];
    EXPECT_TRUE(got[2].starts_with("Target:       Linux ")) << got[2];
    EXPECT_TRUE(got[3].starts_with("Optimisation: ") && got[3].size() > 14) << got[3];
  }
  const ProgramRun extra = runVarnock({"version", "x"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.out, "");
}

TEST(Version, ReportsBeginWithIt) {
  const ProgramRun bench = runVarnock({"bench", "1"});
  EXPECT_EQ(bench.status, 0);
  EXPECT_TRUE(firstLine(bench.out).starts_with(VERSION_LINE + " bench: ")) << firstLine(bench.out);

  const std::string suite = std::string(VARNOCK_SOURCE_DIR) + "/tests/data/perft_example.txt";
  const ProgramRun movegentest = runVarnock({"movegentest", suite});
  EXPECT_EQ(movegentest.status, 0);
  // Compared in full, so the suite's path must be printed just as it was passed.
  EXPECT_EQ(firstLine(movegentest.out), VERSION_LINE + " movegentest: " + suite);
}

TEST(UciLoop, APersonAtATerminalGetsOneHintOnStandardError) {
  // The last argument gives the program a terminal. The reply on standard output must equal the
  // one in the piped test below, with the hint kept to standard error.
  const ProgramRun run = runProgram(VARNOCK_BINARY, {}, "uci\nquit\n", "", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, UCI_REPLY);
  EXPECT_EQ(lineCount(run.err), 1) << run.err;
  for (const char* word : {"UCI chess engine", "uci", "quit", "varnock help"})
    EXPECT_NE(run.err.find(word), std::string::npos) << run.err;
}

TEST(UciLoop, AGuiOnPipesGetsNoHint) {
  const ProgramRun run = runVarnock({}, "uci\nquit\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, UCI_REPLY);
  EXPECT_EQ(run.err, "");
}

// Without FILE: perfttests.txt in the working directory or its data folder,
// else beside the program, else in ../share/varnock from it (an installation's
// layout).
TEST(MoveGenTestSuite, DefaultFileIsLookedForInFourPlaces) {
  const std::string data = std::string(VARNOCK_SOURCE_DIR) + "/tests/data/";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> suites;  // place, data file
    // 0 when the suite passes, 1 when a suite is found but fails, 2 when none is found.
    int status;
    // Relative to the temporary root; empty when no suite should be found.
    std::string usedPlace;
  };
  // Where two places hold a file, the one that should win gets the passing suite and the other the
  // failing one. If bin were searched before work, the first case would end with status 1 instead
  // of 0 and name the wrong path.
  const Case cases[] = {
      {"working directory first", {{"work", "perft_example.txt"}, {"bin", "perft_wrong.txt"}}, 0, "work"},
      {"the working directory's data folder",
       {{"work/data", "perft_example.txt"}, {"bin", "perft_wrong.txt"}},
       0,
       "work/data"},
      {"beside the program", {{"bin", "perft_example.txt"}, {"share/varnock", "perft_wrong.txt"}}, 0, "bin"},
      {"installed share folder", {{"share/varnock", "perft_example.txt"}}, 0, "share/varnock"},
      {"a found suite that fails", {{"share/varnock", "perft_wrong.txt"}}, 1, "share/varnock"},
      {"nowhere", {}, 2, ""},
  };
  for (const Case& c : cases) {
    TempDir root;
    const fs::path bin = root.path / "bin", work = root.path / "work";
    fs::create_directories(bin);
    fs::create_directories(work);
    // The program is copied so that the places looked up from its own location fall inside the
    // temporary tree: bin/../share/varnock is the root's share/varnock.
    fs::copy_file(VARNOCK_BINARY, bin / "varnock");
    for (const auto& [place, file] : c.suites) {
      // Creates missing parents, as for work/data, and accepts a directory that already exists,
      // such as bin.
      fs::create_directories(root.path / place);
      fs::copy_file(data + file, root.path / place / "perfttests.txt");
    }
    const ProgramRun run = runProgram((bin / "varnock").string(), {"movegentest"}, "", work.string());
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    // With no suite anywhere, the single error line must name all four places searched.
    if (c.usedPlace.empty()) {
      EXPECT_EQ(run.out, "") << c.name;
      EXPECT_EQ(lineCount(run.err), 1) << c.name << ": " << run.err;
      for (const fs::path& place : {work, work / "data", bin, root.path / "share" / "varnock"})
        EXPECT_NE(run.err.find(place.string()), std::string::npos) << c.name << ": " << run.err;
    } else {
      // The expected path is absolute and has no "..", even for a suite found through the working
      // directory or ../share/varnock.
      const fs::path used = root.path / c.usedPlace / "perfttests.txt";
      EXPECT_EQ(firstLine(run.out), VERSION_LINE + " movegentest: " + used.string()) << c.name;
    }
  }
}
