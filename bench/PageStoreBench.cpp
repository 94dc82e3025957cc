// The page store: the splay-tree coder against zlib on recorded pages of a text report, and
// the page list storing and fetching 10,000 such pages, raw and compressed, in memory and
// spilled to its temporary file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchFixtures.h"
#include "output/VXPrntr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::vector<TMetafile>& Pages() {
  static const std::vector<TMetafile> pages = bench_fixtures::TextReportPages();
  return pages;
}

std::int64_t PageBytes() {
  std::int64_t n = 0;
  for (const auto& p : Pages()) n += static_cast<std::int64_t>(p.Bytes().size());
  return n;
}

// Every page is coded on its own, with a fresh tree or a fresh deflate stream, as the page
// store does it.
void BM_SplayEncode(benchmark::State& state) {
  TMemoryStream out;
  std::int64_t codeBytes = 0;
  for (auto _ : state) {
    codeBytes = 0;
    for (const auto& page : Pages()) {
      out.SetSize(0);
      TVXCompress coder(out, true);
      coder.EncodeBytes(page.Bytes().data(), page.Bytes().size());
      coder.Finish();
      codeBytes += out.Size();
    }
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
  state.counters["packed_bytes"] = static_cast<double>(codeBytes);
  state.counters["ratio"] = static_cast<double>(PageBytes()) / static_cast<double>(codeBytes);
}
BENCHMARK(BM_SplayEncode);

void BM_SplayDecode(benchmark::State& state) {
  std::vector<TMemoryStream> codes(Pages().size());
  for (std::size_t i = 0; i < Pages().size(); ++i) {
    TVXCompress coder(codes[i], true);
    coder.EncodeBytes(Pages()[i].Bytes().data(), Pages()[i].Bytes().size());
    coder.Finish();
  }
  Bytes out(1 << 20);
  for (auto _ : state) {
    for (std::size_t i = 0; i < Pages().size(); ++i) {
      codes[i].SetPosition(0);
      TVXCompress decoder(codes[i], false, codes[i].Size());
      decoder.DecodeBytes(out.data(), Pages()[i].Bytes().size());
      decoder.Finish();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_SplayDecode);

void BM_ZlibCompress(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Bytes out(compressBound(1 << 20));
  std::int64_t packed = 0;
  for (auto _ : state) {
    packed = 0;
    for (const auto& page : Pages()) {
      uLongf n = static_cast<uLongf>(out.size());
      compress2(out.data(), &n, page.Bytes().data(), static_cast<uLong>(page.Bytes().size()), level);
      packed += static_cast<std::int64_t>(n);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
  state.counters["packed_bytes"] = static_cast<double>(packed);
  state.counters["ratio"] = static_cast<double>(PageBytes()) / static_cast<double>(packed);
}
BENCHMARK(BM_ZlibCompress)->Arg(1)->Arg(6);

void BM_ZlibUncompress(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  std::vector<Bytes> packed;
  for (const auto& page : Pages()) {
    Bytes p(compressBound(static_cast<uLong>(page.Bytes().size())));
    uLongf n = static_cast<uLongf>(p.size());
    compress2(p.data(), &n, page.Bytes().data(), static_cast<uLong>(page.Bytes().size()), level);
    p.resize(n);
    packed.push_back(std::move(p));
  }
  Bytes out(1 << 20);
  for (auto _ : state) {
    for (const auto& p : packed) {
      uLongf n = static_cast<uLongf>(out.size());
      uncompress(out.data(), &n, p.data(), static_cast<uLong>(p.size()));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * PageBytes());
}
BENCHMARK(BM_ZlibUncompress)->Arg(1)->Arg(6);

// ---- the page list

constexpr int kPages = 10000;
constexpr std::int32_t kNeverSpills = 0x7FFFFFFF;

std::unique_ptr<TVXPageList> Store(bool compressed, bool spilled) {
  auto list = std::make_unique<TVXPageList>();
  list->SetCompressed(compressed);
  list->SetStream(std::make_unique<TVXStream>(spilled ? kPageStreamMemoryLimit : kNeverSpills));
  for (int i = 0; i < kPages; ++i) list->AppendPage(Pages()[static_cast<std::size_t>(i) % Pages().size()]);
  list->Complete();
  return list;
}

void Label(benchmark::State& state) {
  state.SetLabel(std::string(state.range(0) ? "compressed" : "raw") + (state.range(1) ? ", spilled" : ", in memory"));
}

void BM_PageListAppend(benchmark::State& state) {
  std::int64_t size = 0;
  for (auto _ : state) {
    auto list = Store(state.range(0) != 0, state.range(1) != 0);
    size = list->Stream()->Size();
    state.PauseTiming();
    list.reset();  // freeing a spilled store deletes a file of a few hundred megabytes
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  state.counters["store_bytes"] = static_cast<double>(size);
  Label(state);
}

void BM_PageListReadInOrder(benchmark::State& state) {
  auto list = Store(state.range(0) != 0, state.range(1) != 0);
  for (auto _ : state) {
    for (int n = 1; n <= kPages; ++n) benchmark::DoNotOptimize(list->ReadPage(n));
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  Label(state);
}

// Random pages: each read walks from the record after the page read before, one record per
// step; walk_steps is that distance, summed over the reads of one iteration (the first and
// the last page are reached directly).
void BM_PageListReadRandom(benchmark::State& state) {
  constexpr int kReads = 200;
  auto list = Store(state.range(0) != 0, state.range(1) != 0);
  std::mt19937 rng(42);
  std::vector<int> order(kReads);
  for (auto& n : order) n = 1 + static_cast<int>(rng() % kPages);
  std::int64_t steps = 0;
  int cursor = 1;  // completing the store leaves the cursor on the first record
  for (int n : order) {
    if (n != 1 && n != kPages) steps += std::abs(n - cursor);
    cursor = n == kPages ? kPages : n + 1;
  }
  for (auto _ : state) {
    for (int n : order) benchmark::DoNotOptimize(list->ReadPage(n));
  }
  state.SetItemsProcessed(state.iterations() * kReads);
  state.counters["walk_steps"] = static_cast<double>(steps);
  // Time per record passed, the page loads included.
  state.counters["time_per_step"] = benchmark::Counter(
      static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Label(state);
}

void PageListArgs(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PageListAppend)->Apply(PageListArgs);
BENCHMARK(BM_PageListReadInOrder)->Apply(PageListArgs);
BENCHMARK(BM_PageListReadRandom)->Apply(PageListArgs);

}  // namespace

BENCHMARK_MAIN();
