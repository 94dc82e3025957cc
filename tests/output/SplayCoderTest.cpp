#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "output/SplayCoder.h"
#include "platform/rtl/Streams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The coder as a plain, bit-at-a-time transcription of its definition: the reference the
// buffered coder must match bit for bit, deep codes included.
struct ReferenceCoder {
  std::uint16_t left[256], right[256];
  std::uint8_t parent[513];
  int bitPos = 0;
  std::uint8_t out = 0;
  Bytes code;
  int maxDepth = 0;

  ReferenceCoder() {
    parent[0] = 0;
    for (int i = 1; i <= 512; ++i) parent[i] = static_cast<std::uint8_t>((i - 1) / 2);
    for (int j = 0; j < 256; ++j) {
      left[j] = static_cast<std::uint16_t>(2 * j + 1);
      right[j] = static_cast<std::uint16_t>(2 * j + 2);
    }
  }
  void Splay(unsigned a) {
    for (;;) {
      unsigned c = parent[a];
      if (c == 0) return;
      unsigned d = parent[c];
      unsigned b = left[d];
      if (b == c) {
        b = right[d];
        right[d] = static_cast<std::uint16_t>(a);
      } else {
        left[d] = static_cast<std::uint16_t>(a);
      }
      if (left[c] == a)
        left[c] = static_cast<std::uint16_t>(b);
      else
        right[c] = static_cast<std::uint16_t>(b);
      parent[a] = static_cast<std::uint8_t>(d);
      parent[b] = static_cast<std::uint8_t>(c);
      a = d;
      if (a == 0) return;
    }
  }
  void Encode(std::uint8_t s) {
    std::vector<int> bits;
    for (unsigned a = s + 256u; a != 0;) {
      unsigned c = parent[a];
      bits.push_back(right[c] == a ? 1 : 0);
      a = c;
    }
    maxDepth = std::max(maxDepth, static_cast<int>(bits.size()));
    for (auto it = bits.rbegin(); it != bits.rend(); ++it) {
      if (*it) out |= static_cast<std::uint8_t>(1u << bitPos);
      if (bitPos == 7) {
        code.push_back(out);
        bitPos = 0;
        out = 0;
      } else {
        ++bitPos;
      }
    }
    Splay(s + 256u);
  }
  Bytes Finish() {
    if (bitPos != 0) code.push_back(out);
    return code;
  }
};

Bytes Encode(const Bytes& data) {
  TMemoryStream code;
  TVXCompress coder(code, true);
  coder.EncodeBytes(data.data(), data.size());
  coder.Finish();
  return code.Bytes();
}

Bytes Decode(const Bytes& code, std::size_t count) {
  TMemoryStream in;
  if (!code.empty()) in.WriteBuffer(code.data(), static_cast<std::int64_t>(code.size()));
  in.SetPosition(0);
  TVXCompress decoder(in, false);
  Bytes out(count);
  decoder.DecodeBytes(out.data(), count);
  decoder.Finish();
  return out;
}

struct Vector {
  const char* name;
  Bytes input;
  Bytes code;
};

TEST(SplayCoder, KnownVectors) {
  const Vector vectors[] = {
      {"abc", {0x61, 0x62, 0x63}, {0x46, 0x3D, 0x01}},
      {"zero", {0x00}, {0x80}},
      {"byte255_nine_bits", {0xFF}, {0x00, 0x00}},
      {"aaaa_halving_depth", {0x61, 0x61, 0x61, 0x61}, {0x46, 0x45}},
      {"empty", {}, {}},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(Encode(v.input), v.code);
    EXPECT_EQ(Decode(v.code, v.input.size()), v.input);
  }
}

TEST(SplayCoder, CodeEndsOnAByteBoundaryWithoutPadding) {
  // One byte of 0 takes 8 bits in a fresh tree: exactly one code byte, nothing after it.
  TMemoryStream code;
  TVXCompress coder(code, true);
  coder.EncodeByte(0);
  EXPECT_EQ(code.Size(), 0);  // still buffered
  coder.Finish();
  EXPECT_EQ(code.Bytes(), Bytes{0x80});
  EXPECT_EQ(coder.CodeBytes(), 1);
}

TEST(SplayCoder, LongRunsComeDownToAboutOneBitPerByte) {
  EXPECT_EQ(Encode(Bytes(10000, 0)).size(), 1252u);
}

