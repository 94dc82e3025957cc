#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypedFile.h"
#include "tests/TestSupport.h"

namespace {

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size(), 5);
  m.SetPosition(1);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(m.Read(buf, 1), 0);
  m.SetPosition(10);  // past the end: a write fills the gap with zeros
  m.WriteBuffer("!", 1);
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Memory()[7], 0);
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2);
  m.SetPosition(0);
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
}

// A stream that hands out at most three bytes per read, as a pipe or an inflating stream may.
class TTrickleStream : public TMemoryStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override {
    return TMemoryStream::Read(buffer, std::min<std::int64_t>(count, 3));
  }
};

TEST(MemoryStream, ReadGrowingAppendsWhatArrives) {
  TTrickleStream s;
  s.WriteBuffer("abcdefghij", 10);
  s.SetPosition(0);
  std::vector<std::uint8_t> out{'>'};
  EXPECT_TRUE(ReadGrowing(s, out, 7));  // over several short reads
  EXPECT_EQ(std::string(out.begin(), out.end()), ">abcdefg");
  // More than is left: what there was is kept, and the answer says it was short.
  EXPECT_FALSE(ReadGrowing(s, out, std::uint64_t{1} << 40));
  EXPECT_EQ(std::string(out.begin(), out.end()), ">abcdefghij");
  EXPECT_TRUE(ReadGrowing(s, out, 0));
}

TEST(FileStream, OpenErrorsNameTheFile) {
  try {
    TFileStream f("/nonexistent/dir/x.bin", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("Cannot open file \"/nonexistent/dir/x.bin\""), std::string::npos);
  }
  EXPECT_THROW(TFileStream("/nonexistent/dir/x.bin", fmCreate), EFCreateError);
}

TEST(FileStream, CreateWriteReopen) {
  TTempDir dir;
  {
    TFileStream f(dir.File("a.bin"), fmCreate);
    f.WriteBuffer("abc", 3);
  }
  TFileStream f(dir.File("a.bin"), fmOpenRead);
  EXPECT_EQ(f.Size(), 3);
  EXPECT_EQ(f.Write("x", 1), 0);  // opened for reading only
}

TEST(TypedFile, SeekReadAndErrors) {
  TTempDir dir;
  WriteFileBytes(dir.File("f"), "0123456789");
  TTypedFile f;
  EXPECT_THROW(f.OpenReadOnly(dir.File("missing")), EInOutError);
  f.OpenReadOnly(dir.File("f"));
  EXPECT_EQ(f.FileSize(), 10);
  f.Seek(8);
  char buf[4];
  EXPECT_EQ(f.BlockRead(buf, 4), 2);
  f.Seek(20);
  EXPECT_EQ(f.BlockRead(buf, 4), 0);
  EXPECT_THROW(f.Seek(-1), EInOutError);
  f.Seek(9);
  try {
    f.BlockReadExact(buf, 2);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 100);
  }
}

}  // namespace
