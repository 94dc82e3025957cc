/*
 * Inflates a zlib stream on demand and offers the result as a stream that can be read and
 * repositioned but not written or measured. Read pulls compressed blocks from the source into a
 * buffer and lets zlib write straight into the caller's memory. Seek is built on Read: it skips
 * output, after a restart when the target lies behind.
 */
#include "ZStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Exceptions.h"

// Holds the source by reference, so the source must outlive the stream. It is read in blocks of up
// to 16384 bytes, so its own position runs ahead of what has been inflated.
struct TZDecompressionStream::State {
  TStream& source;
  std::int64_t sourceStart;
  z_stream z{};
  std::vector<std::uint8_t> in = std::vector<std::uint8_t>(16384);
  std::int64_t position = 0;  // bytes handed out so far
  bool finished = false;      // Z_STREAM_END seen
  bool exhausted = false;     // source gave no more bytes before the end
  // Remembers where the zlib stream begins, which need not be position 0 of the source.
  explicit State(TStream& src) : source(src), sourceStart(src.Position()) {}
};

TZDecompressionStream::TZDecompressionStream(TStream& source) : s_(std::make_unique<State>(source)) {
  if (inflateInit(&s_->z) != Z_OK) throw EZDecompressionError(rtl_messages::InvalidZStream);
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&s_->z); }

bool TZDecompressionStream::Finished() const { return s_->finished; }

std::int64_t TZDecompressionStream::Read(void* buffer, std::int64_t count) {
  State& s = *s_;
  if (count <= 0 || s.finished || s.exhausted) return 0;
  s.z.next_out = static_cast<Bytef*>(buffer);
  // zlib counts in uInt: cut huge requests, the caller reads again.
  s.z.avail_out = static_cast<uInt>(std::min<std::int64_t>(count, 1 << 30));
  while (s.z.avail_out > 0) {
    // Input left from the last call is used up before the source is asked again.
    if (s.z.avail_in == 0) {
      std::int64_t n = s.source.Read(s.in.data(), static_cast<std::int64_t>(s.in.size()));
      if (n <= 0) {
        s.exhausted = true;  // truncated: what inflated so far is all there is
        break;
      }
      s.z.next_in = s.in.data();
      s.z.avail_in = static_cast<uInt>(n);
    }
    int r = inflate(&s.z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      s.finished = true;
      break;
    }
    if (r == Z_BUF_ERROR) continue;  // needs more input; loop reads it
    if (r != Z_OK) {
      const char* msg = s.z.msg ? s.z.msg : rtl_messages::InvalidZStream;
      throw EZDecompressionError(std::string(rtl_messages::InvalidZStream) + ": " + msg);
    }
  }
  std::int64_t produced =
      static_cast<std::int64_t>(static_cast<Bytef*>(s.z.next_out) - static_cast<Bytef*>(buffer));
  s.position += produced;
  return produced;
}

std::int64_t TZDecompressionStream::Write(const void*, std::int64_t) {
  throw EZDecompressionError("Invalid stream operation");
}

std::int64_t TZDecompressionStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  State& s = *s_;
  std::int64_t target;
  switch (origin) {
    case TSeekOrigin::Beginning: target = offset; break;
    case TSeekOrigin::Current: target = s.position + offset; break;
    default: throw EZDecompressionError("Invalid stream operation");
  }
  if (target < 0) throw EZDecompressionError("Invalid stream operation");
  // Inflating cannot run backwards: from 5000 to 100 means starting over and skipping 100 bytes.
  if (target < s.position) {
    inflateReset(&s.z);
    // Drops the rest of the old block, which would otherwise be fed to the restarted inflate.
    s.z.avail_in = 0;
    s.source.SetPosition(s.sourceStart);
    s.position = 0;
    s.finished = s.exhausted = false;
  }
  std::uint8_t skip[4096];
  while (s.position < target) {
    std::int64_t n = Read(skip, std::min<std::int64_t>(target - s.position, sizeof skip));
    // A target behind the end stops here, and the position returned is the one really reached.
    if (n == 0) break;
  }
  return s.position;
}

std::int64_t TZDecompressionStream::Size() {
  throw EZDecompressionError("Invalid stream operation");
}

std::string ZlibCompress(const std::string& data, int level) {
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::string out(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level) != Z_OK)
    throw EStreamError("Compression failed");
  // compress2 has replaced the worst-case size in bound with the real one.
  out.resize(bound);
  return out;
}
