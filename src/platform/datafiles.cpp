/*
 * Finds the perft suite by trying directories in order and returning the first that holds a
 * readable regular file. Places beside the program are added only where programDirectory can tell
 * its path, on Windows and Linux.
 */
#include "platform/datafiles.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

std::filesystem::path programDirectory() {
  std::error_code error;
#if defined(_WIN32)
  std::vector<wchar_t> name(32768);
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  // A length equal to the buffer size means the path was cut short.
  if (length == 0 || length >= name.size()) return {};
  return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
#elif defined(__linux__)
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
#else
  return {};
#endif
}

bool isReadableFile(const std::filesystem::path& path) {
  std::error_code error;
  // Opening alone is no proof, since fopen can open a directory for reading on Linux.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::FILE* file = std::fopen(path.string().c_str(), "r");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace

std::string findDefaultSuite(std::string& looked) {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  // On failure this is an empty path, kept at the front so that the bare file name is tried last.
  places.push_back(std::filesystem::current_path(error));
  if (!places.front().empty()) places.push_back(places.front() / "data");
  if (const std::filesystem::path program = programDirectory(); !program.empty()) {
    places.push_back(program);
    // A program in /opt/v/bin gives /opt/v/share/varnock.
    places.push_back((program / ".." / "share" / "varnock").lexically_normal());
  }
  for (const std::filesystem::path& place : places) {
    if (!looked.empty()) looked += ", ";
    looked += place.empty() ? "the working directory" : place.string();
    if (!place.empty() && isReadableFile(place / SUITE_FILE_NAME)) return (place / SUITE_FILE_NAME).string();
  }
  if (places.front().empty() && isReadableFile(SUITE_FILE_NAME)) return SUITE_FILE_NAME;
  return {};
}
