#include "SplayCoder.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Streams.h"

namespace {
constexpr std::size_t kBufferSize = 8192;
// The coder stores its bit buffer eight bytes at a time, so the buffer has that much room
// behind its nominal end.
constexpr std::size_t kSlack = 8;
// A code of at most this many bits goes into the bit buffer in one step; a deeper leaf
// (a tree that many symbols have bent into a long chain) is emitted bit by bit.
constexpr int kWideCode = 56;

// One step of the semi-splay: leaf or node a, its parent c and grandparent d. a trades
// places with its uncle b (c's sibling): a moves up under d, b down under c. Written
// without branches, because which side each node is on is as good as random.
inline void SplayStep(std::uint16_t (*child)[2], std::uint16_t* parent, unsigned a, unsigned c,
                      unsigned d) {
  const unsigned uncleSide = child[d][1] == c ? 0u : 1u;
  const unsigned b = child[d][uncleSide];
  child[d][uncleSide] = static_cast<std::uint16_t>(a);
  child[c][child[c][1] == a ? 1 : 0] = static_cast<std::uint16_t>(b);
  parent[a] = static_cast<std::uint16_t>(d);
  parent[b] = static_cast<std::uint16_t>(c);
}
}  // namespace

TVXCompress::TVXCompress(TStream& stream, bool coding, std::int64_t codeLimit)
    : coding_(coding), stream_(stream), buffer_(kBufferSize + kSlack), codeLimit_(codeLimit) {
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
  for (int i = 1; i <= 512; ++i) parent_[i] = static_cast<std::uint16_t>((i - 1) / 2);
  for (int j = 0; j < 256; ++j) {
    child_[j][0] = static_cast<std::uint16_t>(2 * j + 1);
    child_[j][1] = static_cast<std::uint16_t>(2 * j + 2);
  }
  for (int leaf = kLeafBase; leaf <= 512; ++leaf)
    child_[leaf][0] = child_[leaf][1] = static_cast<std::uint16_t>(leaf);
}

// The walk moves up two levels per step and goes on from the grandparent; the ancestors of
// that grandparent are untouched, so the recorded path stays true for the whole walk.
void TVXCompress::SplayUp(const std::uint16_t* path, int depth) {
  for (int i = 0; i + 1 < depth; i += 2) SplayStep(child_, parent_, path[i], path[i + 1], path[i + 2]);
}

void TVXCompress::SplayDown(const std::uint16_t* path, int depth) {
  for (int j = depth; j >= 2; j -= 2) SplayStep(child_, parent_, path[j], path[j - 1], path[j - 2]);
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
  SplayUp(path, depth);
}

void TVXCompress::FlushOutput() {
  if (bufferPos_ == 0) return;
  const std::size_t n = bufferPos_;
  bufferPos_ = 0;
  stream_.WriteBuffer(buffer_.data(), static_cast<std::int64_t>(n));
  streamBytes_ += static_cast<std::int64_t>(n);
}

