#pragma once

// Command-line entries; each takes the arguments after its name and returns
// the process's exit status.
int runPerftCommand(int argc, char** argv);
int runMoveGenTestCommand(int argc, char** argv);
int runEvalCommand(int argc, char** argv);
int runBenchCommand(int argc, char** argv);
