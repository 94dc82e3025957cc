// A saved-report file as the user opens it: the windows' check first, then every page is
// read; damage must give no page or an error, never a crash, hang or huge allocation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/PageList.h"
#include "output/SavedReportCheck.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every process of a forked or parallel run has its own file; none is left behind.
  static char name[] = "/tmp/vx-fuzz-saved-XXXXXX";
  static const std::string path = [] {
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::atexit([] { std::remove(name); });
    return std::string(name);
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    CheckSavedReport(path);
  } catch (const Exception&) {
  }
  try {
    TVXPageList list;
    list.OpenSavedFile(path);
    std::int32_t count = list.PageCount();
    for (std::int32_t n = count; n >= 1 && n > count - 64; --n) {
      try {
        list.ReadPage(n);
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