void TVXCompress::EncodeBytes(const std::uint8_t* data, std::size_t count) {
  if (!coding_ || finished_) throw EInvalidOperation("The splay coder cannot code now");
  std::uint16_t path[kMaxDepth + 1];
  std::uint64_t acc = bits_;  // locals: the tree stores cannot touch them
  int pending = bitCount_;
  std::uint8_t* const base = buffer_.data();
  std::uint8_t* const limit = base + kBufferSize;
  std::uint8_t* out = base + bufferPos_;
  auto flushIfFull = [&] {
    if (out < limit) return;
    bufferPos_ = static_cast<std::size_t>(out - base);
    bits_ = acc;
    bitCount_ = pending;
    FlushOutput();
    out = base;
  };
  for (std::size_t n = 0; n < count; ++n) {
    // Four steps up from the leaf without a test (the root is its own parent), then on
    // only for a deeper leaf. The bit of the edge into the root must come out first, so it
    // goes lowest.
    const unsigned a0 = data[n] + kLeafBase;
    const unsigned a1 = parent_[a0], a2 = parent_[a1], a3 = parent_[a2], a4 = parent_[a3];
    path[0] = static_cast<std::uint16_t>(a0);
    path[1] = static_cast<std::uint16_t>(a1);
    path[2] = static_cast<std::uint16_t>(a2);
    path[3] = static_cast<std::uint16_t>(a3);
    path[4] = static_cast<std::uint16_t>(a4);
    int depth;
    std::uint64_t code = 0;
    if (a4 == 0) {
      depth = 1 + (a1 != 0) + (a2 != 0) + (a3 != 0);
      const unsigned four = (unsigned(child_[a1][1] == a0) << 3) | (unsigned(child_[a2][1] == a1) << 2) |
                            (unsigned(child_[a3][1] == a2) << 1) | unsigned(child_[a4][1] == a3);
      code = four >> (4 - depth);
    } else {
      depth = 4;
      for (unsigned a = a4; a != 0;) {
        a = parent_[a];
        path[++depth] = static_cast<std::uint16_t>(a);
      }
      if (depth <= kWideCode)
        for (int k = 0; k < depth; ++k)
          code |= std::uint64_t(child_[path[k + 1]][1] == path[k]) << (depth - 1 - k);
    }
    if (depth <= kWideCode) {
      acc |= code << pending;
      pending += depth;
    } else {
      for (int k = depth - 1; k >= 0; --k) {
        acc |= std::uint64_t(child_[path[k + 1]][1] == path[k]) << pending;
        if (++pending == 64) {
          std::memcpy(out, &acc, 8);
          out += 8;
          acc = 0;
          pending = 0;
          flushIfFull();
        }
      }
    }
    std::memcpy(out, &acc, 8);
    out += pending >> 3;
    acc >>= pending & ~7;
    pending &= 7;
    flushIfFull();
    SplayUp(path, depth);
  }
  bits_ = acc;
  bitCount_ = pending;
  bufferPos_ = static_cast<std::size_t>(out - base);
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
  std::uint16_t path[kMaxDepth + 1];  // root first
  std::uint64_t acc = bits_;
  int avail = bitCount_;
  auto topUp = [&] {
    while (avail <= 56) {
      if (bufferPos_ == bufferFill_ && !RefillInput()) break;
      acc |= std::uint64_t(buffer_[bufferPos_++]) << avail;
      avail += 8;
    }
  };
  auto fail = [&](const char* why) {
    bits_ = acc;
    bitCount_ = avail;
    throw EVXCodeError(why);
  };
  path[0] = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (avail < 32) topUp();
    unsigned a = 0;
    int depth = 0;
    if (avail >= 4) {
      // Four steps down without a test (a leaf is its own child), counted afterwards.
      const unsigned a1 = child_[0][acc & 1];
      const unsigned a2 = child_[a1][(acc >> 1) & 1];
      const unsigned a3 = child_[a2][(acc >> 2) & 1];
      const unsigned a4 = child_[a3][(acc >> 3) & 1];
      path[1] = static_cast<std::uint16_t>(a1);
      path[2] = static_cast<std::uint16_t>(a2);
      path[3] = static_cast<std::uint16_t>(a3);
      path[4] = static_cast<std::uint16_t>(a4);
      a = a4;
      depth = a4 >= kLeafBase ? 1 + (a1 < kLeafBase) + (a2 < kLeafBase) + (a3 < kLeafBase) : 4;
      acc >>= depth;
      avail -= depth;
    }
    while (a < kLeafBase) {
      if (avail == 0) {
        topUp();
        if (avail == 0) fail(kCodeEndsEarly);
      }
      a = child_[a][acc & 1];
      acc >>= 1;
      --avail;
      path[++depth] = static_cast<std::uint16_t>(a);
    }
    if (a == 512) fail(kCodeInvalid);
    SplayDown(path, depth);
    out[n] = static_cast<std::uint8_t>(a - kLeafBase);
  }
  bits_ = acc;
  bitCount_ = avail;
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
