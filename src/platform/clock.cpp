/*
 * Reads a steady clock in milliseconds; only the difference between two readings has meaning.
 */
#include "platform/clock.h"

#if defined(_WIN32)
#include <windows.h>

double getRealTime() { return static_cast<double>(GetTickCount64()); }
#else
#include <chrono>

double getRealTime() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
#endif
