#pragma once

#include <string>

// The perft suite's file name, looked for by movegentest without a FILE.
inline constexpr const char* SUITE_FILE_NAME = "perfttests.txt";

// The default suite: in the working directory, else beside the program (an
// unpacked release archive), else in the share directory of an installation
// (bin/../share/varnock). Empty when none is there; looked names the places.
[[nodiscard]] std::string findDefaultSuite(std::string& looked);
