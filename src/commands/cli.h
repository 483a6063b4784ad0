#pragma once

#include <cstdio>

// Command-line entries; each takes the arguments after its name and returns
// the process's exit status.
int runPerftCommand(int argc, char** argv);
int runMoveGenTestCommand(int argc, char** argv);
int runEvalCommand(int argc, char** argv);
int runBenchCommand(int argc, char** argv);
// Not in the WebAssembly build, whose page reviews games with its own reader.
int runAnnotateCommand(int argc, char** argv);
int runHelpCommand(int argc, char** argv);
int runVersionCommand(int argc, char** argv);

// The usage text: on standard output for help, on standard error after a bad entry.
void printUsage(std::FILE* stream);
