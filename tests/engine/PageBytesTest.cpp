// The recorded pages of the benchmark's sales report, byte for byte: a checksum of every
// page against the one the recorder made before its speed-ups, so that making the
// generation faster cannot change a single recorded byte unnoticed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "bench/SalesReport.h"
#include "output/Printer.h"
#include "tests/engine/EngineTesting.h"

namespace {

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes, std::uint64_t h) {
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

struct TPagesDigest {
  int Pages = 0;
  std::uint64_t Bytes = 0;
  std::uint64_t Digest = 0xcbf29ce484222325ull;
};

TPagesDigest DigestOfSales(int rows) {
  sales_report::RegisterClasses();
  sales_report::THolder holder(sales_report::ReadText(), sales_report::Rows(rows));
  TVXPrinter printer;
  holder.Report->SetPrinterObject(&printer);
  std::thread worker([&] { holder.Report->Generate(false); });
  worker.join();
  holder.Report->SetPrinterObject(nullptr);
  TPagesDigest d;
  d.Pages = printer.PageCount();
  for (int n = 1; n <= d.Pages; ++n) {
    const std::unique_ptr<TMetafile> page = printer.FetchPage(n);
    EXPECT_TRUE(page) << "page " << n;
    if (!page) continue;
    d.Bytes += page->Bytes().size();
    d.Digest = Fnv1a(page->Bytes(), d.Digest);
  }
  return d;
}

TEST(PageBytes, SalesReportPagesStayByteIdentical) {
  struct {
    int Rows;
    TPagesDigest Expected;
  } const cases[] = {
      {1, {1, 5420, 0x53b3b81b4f52ca64ull}},
      {700, {16, 888056, 0x1de581b2b984f619ull}},
  };
  for (const auto& c : cases) {
    const TPagesDigest d = DigestOfSales(c.Rows);
    EXPECT_EQ(d.Pages, c.Expected.Pages) << c.Rows << " rows";
    EXPECT_EQ(d.Bytes, c.Expected.Bytes) << c.Rows << " rows";
    EXPECT_EQ(d.Digest, c.Expected.Digest) << c.Rows << " rows";
  }
}

}  // namespace