TEST(SplayCoder, MatchesTheReferenceAndRoundTripsAnyContent) {
  std::mt19937 rng(12345);
  struct Case {
    const char* name;
    std::size_t length;
    int kind;  // 0 random bytes, 1 only 0 and 255, 2 long runs, 3 skewed text-like
  };
  const Case cases[] = {
      {"one", 1, 0},          {"short", 17, 0},       {"random_4k", 4096, 0},
      {"zero_and_255", 3000, 1}, {"long_runs", 50000, 2}, {"skewed", 20000, 3},
      {"random_70k", 70000, 0},
  };
  int deepest = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(c.length);
    std::uint8_t run = 0;
    for (std::size_t i = 0; i < c.length; ++i) {
      switch (c.kind) {
        case 0: data[i] = static_cast<std::uint8_t>(rng()); break;
        case 1: data[i] = (rng() & 1) ? 255 : 0; break;
        case 2:
          if (rng() % 500 == 0) run = static_cast<std::uint8_t>(rng());
          data[i] = run;
          break;
        default: data[i] = static_cast<std::uint8_t>(rng() % 7 == 0 ? rng() : " etaoin"[rng() % 7]); break;
      }
    }
    ReferenceCoder ref;
    for (auto b : data) ref.Encode(b);
    deepest = std::max(deepest, ref.maxDepth);
    const Bytes code = Encode(data);
    ASSERT_EQ(code, ref.Finish());
    // The decoder uses exactly the code bytes: a marker after them is still unread.
    TMemoryStream in;
    if (!code.empty()) in.WriteBuffer(code.data(), static_cast<std::int64_t>(code.size()));
    in.WriteBuffer("\x5A", 1);
    in.SetPosition(0);
    TVXCompress decoder(in, false);
    Bytes back(c.length);
    decoder.DecodeBytes(back.data(), back.size());
    decoder.Finish();
    EXPECT_EQ(back, data);
    EXPECT_EQ(in.Position(), static_cast<std::int64_t>(code.size()));
  }
  EXPECT_GT(deepest, 16);
}

// A coder whose tree starts as a chain: inner node i has leaf i + 256 on its left and inner
// node i + 1 on its right, so byte s codes in s + 1 bits and 255 in 256 bits. Ordinary data
// rarely reaches such depths; the codes must still come out bit for bit.
class TChainCoder : public TVXCompress {
 public:
  TChainCoder(TStream& stream, bool coding) : TVXCompress(stream, coding) {
    std::uint16_t left[256], right[256];
    std::uint8_t parent[513];
    Chain(left, right, parent);
    for (int i = 0; i < 256; ++i) {
      child_[i][0] = left[i];
      child_[i][1] = right[i];
    }
    for (int i = 0; i <= 512; ++i) parent_[i] = parent[i];
  }
  static void Chain(std::uint16_t* left, std::uint16_t* right, std::uint8_t* parent) {
    for (int i = 0; i < 256; ++i) {
      left[i] = static_cast<std::uint16_t>(i + 256);
      right[i] = static_cast<std::uint16_t>(i == 255 ? 512 : i + 1);
      parent[i + 256] = static_cast<std::uint8_t>(i);
      if (i > 0) parent[i] = static_cast<std::uint8_t>(i - 1);
    }
    parent[0] = 0;
    parent[512] = 255;
  }
};

TEST(SplayCoder, DeepCodesComeOutBitForBit) {
  const Bytes data = {255, 200, 57, 56, 55, 254, 100, 255, 3, 0, 128, 255, 255, 7};
  ReferenceCoder ref;
  TChainCoder::Chain(ref.left, ref.right, ref.parent);
  for (auto b : data) ref.Encode(b);
  EXPECT_EQ(ref.maxDepth, 256);
  const Bytes expected = ref.Finish();
  TMemoryStream code;
  TChainCoder coder(code, true);
  coder.EncodeBytes(data.data(), data.size());
  coder.Finish();
  EXPECT_EQ(code.Bytes(), expected);
  code.SetPosition(0);
  TChainCoder decoder(code, false);
  Bytes back(data.size());
  decoder.DecodeBytes(back.data(), back.size());
  EXPECT_EQ(back, data);
}

TEST(SplayCoder, ByteAtATimeEqualsBulk) {
  const Bytes data = {'p', 'a', 'g', 'e', 0, 0, 0, 255, 255, 'p', 'a', 'g', 'e'};
  TMemoryStream code;
  {
    TVXCompress coder(code, true);
    for (auto b : data) coder.EncodeByte(b);
  }  // the destructor finishes a coder that was not finished
  EXPECT_EQ(code.Bytes(), Encode(data));
  code.SetPosition(0);
  TVXCompress decoder(code, false);
  Bytes back;
  for (std::size_t i = 0; i < data.size(); ++i) back.push_back(decoder.DecodeByte());
  EXPECT_EQ(back, data);
}

TEST(SplayCoder, DamagedCodeIsADefinedFailure) {
  // Three bytes of code cannot hold the codes of 40 bytes: the decoder stops at its limit,
  // although more bytes follow in the stream.
  const Bytes code = Encode(Bytes(40, 'x'));
  TMemoryStream in;
  in.WriteBuffer(code.data(), static_cast<std::int64_t>(code.size()));
  in.WriteBuffer("tail", 4);
  in.SetPosition(0);
  {
    TVXCompress decoder(in, false, 3);
    Bytes out(40);
    EXPECT_THROW(decoder.DecodeBytes(out.data(), out.size()), EVXCodeError);
  }
  // Past the end of the stream itself.
  EXPECT_THROW(Decode(code, 400), EVXCodeError);
  EXPECT_THROW(Decode({}, 1), EVXCodeError);
  // The code of leaf 512 (no byte), which no coder emits: eight 0 bits, then a 1.
  EXPECT_THROW(Decode({0x00, 0x01}, 1), EVXCodeError);
}

}  // namespace
