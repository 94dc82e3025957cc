// Writes one recorded page of a text report as an enhanced metafile, the way a report's
// text lines come out of a recording at 96 dpi on A4: a header with a title and a rule, 60
// lines of listing text as wide-character text-output records with their advance arrays,
// and a page footer. The page-store benchmarks and fixtures are made from it.
//
//   make_text_page_emf OUTFILE [PAGE_NUMBER]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/Metafile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace {

class TEmfBuilder {
 public:
  TEmfBuilder() { bytes_.resize(108); }  // the header record, filled in by Finish

  void Record(std::uint32_t type, const std::vector<std::uint32_t>& params) {
    Put(type);
    Put(static_cast<std::uint32_t>(8 + 4 * params.size()));
    for (auto p : params) Put(p);
    ++records_;
  }

  void Font(std::uint32_t handle, std::int32_t height, std::uint32_t weight, const std::u16string& face) {
    const std::size_t start = bytes_.size();
    Put(82);  // EMR_EXTCREATEFONTINDIRECTW
    Put(104);
    Put(handle);
    Put(static_cast<std::uint32_t>(height));
    for (int i = 0; i < 3; ++i) Put(0);  // width, escapement, orientation
    Put(weight);
    Put(0);  // italic, underline, strike-out, character set
    Put(0);  // precision, clipping, quality, pitch and family
    for (int i = 0; i < 32; ++i) Put16(i < static_cast<int>(face.size()) ? face[i] : 0);
    if (bytes_.size() - start != 104) std::abort();
    ++records_;
  }

  void Text(std::int32_t x, std::int32_t y, const std::string& text) {
    const std::uint32_t n = static_cast<std::uint32_t>(text.size());
    const std::uint32_t stringBytes = (2 * n + 3) / 4 * 4;
    const std::uint32_t size = 76 + stringBytes + 4 * n;
    std::vector<std::uint32_t> dx;
    std::int32_t width = 0;
    for (char c : text) {
      dx.push_back(Advance(c));
      width += static_cast<std::int32_t>(dx.back());
    }
    Put(84);  // EMR_EXTTEXTOUTW
    Put(size);
    Put(static_cast<std::uint32_t>(x));
    Put(static_cast<std::uint32_t>(y));
    Put(static_cast<std::uint32_t>(x + width - 1));
    Put(static_cast<std::uint32_t>(y + 15));
    Put(1);                     // GM_COMPATIBLE
    PutFloat(26.458334f);       // hundredths of a millimetre per pixel
    PutFloat(26.458334f);
    Put(static_cast<std::uint32_t>(x));
    Put(static_cast<std::uint32_t>(y));
    Put(n);
    Put(76);                    // the string follows the fixed part
    Put(0);                     // options
    for (int i = 0; i < 4; ++i) Put(i < 2 ? 0u : 0xFFFFFFFFu);  // no clipping rectangle
    Put(76 + stringBytes);      // the advances follow the string
    for (char c : text) Put16(static_cast<unsigned char>(c));
    if (n % 2) Put16(0);
    for (auto d : dx) Put(d);
    ++records_;
    right_ = std::max(right_, x + width);
    bottom_ = std::max(bottom_, y + 16);
  }

