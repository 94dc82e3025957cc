#pragma once
// The splay-tree coder of stored pages: an adaptive prefix code over the 256 byte values,
// kept in a code tree that is semi-splayed after every symbol so that frequent bytes get
// short codes. Its output is part of the saved-report file, so every bit below is fixed:
// the tree starts as the complete binary tree in heap order, codes are emitted root first,
// bits are packed from the least significant bit of each code byte, and the last byte is
// padded with zero bits. The code has no end marker: the decoder is told how many bytes
// to decode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/rtl/Exceptions.h"

class TStream;

// The decoder needed a code byte beyond its data, or reached the leaf that no coder ever
// emits: the compressed page is damaged.
class EVXCodeError : public EReadError { using EReadError::EReadError; };
inline constexpr const char* kCodeEndsEarly = "Compressed page is damaged: its code ends early";
inline constexpr const char* kCodeInvalid = "Compressed page is damaged: its code is not valid";

class TVXCompress : public TObject {
 public:
  static constexpr std::int64_t kNoLimit = -1;

  // A coder (coding = true: bytes in, code bytes out) or a decoder bound to stream. A
  // decoder reads at most codeLimit code bytes (kNoLimit: up to the end of the stream).
  // Code bytes go through a buffer; Finish leaves the stream where the unbuffered
  // coder would: just after the last code byte written or used.
  TVXCompress(TStream& stream, bool coding, std::int64_t codeLimit = kNoLimit);
  // Finishes quietly when Finish was not called (a failure there is lost: call Finish).
  ~TVXCompress() override;
  TVXCompress(const TVXCompress&) = delete;
  TVXCompress& operator=(const TVXCompress&) = delete;

  void EncodeByte(std::uint8_t byte) { EncodeBytes(&byte, 1); }
  std::uint8_t DecodeByte();
  void EncodeBytes(const std::uint8_t* data, std::size_t count);
  // Raises EVXCodeError when the code runs out before count bytes are decoded.
  void DecodeBytes(std::uint8_t* out, std::size_t count);
  // Coder: writes the pending code bytes and a last, partly filled one. Decoder: moves the
  // stream back over code bytes that were read ahead but not used. Then the object is done.
  void Finish();

  // The next code byte for the decoder (from its buffer, refilled from the stream).
  std::uint8_t NextCodeByte();
  void ResetTree();
  void SemiSplayLeaf(std::uint8_t byte);

  // Code bytes written (coder) or used (decoder) so far, counting a partly used byte.
  std::int64_t CodeBytes() const;

 protected:
  static constexpr int kLeafBase = 256;
  static constexpr int kMaxDepth = 256;  // 256 inner nodes above a leaf at most

  // The code tree: nodes 0..255 are inner (0 is the root), leaf s + 256 stands for byte s,
  // leaf 512 for no byte; child_[n][0] is the left and child_[n][1] the right child of inner
  // node n. Every leaf is its own child and the root its own parent, so a walk may run a few
  // steps past its end without a test and count its steps afterwards. (Protected so that a
  // test can give the coder a tree of any shape.)
  std::uint16_t child_[513][2];
  std::uint16_t parent_[513];

 private:
  // Semi-splays along a path given leaf first (path[0] the leaf, path[depth] the root).
  void SplayUp(const std::uint16_t* path, int depth);
  // The same along a path given root first (path[0] the root, path[depth] the leaf).
  void SplayDown(const std::uint16_t* path, int depth);
  void FlushOutput();
  bool RefillInput();

  bool coding_;
  TStream& stream_;

  // Bits not yet written (coder) or not yet used (decoder), the first bit in the lowest
  // place; the coder keeps fewer than 8 here between symbols.
  std::uint64_t bits_ = 0;
  int bitCount_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::size_t bufferPos_ = 0;   // coder: bytes filled; decoder: bytes taken into bits_
  std::size_t bufferFill_ = 0;  // decoder: bytes read into the buffer
  std::int64_t streamBytes_ = 0;  // code bytes written to or read from the stream
  std::int64_t codeLimit_;
  bool finished_ = false;
};
