/*
 * Checks inflating through TZDecompressionStream against data packed by ZlibCompress: whole, cut
 * short, damaged, followed by other bytes, and after seeking. The decompression stream reads from
 * a source stream that the caller keeps alive beside it.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ZStream.h"

namespace {

// Reads until a call returns 0, which marks the end of the data; chunk sets how much is asked for
// at a time.
std::string InflateAll(const std::string& compressed, std::int64_t chunk = 2048) {
  TStringStream src(compressed);
  TZDecompressionStream z(src);
  std::string out;
  std::vector<char> buf(static_cast<std::size_t>(chunk));
  for (;;) {
    std::int64_t n = z.Read(buf.data(), chunk);
    if (n == 0) break;
    out.append(buf.data(), static_cast<std::size_t>(n));
  }
  return out;
}

std::string Sample() {
  std::string s;
  // The fixed seed gives the same text on every call.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) s += static_cast<char>('a' + rng() % 7);
  return s;
}

TEST(ZStream, InflatesWholeStreamInPieces) {
  std::string data = Sample();
  EXPECT_EQ(InflateAll(ZlibCompress(data), 2048), data);
  EXPECT_EQ(InflateAll(ZlibCompress(data), 1), data);
  EXPECT_EQ(InflateAll(ZlibCompress("")), "");
}

TEST(ZStream, TruncatedInputYieldsWhatInflatedSoFar) {
  std::string data = Sample();
  std::string z = ZlibCompress(data);
  // Half the input is no error: what comes out must be a true prefix of the data.
  std::string out = InflateAll(z.substr(0, z.size() / 2));
  EXPECT_FALSE(out.empty());
  EXPECT_LT(out.size(), data.size());
  EXPECT_EQ(data.compare(0, out.size(), out), 0);
  EXPECT_EQ(InflateAll(z.substr(0, 1)), "");
}

TEST(ZStream, DamageAndWrongCheckValueFail) {
  std::string z = ZlibCompress(Sample());
  std::string badCheck = z;
  // The last byte belongs to the checksum that closes a zlib stream, so the error can only show
  // once all data is inflated.
  badCheck.back() ^= 0x55;
  EXPECT_THROW(InflateAll(badCheck), EZDecompressionError);
  std::string badHeader = z;
  badHeader[0] = 0x00;
  EXPECT_THROW(InflateAll(badHeader), EZDecompressionError);
}

TEST(ZStream, StreamEndIsTheMembersEnd) {
  std::string data = "object Panel1: TPanel\r\nend\r\n";
  // The tail stands for unrelated bytes after the compressed data, which must neither be output
  // nor raise an error.
  std::string withTail = ZlibCompress(data) + std::string(100, '\x7f');
  TStringStream src(withTail);
  TZDecompressionStream z(src);
  char buf[4096];
  std::int64_t n = z.Read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), data);
  EXPECT_TRUE(z.Finished());
  EXPECT_EQ(z.Read(buf, sizeof buf), 0);
}

TEST(ZStream, RewindStartsOver) {
  std::string data = Sample();
  TStringStream src(ZlibCompress(data));
  TZDecompressionStream z(src);
  char buf[10];
  z.ReadBuffer(buf, 10);
  EXPECT_EQ(z.Seek(0, TSeekOrigin::Beginning), 0);
  z.ReadBuffer(buf, 10);
  EXPECT_EQ(std::string(buf, 10), data.substr(0, 10));
  // Ten bytes were read since the rewind, so 100 further on is 110.
  EXPECT_EQ(z.Seek(100, TSeekOrigin::Current), 110);
  z.ReadBuffer(buf, 10);
  EXPECT_EQ(std::string(buf, 10), data.substr(110, 10));
}

}  // namespace