  std::vector<std::uint8_t> Finish() {
    Record(14, {0, 16, 20});  // EMR_EOF: no palette
    const auto total = static_cast<std::uint32_t>(bytes_.size());
    std::size_t at = 0;
    auto set = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes_[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    set(kEmrHeader);
    set(108);
    for (std::uint32_t v : {0u, 0u, static_cast<std::uint32_t>(right_), static_cast<std::uint32_t>(bottom_)}) set(v);
    for (std::uint32_t v : {0u, 0u, 21000u, 29700u}) set(v);
    set(kEmfSignature);
    set(0x10000);
    set(total);
    set(records_ + 1);
    set(4);  // handles: two fonts, a pen and the reserved one
    set(0);  // description
    set(0);
    set(0);  // palette
    for (std::uint32_t v : {794u, 1123u, 210u, 297u}) set(v);
    set(0);  // pixel format
    set(0);
    set(0);  // OpenGL
    set(210000);
    set(297000);
    return bytes_;
  }

 private:
  static std::uint32_t Advance(char c) {
    switch (c) {
      case ' ': case '.': case ',': case 'i': case 'l': case 'I': case '/': case '-': return 4;
      case 'm': case 'w': case 'M': case 'W': return 11;
      default: return (c >= 'A' && c <= 'Z') ? 9 : 7;
    }
  }
  void Put(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Put16(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void PutFloat(float f) {
    std::uint32_t v;
    static_assert(sizeof v == sizeof f);
    __builtin_memcpy(&v, &f, 4);
    Put(v);
  }

  std::vector<std::uint8_t> bytes_;
  std::uint32_t records_ = 0;
  std::int32_t right_ = 0, bottom_ = 0;
};

std::string Pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string Money(unsigned cents) {
  std::string whole = std::to_string(cents / 100);
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<std::size_t>(i), ",");
  char frac[4];
  std::snprintf(frac, sizeof frac, ".%02u", cents % 100);
  return whole + frac;
}

std::vector<std::uint8_t> MakePage(unsigned pageNumber) {
  static const char* customers[] = {"Lin Hardware Co.",   "Chen Trading",      "Formosa Paper Ltd.",
                                    "Wang & Sons",        "Harbour Foods",     "Jade Mountain Tea",
                                    "Sunrise Electronics", "Pacific Tools",    "Golden Rice Mill",
                                    "Kao Textiles",       "Blue Sky Printing", "Tai Ping Metals"};
  std::uint32_t rng = 2463534242u * pageNumber + 88172645u;
  auto next = [&] {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
  };
  TEmfBuilder emf;
  emf.Record(18, {1});           // EMR_SETBKMODE transparent
  emf.Record(22, {0});           // EMR_SETTEXTALIGN top left
  emf.Record(24, {0x00000000});  // EMR_SETTEXTCOLOR black
  emf.Font(1, -21, 700, u"Arial");
  emf.Font(2, -13, 400, u"Arial");
  emf.Record(37, {1});  // EMR_SELECTOBJECT
  emf.Text(76, 57, "Monthly Sales Listing");
  emf.Record(37, {2});
  emf.Text(76, 86, "Orders by date, all branches");
  emf.Record(38, {3, 0, 1, 0, 0});  // EMR_CREATEPEN solid, 1 pixel, black
  emf.Record(37, {3});
  emf.Record(27, {76, 108});  // EMR_MOVETOEX
  emf.Record(54, {718, 108}); // EMR_LINETO
  emf.Text(76, 114, "Date       Order      Customer            Amount");
  unsigned day = 1 + (pageNumber * 3) % 27;
  for (int line = 0; line < 60; ++line) {
    if (next() % 5 == 0 && day < 28) ++day;
    char date[16], order[16];
    std::snprintf(date, sizeof date, "2024/05/%02u", day);
    std::snprintf(order, sizeof order, "SO-%06u", 240000 + pageNumber * 60 + static_cast<unsigned>(line));
    const std::string text = Pad(date, 11) + Pad(order, 11) + Pad(customers[next() % 12], 20) +
                             Money(next() % 5000000);
    emf.Text(76, 136 + line * 16, text);
  }
  emf.Record(27, {76, 1102});
  emf.Record(54, {718, 1102});
  emf.Text(640, 1106, "Page " + std::to_string(pageNumber));
  emf.Record(37, {0x80000000u + 13});  // the stock system font
  emf.Record(40, {1});                 // EMR_DELETEOBJECT
  emf.Record(40, {2});
  emf.Record(40, {3});
  return emf.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTFILE [PAGE_NUMBER]\n", argv[0]);
    return 2;
  }
  const unsigned page = argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
  try {
    TMetafile check;
    check.SetBytes(MakePage(page));
    TFileStream out(argv[1], fmCreate);
    check.SaveToStream(out);
    std::printf("%s: %zu bytes\n", argv[1], check.Bytes().size());
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
