/*
 * Keeps one process-wide title behind a mutex: the first access derives it from /proc/self/exe,
 * and later reads and writes share that string.
 */
#include "ProgramInfo.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex& TitleMutex() {
  static std::mutex m;
  return m;
}

std::string& Title() {
  static std::string title = [] {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.stem().string();
  }();
  return title;
}

}  // namespace

std::string ApplicationTitle() {
  std::lock_guard lock(TitleMutex());
  // Copied while the lock is held, so a concurrent change cannot tear the caller's text.
  return Title();
}

void SetApplicationTitle(const std::string& title) {
  std::lock_guard lock(TitleMutex());
  Title() = title;
}
