#pragma once
// A read-only stream that inflates one zlib stream (RFC 1950) read from a source stream.
//
// The end of the zlib stream is the end of this stream: bytes behind it are never read
// and no read waits for more. Input that stops before the stream's end yields what
// inflated so far and then reads as the end. Damaged data or a wrong check value raises
// EZDecompressionError. Seeking back to 0 starts over; seeking forward skips output.
#include <cstdint>
#include <memory>

#include "Streams.h"

class TZDecompressionStream : public TStream {
 public:
  explicit TZDecompressionStream(TStream& source);
  ~TZDecompressionStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;

  // True once the zlib stream's end (and its check value) has been read.
  bool Finished() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Deflates bytes into one zlib stream; used to build packages and fixtures.
std::string ZlibCompress(const std::string& data, int level = 6);
