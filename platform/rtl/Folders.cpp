/*
 * Thin wrappers over POSIX calls, plus one string search, that report failure as an empty string
 * or false.
 */
#include "platform/rtl/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

std::string GetCurrentDir() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    // Doubles from 4096 bytes while the path does not fit; the last try is at 2 MiB.
    buf.resize(buf.size() * 2);
  }
}

bool SetCurrentDir(const std::string& dir) { return !dir.empty() && ::chdir(dir.c_str()) == 0; }

bool FileExists(const std::string& fileName) {
  struct stat st {};
  return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ExtractFileExt(const std::string& fileName) {
  // A later slash wins: "a.b/c" stops at "/" and has no extension.
  const std::size_t dot = fileName.find_last_of("./");
  if (dot == std::string::npos || fileName[dot] != '.') return {};
  return fileName.substr(dot);
}
