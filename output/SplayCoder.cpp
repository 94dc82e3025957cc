#include "SplayCoder.h"

#include <algorithm>

#include "platform/rtl/Streams.h"

namespace {
constexpr std::size_t kBufferSize = 8192;
// A code of at most this many bits goes into the bit buffer in one step; a deeper leaf
// (possible after long runs of a few byte values) is emitted bit by bit.
constexpr int kWideCode = 56;
}  // namespace

TVXCompress::TVXCompress(TStream& stream, bool coding, std::int64_t codeLimit)
    : coding_(coding), stream_(stream), buffer_(kBufferSize), codeLimit_(codeLimit) {
  ResetTree();
}

TVXCompress::~TVXCompress() {
  if (finished_) return;
  try {
    Finish();
  } catch (...) {
    // Destruction while unwinding from a failure: that failure is the one that counts.
  }
}

void TVXCompress::ResetTree() {
  parent_[0] = 0;
  for (int i = 1; i <= 512; ++i) parent_[i] = static_cast<std::uint8_t>((i - 1) / 2);
  for (int j = 0; j < 256; ++j) {
    left_[j] = static_cast<std::uint16_t>(2 * j + 1);
    right_[j] = static_cast<std::uint16_t>(2 * j + 2);
  }
}

// path[0] is the leaf, path[k + 1] the parent of path[k], path[depth] the root. The
// semi-splay moves the node two levels up per step, trading places with its uncle, and
// goes on from the grandparent; the ancestors of that grandparent are untouched, so the
// recorded path stays true for the whole walk.
void TVXCompress::SplayPath(const std::uint16_t* path, int depth) {
  for (int i = 0; i + 1 < depth; i += 2) {
    const unsigned a = path[i];
    const unsigned c = path[i + 1];
    const unsigned d = path[i + 2];
    unsigned b = left_[d];
    if (b == c) {
      b = right_[d];
      right_[d] = static_cast<std::uint16_t>(a);
    } else {
      left_[d] = static_cast<std::uint16_t>(a);
    }
    if (left_[c] == a)
      left_[c] = static_cast<std::uint16_t>(b);
    else
      right_[c] = static_cast<std::uint16_t>(b);
    parent_[a] = static_cast<std::uint8_t>(d);
    parent_[b] = static_cast<std::uint8_t>(c);
  }
}

void TVXCompress::SemiSplayLeaf(std::uint8_t byte) {
  std::uint16_t path[kMaxDepth + 1];
  unsigned a = byte + kLeafBase;
  int depth = 0;
  path[0] = static_cast<std::uint16_t>(a);
  while (a != 0) {
    a = parent_[a];
    path[++depth] = static_cast<std::uint16_t>(a);
  }
  SplayPath(path, depth);
}

void TVXCompress::FlushOutput() {
  if (bufferPos_ == 0) return;
  stream_.WriteBuffer(buffer_.data(), static_cast<std::int64_t>(bufferPos_));
  streamBytes_ += static_cast<std::int64_t>(bufferPos_);
  bufferPos_ = 0;
}

