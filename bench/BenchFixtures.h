#pragma once
// Fixture files for the benchmarks and the input makers: tests/fixtures of this source tree,
// or the folder that VX_FIXTURES names.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/Metafile.h"
#include "platform/rtl/Streams.h"

namespace bench_fixtures {

inline std::string Path(const std::string& name) {
  if (const char* dir = std::getenv("VX_FIXTURES"); dir && *dir) return std::string(dir) + "/" + name;
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures" / name).string();
}

inline TMetafile LoadMetafile(const std::string& fileName) {
  TFileStream in(fileName, fmOpenRead);
  TMetafile m;
  m.LoadFromStream(in);
  return m;
}

// Three recorded pages of a text report (about 24 KB each).
inline std::vector<TMetafile> TextReportPages() {
  std::vector<TMetafile> pages;
  for (int i = 1; i <= 3; ++i) pages.push_back(LoadMetafile(Path("text-report-page-" + std::to_string(i) + ".emf")));
  return pages;
}

}  // namespace bench_fixtures
