#pragma once
// Small helpers shared by the tests.
#include <filesystem>
#include <string>

// A fixture file under tests/fixtures.
std::string FixturePath(const std::string& name);
// A fresh empty folder for one test, removed when the object goes.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};
std::string ReadFileBytes(const std::string& path);

// Switches the system code page for one test and back.
class TCodePageScope {
 public:
  explicit TCodePageScope(const char* name);
  ~TCodePageScope();
  TCodePageScope(const TCodePageScope&) = delete;
  TCodePageScope& operator=(const TCodePageScope&) = delete;

 private:
  std::string saved_;
};
void WriteFileBytes(const std::string& path, const std::string& bytes);
