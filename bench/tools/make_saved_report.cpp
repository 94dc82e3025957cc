// Writes a saved-report file of PAGES copies of a recorded page through the page store, as a
// document of the report printer object would: a page stream that spills to its temporary
// file, one record per page, the header rewritten at the end, then the save.
//
//   make_saved_report PAGES OUTFILE [--compressed] [--page EMF]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchFixtures.h"
#include "output/VXPrntr.h"
#include "platform/rtl/Exceptions.h"

int main(int argc, char** argv) {
  bool compressed = false;
  std::string pageFile = bench_fixtures::Path("text-report-page-1.emf");
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--compressed") == 0)
      compressed = true;
    else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc)
      pageFile = argv[++i];
    else
      args.push_back(argv[i]);
  }
  char* end = nullptr;
  const long pages = args.size() == 2 ? std::strtol(args[0].c_str(), &end, 10) : -1;
  if (args.size() != 2 || !end || *end || pages < 0 || pages > 2147483647L) {
    std::fprintf(stderr, "usage: %s PAGES OUTFILE [--compressed] [--page EMF]\n", argv[0]);
    return 2;
  }
  try {
    const TMetafile page = bench_fixtures::LoadMetafile(pageFile);
    TVXPageList list;
    list.SetCompressed(compressed);
    list.SetStream(std::make_unique<TVXStream>(kPageStreamMemoryLimit));
    for (long i = 0; i < pages; ++i) list.AppendPage(page);
    list.Complete();
    list.CopyToFile(args[1]);
    std::printf("%s: %ld pages, %lld bytes%s\n", args[1].c_str(), pages,
                static_cast<long long>(list.Stream()->Size()), compressed ? ", compressed" : "");
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
