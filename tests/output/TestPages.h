#pragma once
// Small valid enhanced metafiles for the page-store tests: a header record, one comment
// record whose bytes tell the pages apart, and the end-of-file record.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/Metafile.h"

namespace test_pages {

inline void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

inline std::uint32_t Get32(const std::string& s, std::size_t at) {
  std::uint32_t x = 0;
  for (int i = 0; i < 4; ++i) x |= std::uint32_t(static_cast<std::uint8_t>(s[at + i])) << (8 * i);
  return x;
}

// A metafile of about `bytes` bytes (at least 120, a multiple of 4) whose comment carries
// `seed` in its first four bytes and a pattern made from it.
inline std::vector<std::uint8_t> EmfBytes(std::uint32_t seed, std::size_t bytes = 400) {
  const std::size_t header = 88, eof = 20;
  std::size_t comment = bytes > header + eof + 16 ? bytes - header - eof : 16;
  comment = (comment + 3) / 4 * 4;
  const std::size_t total = header + comment + eof;
  std::vector<std::uint8_t> v(total, 0);
  Put32(v, 0, kEmrHeader);
  Put32(v, 4, header);
  Put32(v, 16, 793);
  Put32(v, 20, 1122);
  Put32(v, 32, 21000);
  Put32(v, 36, 29700);
  Put32(v, 40, kEmfSignature);
  Put32(v, 44, 0x10000);
  Put32(v, 48, static_cast<std::uint32_t>(total));
  Put32(v, 52, 3);
  v[56] = 1;
  Put32(v, 72, 794);
  Put32(v, 76, 1123);
  Put32(v, 80, 210);
  Put32(v, 84, 297);
  Put32(v, header, 70);  // a comment record
  Put32(v, header + 4, static_cast<std::uint32_t>(comment));
  Put32(v, header + 8, static_cast<std::uint32_t>(comment - 12));
  Put32(v, header + 12, seed);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = header + 16; i < header + comment; ++i) {
    x = x * 1103515245u + 12345u;
    // Mostly a few values, like drawing records: compressible, but not trivially.
    v[i] = (x >> 28) < 10 ? static_cast<std::uint8_t>("ABC 0123\0\0"[(x >> 24) % 10]) : static_cast<std::uint8_t>(x >> 16);
  }
  const std::size_t e = header + comment;
  Put32(v, e, kEmrEof);
  Put32(v, e + 4, eof);
  Put32(v, e + 12, 16);
  Put32(v, e + 16, eof);
  return v;
}

inline TMetafile Page(std::uint32_t seed, std::size_t bytes = 400) {
  TMetafile m;
  m.SetBytes(EmfBytes(seed, bytes));
  return m;
}

// The seed a page made by Page() carries.
inline std::uint32_t SeedOf(const TMetafile& m) {
  const auto& b = m.Bytes();
  return std::uint32_t(b[100]) | (std::uint32_t(b[101]) << 8) | (std::uint32_t(b[102]) << 16) |
         (std::uint32_t(b[103]) << 24);
}

}  // namespace test_pages
