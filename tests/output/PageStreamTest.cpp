/*
 * Checks a stream that holds its bytes in memory up to a limit and moves them to a temporary file
 * once a write ends past it. The tests write known byte patterns across that boundary and read
 * them back, so lost, repeated or shifted bytes show. TMPDIR is pointed at a private folder before
 * such a move, because the files in that folder are counted. The failure tests break the move at
 * the file's creation or half way through the copy and expect the written bytes to be still in
 * memory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "output/VXPrntr.h"
#include "platform/rtl/Exceptions.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Points TMPDIR somewhere for one test and puts the old value back.
class TScopedTmpDir {
 public:
  // TMPDIR belongs to the whole process, so two of these objects must nest rather than overlap for
  // the old value to come back.
  explicit TScopedTmpDir(const std::string& dir) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TScopedTmpDir() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  // Empty when TMPDIR was not set; the destructor then removes the variable instead of leaving an
  // empty one.
  std::optional<std::string> old_;
};

Bytes Pattern(std::size_t n, std::uint8_t seed = 0) {
  Bytes b(n);
  // i * 7 alone repeats every 256 bytes. The slow i / 251 term breaks that: byte 0 is 0 and byte
  // 256 is 1, so a block copied to the wrong place does not compare equal.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + seed + i / 251);
  return b;
}

// Leaves the position at the end of the stream. from must not exceed the size, because the
// difference is cast to an unsigned length.
Bytes ReadAll(TStream& s, std::int64_t from = 0) {
  s.SetPosition(from);
  Bytes b(static_cast<std::size_t>(s.Size() - from));
  if (!b.empty()) s.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
  return b;
}

std::size_t FilesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Asks from a second thread, since a try_lock by the thread that may still hold the lock would
// prove nothing. The join comes before got is read, so the plain bool is enough.
bool OtherThreadCanLock(TVXStream& s) {
  bool got = false;
  std::thread t([&] {
    got = s.Lock().try_lock();
    if (got) s.Lock().unlock();
  });
  t.join();
  return got;
}

TEST(PageStream, StaysInMemoryUpToTheLimitAndMovesAtTheNextByte) {
  TTempDir tmp;
  TScopedTmpDir env(tmp.Path().string());
  std::string tempName;
  const Bytes first = Pattern(100000), more = Pattern(5000, 3);
  {
    TVXStream s(kPageStreamMemoryLimit);
    s.WriteBuffer(first.data(), 100000);
    EXPECT_TRUE(s.InMemory());
    EXPECT_TRUE(s.TempFileName().empty());
    EXPECT_EQ(FilesIn(tmp.Path()), 0u);

    s.WriteBuffer("x", 1);
    ASSERT_FALSE(s.InMemory());
    EXPECT_EQ(s.Position(), 100001);
    EXPECT_EQ(s.Size(), 100001);
    tempName = s.TempFileName();
    EXPECT_EQ(fs::path(tempName).parent_path(), tmp.Path());
    EXPECT_EQ(fs::path(tempName).filename().string().rfind("VXP", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(tempName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    s.WriteBuffer(more.data(), static_cast<std::int64_t>(more.size()));
    Bytes expected = first;
    expected.push_back('x');
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(ReadAll(s), expected);
    EXPECT_EQ(ReadAll(s, 99990), Bytes(expected.begin() + 99990, expected.end()));
    EXPECT_EQ(ReadFileBytes(tempName).size(), expected.size());
  }
  EXPECT_FALSE(fs::exists(tempName));
  EXPECT_EQ(FilesIn(tmp.Path()), 0u);
}

TEST(PageStream, AGrowingWriteInTheMiddleKeepsItsPositionAcrossTheMove) {
  TTempDir tmp;
  TScopedTmpDir env(tmp.Path().string());
  TVXStream s(100);
  s.WriteBuffer(Pattern(90).data(), 90);
  // Of the 30 bytes, 10 replace old ones and 20 extend the stream from 90 to 110, so the result is
  // the first 80 old bytes and then the new 30.
  s.SetPosition(80);
  s.WriteBuffer(Pattern(30, 9).data(), 30);  // ends at 110: past the limit
  ASSERT_FALSE(s.InMemory());
  EXPECT_EQ(s.Position(), 110);
  Bytes expected = Pattern(90);
  expected.resize(80);
  const Bytes tail = Pattern(30, 9);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadAll(s), expected);
}

TEST(PageStream, OnASavedFileReadsAndNeverDeletesIt) {
  TTempDir dir;
  const std::string name = dir.File("saved.vxp");
  WriteFileBytes(name, "saved-report bytes");
  {
    TVXStream s(name);
    EXPECT_FALSE(s.InMemory());
    EXPECT_EQ(s.MemoryLimit(), 0);
    EXPECT_TRUE(s.TempFileName().empty());
    Bytes b = ReadAll(s);
    EXPECT_EQ(std::string(b.begin(), b.end()), "saved-report bytes");
  }
  EXPECT_EQ(ReadFileBytes(name), "saved-report bytes");
  EXPECT_THROW(TVXStream(dir.File("missing.vxp")), EFOpenError);
}

class TCountingStream : public TVXStream {
 public:
  using TVXStream::TVXStream;
  std::int64_t Read(void* buffer, std::int64_t count) override {
    std::int64_t n = TVXStream::Read(buffer, count);
    // Records the count returned, not the count asked for, so the closing read of 0 is listed too.
    reads.push_back(n);
    return n;
  }
  std::vector<std::int64_t> reads;
};

TEST(PageStream, CopyAllToGoesInBlocksOf10240) {
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::int64_t> reads;
  };
  const Case cases[] = {
      {"empty", 0, {0}},
      {"one_block", 10240, {10240, 0}},
      {"two_and_a_bit", 25000, {10240, 10240, 4520, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCountingStream s(kPageStreamMemoryLimit);
    const Bytes data = Pattern(c.size);
    if (c.size) s.WriteBuffer(data.data(), static_cast<std::int64_t>(c.size));
    TMemoryStream target;
    s.CopyAllTo(target);
    EXPECT_EQ(s.reads, c.reads);
    EXPECT_EQ(target.Bytes(), data);
    EXPECT_EQ(s.Position(), static_cast<std::int64_t>(c.size));
  }
}

TEST(PageStream, AMoveThatCannotCreateItsFileLeavesTheStreamInMemory) {
  TTempDir tmp;
  TVXStream s(100);
  s.WriteBuffer(Pattern(100).data(), 100);
  {
    // The folder does not exist, so the write fails while creating the file. The three bytes count
    // as written all the same: the stream then holds 103 bytes in memory, above its limit of 100.
    TScopedTmpDir env(tmp.File("no-such-folder"));
    EXPECT_THROW(s.WriteBuffer("abc", 3), EFCreateError);
  }
  EXPECT_TRUE(OtherThreadCanLock(s));
  EXPECT_TRUE(s.InMemory());
  EXPECT_TRUE(s.TempFileName().empty());
  Bytes expected = Pattern(100);
  expected.insert(expected.end(), {'a', 'b', 'c'});
  EXPECT_EQ(ReadAll(s), expected);
  // With a usable folder the next write moves it.
  TScopedTmpDir env(tmp.Path().string());
  s.WriteBuffer("d", 1);
  EXPECT_FALSE(s.InMemory());
  expected.push_back('d');
  EXPECT_EQ(ReadAll(s), expected);
}

TEST(PageStream, AMoveThatFailsHalfWayLeavesNoFileBehind) {
  TTempDir tmp;
  TScopedTmpDir env(tmp.Path().string());
  TVXStream s(kPageStreamMemoryLimit);
  const Bytes data = Pattern(120000);
  // A file-size limit makes the copy into the temporary file fail after 50000 bytes.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ ends the process; ignored, the write past the limit fails with
  // an error instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Lowering the soft limit alone leaves the hard one in place, so the old value can be set again.
  small.rlim_cur = 50000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    s.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  } catch (const EFCreateError&) {
    raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(FilesIn(tmp.Path()), 0u);
  EXPECT_TRUE(s.InMemory());
  EXPECT_EQ(ReadAll(s), data);
}

TEST(PageStream, RefusesToGrowPastTheLargest32BitOffset) {
  TVXStream s(kPageStreamMemoryLimit);
  // Seeking past the end does not grow the stream. The 8 bytes would end 5 beyond the maximum, and
  // the size must still be 0 after the refusal.
  s.Seek(kPageStreamMaxSize - 3, TSeekOrigin::Beginning);
  EXPECT_THROW(s.Write("12345678", 8), EWriteError);
  EXPECT_TRUE(OtherThreadCanLock(s));
  EXPECT_EQ(s.Size(), 0);
  EXPECT_THROW(s.SetSize(kPageStreamMaxSize + 1), EWriteError);
}

}  // namespace
