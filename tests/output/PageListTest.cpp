/*
 * Checks the store that keeps a report's metafile pages in one stream, reads them back in any
 * order, and saves and opens them as files. The usual path is SetCompressed, SetStream, AppendPage
 * for the pages and Complete, then ReadPage or CopyToFile; OpenSavedFile starts from a file
 * instead. A document is a 128-byte header and a chain of records linked both ways, which ReadPage
 * walks from a cursor left by the read before. Test pages carry a seed, normally their page
 * number, so a wrong page shows at once. Later tests damage files, make writes fail, and read
 * while another thread appends.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "output/VXPrntr.h"
#include "platform/rtl/Exceptions.h"
#include "tests/TestSupport.h"
#include "tests/output/TestPages.h"

namespace {

namespace fs = std::filesystem;
using test_pages::Get32;
using test_pages::Page;
using test_pages::SeedOf;

constexpr std::int32_t kHuge = 0x7FFFFFFF;  // a memory limit that never spills

// A page stream that records where each read starts, and can be made to fail its writes.
class TProbeStream : public TVXStream {
 public:
  using TVXStream::TVXStream;
  std::int64_t Read(void* buffer, std::int64_t count) override {
    // Noted before the base class reads, because reading moves the position.
    reads.push_back(Position());
    return TVXStream::Read(buffer, count);
  }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    // failAfterWrites is the number of writes that still succeed: with 2, the third throws, before
    // it has stored anything. A negative value turns the failure off, and writes are then not
    // counted either.
    if (failAfterWrites >= 0 && writes++ >= failAfterWrites) throw EWriteError("injected write failure");
    return TVXStream::Write(buffer, count);
  }
  std::vector<std::int64_t> reads;
  int failAfterWrites = -1;
  int writes = 0;
};

std::string Bytes(TVXStream& s) {
  TMemoryStream m;
  s.CopyAllTo(m);
  return std::string(m.Bytes().begin(), m.Bytes().end());
}

// Builds a finished document of `pages` pages, page i carrying seed i.
TProbeStream& Build(TVXPageList& list, int pages, bool compressed, std::int32_t limit = kHuge,
                    std::size_t pageBytes = 400) {
  auto stream = std::make_unique<TProbeStream>(limit);
  // The reference is taken before the pointer is moved into the list, which owns the stream from
  // then on. It is valid as long as the list keeps that stream.
  TProbeStream& s = *stream;
  list.SetCompressed(compressed);
  list.SetStream(std::move(stream));
  for (int i = 1; i <= pages; ++i) list.AppendPage(Page(static_cast<std::uint32_t>(i), pageBytes));
  list.Complete();
  return s;
}

// Record starts found by following the forward links of a sound file.
std::vector<std::int64_t> RecordStarts(const std::string& file) {
  std::vector<std::int64_t> starts;
  // The first record follows the 128-byte header, and a record's forward link sits 4 bytes into
  // it, compressed or not. The last link equals the file size, which ends the loop. A cycle in the
  // links would never end it, so this must run before a test damages the file.
  for (std::int64_t at = 128; at < static_cast<std::int64_t>(file.size());
       at = Get32(file, static_cast<std::size_t>(at) + 4))
    starts.push_back(at);
  return starts;
}

void Set32(std::string& file, std::size_t at, std::uint32_t v) {
  // Lowest byte first, as the file stores its numbers: 1000 becomes E8 03 00 00.
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
}

double NowAsLocalDays() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // Counts days from 30 December 1899, the zero of TDateTime; 25569 is 1 January 1970. The offset
  // makes it local time, so noon on that day gives 25569.5.
  return (static_cast<double>(t) + local.tm_gmtoff) / 86400.0 + 25569.0;
}

TEST(PageList, OnePageRawFileLayout) {
  TVXPageList list;
  Build(list, 1, false);
  const std::string f = Bytes(*list.Stream());
  const TMetafile page = Page(1);
  const std::size_t n = page.Bytes().size();
  // The header, then the page number and the forward link of 4 bytes each, the metafile as it is,
  // and the 4-byte back link.
  ASSERT_EQ(f.size(), 128 + 8 + n + 4);
  EXPECT_EQ(f[0], 3);
  EXPECT_EQ(f[1], 0);
  EXPECT_EQ(static_cast<std::uint8_t>(f[2]) | (static_cast<std::uint8_t>(f[3]) << 8), 350);
  EXPECT_EQ(Get32(f, 8), 1u);
  EXPECT_EQ(f[25], 0);
  // Bytes between the fields are written as zero too, so they do not vary from file to file.
  for (std::size_t i : {4, 5, 6, 7, 12, 13, 14, 15, 24}) EXPECT_EQ(f[i], 0) << i;
  for (std::size_t i = 26; i < 128; ++i) EXPECT_EQ(f[i], 0) << i;
  double written;
  std::memcpy(&written, f.data() + 16, 8);
  EXPECT_NEAR(written, NowAsLocalDays(), 2.0 / 1440);  // within two minutes
  EXPECT_EQ(Get32(f, 128), 1u);
  // The forward link is where the next record would start, which for the last record is the end of
  // the file. The back link at the record's end holds the record's own start, so a reader standing
  // behind it can step back.
  EXPECT_EQ(Get32(f, 132), f.size());
  EXPECT_EQ(f.substr(136, n), std::string(page.Bytes().begin(), page.Bytes().end()));
  EXPECT_EQ(Get32(f, f.size() - 4), 128u);
}

TEST(PageList, CompressedRecordHoldsTheCountAndExactlyTheCode) {
  TVXPageList list;
  Build(list, 2, true);
  const std::string f = Bytes(*list.Stream());
  EXPECT_EQ(f[25], 1);
  const auto starts = RecordStarts(f);
  ASSERT_EQ(starts.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const TMetafile page = Page(static_cast<std::uint32_t>(i + 1));
    TMemoryStream code;
    // A fresh coder for each page: the code in a record depends on that page alone, which is what
    // lets pages be read in any order.
    TVXCompress coder(code, true);
    coder.EncodeBytes(page.Bytes().data(), page.Bytes().size());
    coder.Finish();
    const auto at = static_cast<std::size_t>(starts[i]);
    const std::size_t end = Get32(f, at + 4);
    EXPECT_EQ(Get32(f, at), static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(Get32(f, at + 8), page.Bytes().size());
    // 12 bytes stand before the code, for the page number, the forward link and the uncompressed
    // size, and the 4-byte back link stands after it.
    EXPECT_EQ(end - at, 12 + 4 + code.Bytes().size());
    EXPECT_EQ(f.substr(at + 12, code.Bytes().size()),
              std::string(code.Bytes().begin(), code.Bytes().end()));
    EXPECT_EQ(Get32(f, end - 4), at);
  }
}

TEST(PageList, HeaderIsWrittenAtTheFirstPageAndAgainAtTheEnd) {
  TVXPageList list;
  list.SetStream(std::make_unique<TVXStream>(kPageStreamMemoryLimit));
  EXPECT_EQ(list.Stream()->Size(), 0);
  list.AppendPage(Page(1));
  EXPECT_EQ(Get32(Bytes(*list.Stream()), 8), 1u);
  list.AppendPage(Page(2));
  list.AppendPage(Page(3));
  // The header in the stream still says 1 after three pages, as appending does not update it.
  // Complete writes the real count, so a stream copied before that would claim one page.
  EXPECT_EQ(Get32(Bytes(*list.Stream()), 8), 1u);
  list.Complete();
  EXPECT_EQ(Get32(Bytes(*list.Stream()), 8), 3u);
  EXPECT_EQ(list.PageCount(), 3);

  TVXPageList empty;
  empty.SetStream(std::make_unique<TVXStream>(kPageStreamMemoryLimit));
  // Without a page no header has been written yet, so Complete has to write it. An empty document
  // is the bare header.
  empty.Complete();
  const std::string f = Bytes(*empty.Stream());
  EXPECT_EQ(f.size(), 128u);
  EXPECT_EQ(Get32(f, 8), 0u);
}

struct StoreCase {
  const char* name;
  bool compressed;
  std::int32_t limit;
};

class PageStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(PageStore, GivesBackEveryPageInAnyOrder) {
  TVXPageList list;
  Build(list, 40, GetParam().compressed, GetParam().limit, 6000);
  // The cases with the ordinary limit must really have left memory, or they would test the same
  // path as the other two.
  EXPECT_EQ(list.Stream()->InMemory(), GetParam().limit == kHuge);
  std::vector<int> order;
  for (int i = 1; i <= 40; ++i) order.push_back(i);
  for (int i = 40; i >= 1; --i) order.push_back(i);
  // A fixed seed, so a failure comes back with the same order. The reads go forwards, then
  // backwards, then jump about, to move the cursor in both directions and by various distances.
  std::mt19937 rng(7);
  for (int i = 0; i < 60; ++i) order.push_back(1 + static_cast<int>(rng() % 40));
  for (int n : order) {
    auto page = list.ReadPage(n);
    ASSERT_TRUE(page) << n;
    EXPECT_EQ(page->Bytes(), Page(static_cast<std::uint32_t>(n), 6000).Bytes()) << n;
  }
  EXPECT_FALSE(list.ReadPage(0));
  EXPECT_FALSE(list.ReadPage(-3));
  EXPECT_FALSE(list.ReadPage(41));
}

INSTANTIATE_TEST_SUITE_P(, PageStore,
                         ::testing::Values(StoreCase{"raw_in_memory", false, kHuge},
                                           StoreCase{"raw_spilled", false, kPageStreamMemoryLimit},
                                           StoreCase{"compressed_in_memory", true, kHuge},
                                           StoreCase{"compressed_spilled", true, kPageStreamMemoryLimit}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageList, TheWalkStepsOnlyFromTheCursorToThePage) {
  TVXPageList list;
  TProbeStream& s = Build(list, 10, false);
  const auto starts = RecordStarts(Bytes(s));
  ASSERT_EQ(starts.size(), 10u);
  // Turns a read's offset into a page number. Reads at other offsets, such as bodies and back
  // links, are not in the map and are ignored.
  std::map<std::int64_t, int> pageAt;
  for (int i = 0; i < 10; ++i) pageAt[starts[i]] = i + 1;
  // The records a read passed over on its way: page numbers read at record starts, except
  // that of the page itself.
  auto walked = [&](int n) {
    s.reads.clear();
    auto page = list.ReadPage(n);
    EXPECT_TRUE(page && SeedOf(*page) == static_cast<std::uint32_t>(n)) << n;
    std::vector<int> pages;
    for (auto at : s.reads)
      if (auto it = pageAt.find(at); it != pageAt.end() && it->second != n) pages.push_back(it->second);
    return pages;
  };
  using V = std::vector<int>;
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(walked(n), V{}) << "in order, page " << n;
  // Descending: each read starts on the record after the page just read (the end, after
  // the last page) and steps back from there.
  EXPECT_EQ(walked(9), V{10});
  // Reading page 9 left the cursor on record 10, so the way to 8 passes 10 and 9.
  EXPECT_EQ(walked(8), V({10, 9}));
  EXPECT_EQ(walked(7), V({9, 8}));
  // The first and the last page directly, from wherever the cursor stands.
  EXPECT_EQ(walked(10), V{});
  EXPECT_EQ(walked(1), V{});
  EXPECT_EQ(walked(10), V{});
  EXPECT_EQ(walked(1), V{});
  EXPECT_EQ(walked(2), V{});
  // Page 2 left the cursor on record 3, so the walk goes forward over 3 to 6. Page 7 then leaves
  // it on 8, and the way to 5 goes back over 8, 7 and 6.
  EXPECT_EQ(walked(7), V({3, 4, 5, 6}));
  EXPECT_EQ(walked(5), V({8, 7, 6}));
}

// ---- saved-report files

std::string SavedFile(int pages, bool compressed, std::size_t pageBytes = 400) {
  TTempDir dir;
  TVXPageList list;
  Build(list, pages, compressed, kHuge, pageBytes);
  list.CopyToFile(dir.File("r.vxp"));
  // The bytes are read into the result before the temporary folder is removed on return.
  return ReadFileBytes(dir.File("r.vxp"));
}

TEST(PageList, SaveOpenSaveGivesTheSameFile) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    TTempDir dir;
    TVXPageList list;
    Build(list, 30, compressed, kPageStreamMemoryLimit, 5000);
    list.CopyToFile(dir.File("a.vxp"));
    TVXPageList opened;
    opened.OpenSavedFile(dir.File("a.vxp"));
    EXPECT_EQ(opened.PageCount(), 30);
    EXPECT_EQ(opened.Compressed(), compressed);
    // Moves the cursor and the stream position to the middle first: saving must copy the whole
    // stream wherever it stands, and reading must work again afterwards.
    ASSERT_TRUE(opened.ReadPage(17));
    opened.CopyToFile(dir.File("b.vxp"));
    EXPECT_EQ(ReadFileBytes(dir.File("a.vxp")), ReadFileBytes(dir.File("b.vxp")));
    // Saving onto the very file that is open as the page stream.
    opened.CopyToFile(dir.File("a.vxp"));
    EXPECT_EQ(ReadFileBytes(dir.File("a.vxp")), ReadFileBytes(dir.File("b.vxp")));
    auto page = opened.ReadPage(30);
    ASSERT_TRUE(page);
    EXPECT_EQ(SeedOf(*page), 30u);
    // Just a.vxp and b.vxp are there, so saving left no working file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
  }
}

TEST(PageList, AFileSaysWhetherItsPagesAreCompressed) {
  TTempDir dir;
  WriteFileBytes(dir.File("c.vxp"), SavedFile(3, true));
  TVXPageList list;  // never asked for compression
  list.OpenSavedFile(dir.File("c.vxp"));
  EXPECT_TRUE(list.Compressed());
  auto page = list.ReadPage(2);
  ASSERT_TRUE(page);
  EXPECT_EQ(SeedOf(*page), 2u);
  WriteFileBytes(dir.File("r.vxp"), SavedFile(3, false));
  // The same list is used again, and the flag follows the new file back to raw.
  list.OpenSavedFile(dir.File("r.vxp"));
  EXPECT_FALSE(list.Compressed());
  ASSERT_TRUE(list.ReadPage(3));
  EXPECT_THROW(list.OpenSavedFile(dir.File("missing.vxp")), EFOpenError);
  // A failed open does not keep the earlier document: the list is empty afterwards and gives no
  // page.
  EXPECT_EQ(list.Stream(), nullptr);
  EXPECT_EQ(list.PageCount(), 0);
  EXPECT_FALSE(list.ReadPage(1));
}

TEST(PageList, AFailedSaveLeavesTheOldFile) {
  TTempDir dir;
  const std::string target = dir.File("keep.vxp");
  WriteFileBytes(target, "the old saved report");
  TVXPageList list;
  Build(list, 40, false, kHuge, 4000);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Exceeding the file size limit raises SIGXFSZ, which would end the process. Ignored, it leaves
  // the write to fail with an error that the store can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Just the soft limit is lowered, so the old one can be restored below. 50000 bytes are far
  // fewer than 40 pages of 4000 need, so the save breaks off partway.
  small.rlim_cur = 50000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    list.CopyToFile(target);
  } catch (const EStreamError&) {
    raised = true;
  }
  // Both settings belong to the whole process, so they are put back before anything is checked or
  // written again.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadFileBytes(target), "the old saved report");
  // The target is the one file in the folder: the partial copy is gone, and the old report was not
  // opened for writing before the new one was complete.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  EXPECT_THROW(list.CopyToFile(dir.File("no/such/folder.vxp")), EFCreateError);
  list.CopyToFile(target);
  EXPECT_EQ(ReadFileBytes(target).size(), static_cast<std::size_t>(list.Stream()->Size()));
}

// One way of spoiling a sound file and what must still be readable. The pairs in reads are a page
// number and the seed expected for it, and their order matters because a read begins where the one
// before left the cursor. A negative expectedCount skips the check of the count.
struct Damage {
  const char* name;
  bool compressed;
  // Changes the bytes of a sound five-page file.
  std::function<void(std::string&, const std::vector<std::int64_t>&)> apply;
  int expectedCount;
  // Reads in this order from the freshly opened file; 0 = no page.
  std::vector<std::pair<int, int>> reads;
};

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, GivesNoPageForWhatLiesBehindTheDamage) {
  const Damage& d = GetParam();
  std::string f = SavedFile(5, d.compressed);
  // The starts are gathered from the sound file, before apply changes its links.
  d.apply(f, RecordStarts(f));
  TTempDir dir;
  WriteFileBytes(dir.File("d.vxp"), f);
  TVXPageList list;
  list.OpenSavedFile(dir.File("d.vxp"));
  if (d.expectedCount >= 0) {
    EXPECT_EQ(list.PageCount(), d.expectedCount);
  }
  for (auto [n, seed] : d.reads) {
    auto page = list.ReadPage(n);
    if (seed == 0) {
      EXPECT_FALSE(page) << "page " << n;
    } else {
      ASSERT_TRUE(page) << "page " << n;
      EXPECT_EQ(SeedOf(*page), static_cast<std::uint32_t>(seed)) << "page " << n;
    }
  }
}

using Starts = std::vector<std::int64_t>;
// Pages count from 1 and the vector from 0.
auto At = [](const Starts& s, int page) { return static_cast<std::size_t>(s[page - 1]); };

// Offsets from a record's start: +4 is its forward link, +8 the size in a compressed record or the
// body in a raw one, and -4 the back link of the record before. Offset 8 of the file is the page
// count. In forward_link_cycle record 3 points back to record 2, so page 3 is refused, but 4 and 5
// are still reached from the end through the back links. In truncated_in_page_4 there is no sound
// end to start from, so 5 is lost with 4.
INSTANTIATE_TEST_SUITE_P(
    , DamagedFile,
    ::testing::Values(
        Damage{"forward_link_cycle", false,
               [](std::string& f, const Starts& s) { Set32(f, At(s, 3) + 4, static_cast<std::uint32_t>(s[1])); },
               5, {{1, 1}, {2, 2}, {3, 0}, {4, 4}, {1, 1}, {4, 4}, {5, 5}, {3, 0}}},
        Damage{"back_link_cycle", false,
               [](std::string& f, const Starts& s) { Set32(f, At(s, 5) - 4, static_cast<std::uint32_t>(s[4])); },
               5, {{5, 5}, {3, 3}, {4, 0}, {1, 1}, {2, 2}}},
        Damage{"link_outside_the_file", false,
               [](std::string& f, const Starts& s) { Set32(f, At(s, 2) + 4, static_cast<std::uint32_t>(f.size() + 1000)); },
               5, {{1, 1}, {3, 3}, {2, 0}, {4, 4}, {5, 5}}},
        Damage{"negative_link", true,
               [](std::string& f, const Starts& s) { Set32(f, At(s, 2) + 4, 0x80000000u); },
               5, {{1, 1}, {2, 0}, {1, 1}, {4, 4}, {5, 5}, {3, 3}}},
        Damage{"truncated_in_page_4", false,
               [](std::string& f, const Starts& s) { f.resize(At(s, 4) + 8 + 200); },
               5, {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {2, 2}, {3, 3}}},
        Damage{"huge_compressed_count", true,
               [](std::string& f, const Starts& s) { Set32(f, At(s, 2) + 8, 0x7FFFFFFFu); },
               5, {{1, 1}, {2, 0}, {3, 3}, {4, 4}, {5, 5}}},
        Damage{"count_beyond_the_code", true,
               [](std::string& f, const Starts& s) { Set32(f, At(s, 2) + 8, 50000); },
               5, {{2, 0}, {3, 3}}},
        Damage{"metafile_longer_than_its_record", false,
               [](std::string& f, const Starts& s) { Set32(f, At(s, 2) + 8 + 48, 0x0FFFFFF0u); },
               5, {{1, 1}, {2, 0}, {3, 3}}},
        Damage{"inflated_page_count", false,
               [](std::string& f, const Starts&) { Set32(f, 8, 1000); },
               5, {{5, 5}, {6, 0}, {1000, 0}, {4, 4}}},
        Damage{"inflated_count_of_a_truncated_file", false,
               [](std::string& f, const Starts& s) {
                 // The count says 2147483647, and the cut falls inside record 3, so pages 1 and 2
                 // are the ones left. The next test checks the resulting count.
                 Set32(f, 8, 0x7FFFFFFFu);
                 f.resize(At(s, 3) + 20);
               },
               -1, {{1, 1}, {2, 2}, {3, 0}, {4, 0}, {1000, 0}}},
        Damage{"negative_page_count", false,
               [](std::string& f, const Starts&) { Set32(f, 8, 0xFFFFFFFFu); }, 0, {{1, 0}}},
        Damage{"shorter_than_the_header", false, [](std::string& f, const Starts&) { f.resize(60); }, 0,
               {{1, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageList, TheCountOfATruncatedFileIsCutToWhatItCanHold) {
  std::string f = SavedFile(5, false);
  const auto s = RecordStarts(f);
  Set32(f, 8, 0x7FFFFFFFu);
  f.resize(At(s, 3) + 20);
  TTempDir dir;
  WriteFileBytes(dir.File("t.vxp"), f);
  TVXPageList list;
  list.OpenSavedFile(dir.File("t.vxp"));
  // A record takes at least 12 bytes, for its number and two links, so the bytes after the header
  // divided by 12 bound the number of pages.
  EXPECT_EQ(list.PageCount(), static_cast<std::int32_t>((f.size() - 128) / 12));
  // A read far beyond the damage ends without walking through the whole count.
  EXPECT_FALSE(list.ReadPage(list.PageCount() - 1));
}

TEST(PageList, ABodyThatIsNotAMetafileRaisesAndTheStoreGoesOn) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    std::string f = SavedFile(4, compressed);
    const auto s = RecordStarts(f);
    // Raw: the metafile's signature; compressed: the first code byte.
    if (compressed)
      f[At(s, 2) + 12] = static_cast<char>(f[At(s, 2) + 12] ^ 0x5A);
    else
      f[At(s, 2) + 8 + 40] = 'X';
    TTempDir dir;
    WriteFileBytes(dir.File("b.vxp"), f);
    TVXPageList list;
    list.OpenSavedFile(dir.File("b.vxp"));
    ASSERT_TRUE(list.ReadPage(1));
    EXPECT_THROW(list.ReadPage(2), EInvalidGraphic);
    bool otherThreadLocked = false;
    // Tried from another thread, because a try by the thread that may still hold the lock would
    // prove nothing. This shows that the exception released it. The same thread unlocks what it
    // locked.
    std::thread([&] {
      otherThreadLocked = list.Lock().try_lock();
      if (otherThreadLocked) list.Lock().unlock();
    }).join();
    EXPECT_TRUE(otherThreadLocked);
    auto page = list.ReadPage(3);
    ASSERT_TRUE(page);
    EXPECT_EQ(SeedOf(*page), 3u);
  }
}

TEST(PageList, AFailedAppendLeavesTheStoreAsItWas) {
  struct Case {
    const char* name;
    bool compressed;
    int pagesBefore;
    int failAfterWrites;  // writes of the failing append that still succeed
  };
  // Each row stops the append at a different write. In a document with pages, 2 stops the third
  // write and 4 the fifth, when most of the record is already in the stream. The first two rows
  // start from an empty stream, so the header has to be undone as well.
  const Case cases[] = {
      {"first_page_header", false, 0, 0},   {"first_page_record", false, 0, 2},
      {"raw_body", false, 3, 2},            {"raw_back_link", false, 3, 3},
      {"raw_forward_link", false, 3, 4},    {"compressed_count", true, 2, 2},
      {"compressed_code", true, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVXPageList list;
    auto stream = std::make_unique<TProbeStream>(kHuge);
    TProbeStream& s = *stream;
    list.SetCompressed(c.compressed);
    list.SetStream(std::move(stream));
    for (int i = 1; i <= c.pagesBefore; ++i) list.AppendPage(Page(static_cast<std::uint32_t>(i)));
    const std::string before = Bytes(s);
    s.writes = 0;
    s.failAfterWrites = c.failAfterWrites;
    EXPECT_THROW(list.AppendPage(Page(99)), EWriteError);
    s.failAfterWrites = -1;
    EXPECT_EQ(list.PageCount(), c.pagesBefore);
    // Comparing all bytes also catches a tail that was left behind and a link already changed in
    // the record before.
    EXPECT_EQ(Bytes(s), before);
    EXPECT_FALSE(list.ReadPage(c.pagesBefore + 1));
    // The same number is appended again, which works if the failed try changed neither the count
    // nor the place of the next record.
    list.AppendPage(Page(static_cast<std::uint32_t>(c.pagesBefore + 1)));
    list.Complete();
    for (int i = 1; i <= c.pagesBefore + 1; ++i) {
      auto page = list.ReadPage(i);
      ASSERT_TRUE(page) << i;
      EXPECT_EQ(SeedOf(*page), static_cast<std::uint32_t>(i));
    }
  }
}

TEST(PageList, RecordedTextPagesComeBackAsTheyWent) {
  std::vector<TMetafile> pages;
  for (int i = 1; i <= 3; ++i) {
    TFileStream in(FixturePath("text-report-page-" + std::to_string(i) + ".emf"), fmOpenRead);
    pages.emplace_back().LoadFromStream(in);
  }
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    TVXPageList list;
    list.SetCompressed(compressed);
    list.SetStream(std::make_unique<TVXStream>(kPageStreamMemoryLimit));
    // Three recorded pages are repeated in turn, so page n holds recording (n - 1) % 3: page 12
    // holds the third, at index 2.
    for (int i = 0; i < 12; ++i) list.AppendPage(pages[i % 3]);
    list.Complete();
    EXPECT_FALSE(list.Stream()->InMemory());
    for (int n : {12, 1, 7, 8, 2, 11}) {
      auto page = list.ReadPage(n);
      ASSERT_TRUE(page) << n;
      EXPECT_EQ(page->Bytes(), pages[(n - 1) % 3].Bytes()) << n;
      EXPECT_EQ(page->Width(), pages[0].Width());
    }
  }
}

TEST(PageList, AWorkerAppendsWhileAnotherThreadReads) {
  TVXPageList list;
  list.SetCompressed(true);
  list.SetStream(std::make_unique<TVXStream>(kPageStreamMemoryLimit));
  constexpr int kPages = 300;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    for (int i = 1; i <= kPages; ++i) list.AppendPage(Page(static_cast<std::uint32_t>(i), 1500));
    list.Complete();
    done = true;
  });
  std::mt19937 rng(3);
  int reads = 0;
  // Goes on until the worker has finished and at least 200 reads were made, so a fast worker does
  // not cut the test short.
  while (!done || reads < 200) {
    // A preview asks for a page now and then; a reader that never lets go of the lock would
    // only starve the worker.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const std::int32_t count = list.PageCount();
    // The worker may not have appended a page yet, and a count of zero would make the remainder
    // below a division by zero.
    if (count == 0) continue;
    // The count can grow after it was read but does not shrink, so n stays a page that exists.
    const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(count));
    auto page = list.ReadPage(n);
    const bool right = page && SeedOf(*page) == static_cast<std::uint32_t>(n);
    EXPECT_TRUE(right) << "page " << n << " of " << count;
    // Leaves the loop instead of the function: an ASSERT would return past join, and destroying a
    // thread that is still joinable ends the program.
    if (!right) break;
    ++reads;
  }
  worker.join();
  EXPECT_EQ(list.PageCount(), kPages);
  EXPECT_FALSE(list.Stream()->InMemory());
  EXPECT_EQ(Get32(Bytes(*list.Stream()), 8), static_cast<std::uint32_t>(kPages));
}

}  // namespace