void TVXCompress::EncodeBytes(const std::uint8_t* data, std::size_t count) {
  if (!coding_ || finished_) throw EInvalidOperation("The splay coder cannot code now");
  std::uint16_t path[kMaxDepth + 1];
  for (std::size_t n = 0; n < count; ++n) {
    // Walk from the leaf to the root; the bit of the edge into the root ends up lowest,
    // which is the order in which the bits are packed.
    unsigned a = data[n] + kLeafBase;
    std::uint64_t code = 0;
    int depth = 0;
    path[0] = static_cast<std::uint16_t>(a);
    while (a != 0) {
      const unsigned c = parent_[a];
      code = (code << 1) | static_cast<std::uint64_t>(right_[c] == a);
      path[++depth] = static_cast<std::uint16_t>(c);
      a = c;
    }
    if (depth <= kWideCode) {
      bits_ |= code << bitCount_;
      bitCount_ += depth;
    } else {
      for (int k = depth - 1; k >= 0; --k) {
        bits_ |= static_cast<std::uint64_t>(right_[path[k + 1]] == path[k]) << bitCount_;
        if (++bitCount_ == 64 - 8 + 1) {
          while (bitCount_ >= 8) {
            buffer_[bufferPos_++] = static_cast<std::uint8_t>(bits_);
            bits_ >>= 8;
            bitCount_ -= 8;
            if (bufferPos_ == buffer_.size()) FlushOutput();
          }
        }
      }
    }
    while (bitCount_ >= 8) {
      buffer_[bufferPos_++] = static_cast<std::uint8_t>(bits_);
      bits_ >>= 8;
      bitCount_ -= 8;
      if (bufferPos_ == buffer_.size()) FlushOutput();
    }
    SplayPath(path, depth);
  }
}

bool TVXCompress::RefillInput() {
  std::int64_t want = static_cast<std::int64_t>(buffer_.size());
  if (codeLimit_ != kNoLimit) want = std::min(want, codeLimit_ - streamBytes_);
  if (want <= 0) return false;
  std::int64_t got = stream_.Read(buffer_.data(), want);
  if (got <= 0) return false;
  streamBytes_ += got;
  bufferPos_ = 0;
  bufferFill_ = static_cast<std::size_t>(got);
  return true;
}

std::uint8_t TVXCompress::NextCodeByte() {
  if (bufferPos_ == bufferFill_ && !RefillInput()) throw EVXCodeError(kCodeEndsEarly);
  return buffer_[bufferPos_++];
}

void TVXCompress::DecodeBytes(std::uint8_t* out, std::size_t count) {
  if (coding_ || finished_) throw EInvalidOperation("The splay decoder cannot decode now");
  // The path is recorded root first from the top of the array down, so that it reads
  // leaf first from where the walk stopped.
  std::uint16_t path[kMaxDepth + 1];
  for (std::size_t n = 0; n < count; ++n) {
    unsigned a = 0;
    int depth = 0;
    path[kMaxDepth] = 0;
    do {
      if (bitCount_ == 0) {
        bits_ = NextCodeByte();
        bitCount_ = 8;
        while (bitCount_ <= 56 && bufferPos_ < bufferFill_) {
          bits_ |= static_cast<std::uint64_t>(buffer_[bufferPos_++]) << bitCount_;
          bitCount_ += 8;
        }
      }
      a = (bits_ & 1) ? right_[a] : left_[a];
      bits_ >>= 1;
      --bitCount_;
      path[kMaxDepth - ++depth] = static_cast<std::uint16_t>(a);
    } while (a < kLeafBase);
    if (a == 512) throw EVXCodeError(kCodeInvalid);
    SplayPath(path + kMaxDepth - depth, depth);
    out[n] = static_cast<std::uint8_t>(a - kLeafBase);
  }
}

std::uint8_t TVXCompress::DecodeByte() {
  std::uint8_t b = 0;
  DecodeBytes(&b, 1);
  return b;
}

std::int64_t TVXCompress::CodeBytes() const {
  if (coding_) return streamBytes_ + static_cast<std::int64_t>(bufferPos_) + (bitCount_ > 0 ? 1 : 0);
  const std::int64_t taken = streamBytes_ - static_cast<std::int64_t>(bufferFill_ - bufferPos_);
  return taken - bitCount_ / 8;
}

void TVXCompress::Finish() {
  if (finished_) return;
  finished_ = true;
  if (coding_) {
    if (bitCount_ > 0) {
      buffer_[bufferPos_++] = static_cast<std::uint8_t>(bits_);
      bits_ = 0;
      bitCount_ = 0;
    }
    FlushOutput();
    return;
  }
  const std::int64_t unused = streamBytes_ - CodeBytes();
  if (unused > 0) stream_.Seek(-unused, TSeekOrigin::Current);
}
