/*
 * Gives tests fixture paths, whole-file byte access and two scope objects whose destructors undo
 * what their constructors did.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/rtl/CodePage.h"

std::string FixturePath(const std::string& name) { return std::string(VX_FIXTURES_DIR) + "/" + name; }

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vxtest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTempDir::~TTempDir() {
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The initializer saves the old name before the body switches.
TCodePageScope::TCodePageScope(const char* name) : saved_(SystemCodePage().Name) { SetSystemCodePage(name); }
TCodePageScope::~TCodePageScope() { SetSystemCodePage(saved_); }
