#pragma once

// Runs the perft suite in path and prints a verdict per position and depth and
// the totals. Returns false when the file cannot be read or a depth failed.
bool moveGenTest(const char* path = "perfttests.txt");
