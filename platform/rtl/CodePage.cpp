#include "CodePage.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <bit>
#include <cerrno>
#include <mutex>

#include <QStringEncoder>
#include <QStringView>

namespace {

std::mutex& CodePageMutex() {
  static std::mutex m;
  return m;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TCodePage Describe(const std::string& rawName) {
  std::string n = Upper(rawName);
  TCodePage cp;
  // The C locale's "ANSI_X3.4-1968" names no character set: take UTF-8.
  if (n.empty() || n == "ANSI_X3.4-1968" || n == "ASCII" || n == "US-ASCII" || n == "UTF-8" ||
      n == "UTF8") {
    cp.Name = "UTF-8";
    cp.Kind = TCodePageKind::Utf8;
    return cp;
  }
  cp.Name = n;
  static const char* const doubleByte[] = {"BIG5", "BIG5-HKSCS", "CP950", "GBK", "GB2312",
                                           "CP936", "EUC-CN", "SHIFT_JIS", "SJIS", "CP932",
                                           "EUC-KR", "CP949", "EUC-TW"};
  cp.Kind = std::any_of(std::begin(doubleByte), std::end(doubleByte),
                        [&](const char* d) { return n == d; })
                ? TCodePageKind::DoubleByte
                : TCodePageKind::SingleByte;
  return cp;
}

TCodePage& Current() {
  static TCodePage cp = [] {
    // The program's locale may not be set yet; read the environment's without changing
    // the process locale for good.
    std::string name;
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_CTYPE, "")) name = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return Describe(name);
  }();
  return cp;
}

// Byte length of a UTF-8 sequence from its lead byte; 1 for a stray byte.
std::size_t Utf8Length(unsigned char b) {
  if (b < 0xC2) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (b < 0xF5) return 4;
  return 1;
}

std::string Convert(std::string_view s, const char* to, const char* from) {
  if (s.empty()) return {};
  TTextConverter converter(to, from);
  return converter.Convert(s);
}

std::size_t CodeUnitOf(std::string_view name) {
  std::string n = Upper(std::string(name));
  if (n.rfind("UTF-16", 0) == 0 || n.rfind("UCS-2", 0) == 0) return 2;
  if (n.rfind("UTF-32", 0) == 0 || n.rfind("UCS-4", 0) == 0) return 4;
  return 1;
}

}  // namespace

const TCodePage& SystemCodePage() {
  std::lock_guard lock(CodePageMutex());
  return Current();
}

void SetSystemCodePage(const std::string& iconvName) {
  std::lock_guard lock(CodePageMutex());
  Current() = Describe(iconvName);
}

bool IsLeadByte(unsigned char b) {
  return SystemCodePage().Kind == TCodePageKind::DoubleByte && b >= 0x81 && b <= 0xFE;
}

std::size_t CharLength(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  std::size_t remain = s.size() - pos;
  unsigned char b = static_cast<unsigned char>(s[pos]);
  std::size_t len = 1;
  switch (SystemCodePage().Kind) {
    case TCodePageKind::SingleByte: len = 1; break;
    case TCodePageKind::Utf8: len = Utf8Length(b); break;
    case TCodePageKind::DoubleByte: len = IsLeadByte(b) ? 2 : 1; break;
  }
  return std::min(len, remain);
}

std::string CutAtCharBoundary(std::string_view s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return std::string(s);
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t len = CharLength(s, pos);
    if (pos + len > maxBytes) break;
    pos += len;
  }
  return std::string(s.substr(0, pos));
}

namespace {
template <class Map>
std::string MapLetters(std::string_view s, Map map) {
  std::string out(s);
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t len = CharLength(out, pos);
    if (len == 1) out[pos] = map(out[pos]);
    pos += len;
  }
  return out;
}
}  // namespace

std::string AnsiUpperCase(std::string_view s) {
  return MapLetters(s, [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; });
}

std::string AnsiLowerCase(std::string_view s) {
  return MapLetters(s, [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; });
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
  int c = ua.compare(ub);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

std::string SystemToUtf8(std::string_view s) {
  const TCodePage& cp = SystemCodePage();
  if (cp.Kind == TCodePageKind::Utf8) return std::string(s);
  return Convert(s, "UTF-8", cp.Name.c_str());
}

std::string Utf8ToSystem(std::string_view s) {
  const TCodePage& cp = SystemCodePage();
  if (cp.Kind == TCodePageKind::Utf8) return std::string(s);
  return Convert(s, cp.Name.c_str(), "UTF-8");
}

std::string CodePointToSystem(char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "?";
  std::string utf8;
  if (cp < 0x80) {
    utf8 += static_cast<char>(cp);
  } else if (cp < 0x800) {
    utf8 += static_cast<char>(0xC0 | (cp >> 6));
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (cp >> 12));
    utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (cp >> 18));
    utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return Utf8ToSystem(utf8);
}

const char* NativeUtf16Name() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

TTextConverter::TTextConverter(const std::string& to, const std::string& from)
    : utf16ToUtf8_(SameText(from, NativeUtf16Name()) && (SameText(to, "UTF-8") || SameText(to, "UTF8"))),
      cd_(iconv_open(to.c_str(), from.c_str())),
      badUnit_(CodeUnitOf(from)) {
  // Wide targets are only ever named in the machine's byte order here.
  std::size_t unit = CodeUnitOf(to);
  if (unit == 2) {
    char16_t q = u'?';
    question_.assign(reinterpret_cast<const char*>(&q), 2);
  } else if (unit == 4) {
    char32_t q = U'?';
    question_.assign(reinterpret_cast<const char*>(&q), 4);
  } else {
    question_ = "?";
  }
}

TTextConverter::~TTextConverter() {
  if (cd_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(cd_));
}

void TTextConverter::Convert(std::string_view s, std::string& out) {
  out.clear();
  if (s.empty()) return;
  if (utf16ToUtf8_) {
    scratch_.resize(s.size() / 2);
    std::memcpy(scratch_.data(), s.data(), scratch_.size() * 2);
    QStringEncoder encoder(QStringEncoder::Utf8);
    out.resize(encoder.requiredSpace(scratch_.size()));
    char* end = encoder.appendToBuffer(out.data(), QStringView(scratch_));
    out.resize(static_cast<std::size_t>(end - out.data()));
    return;
  }
  if (cd_ == reinterpret_cast<void*>(-1)) {
    out.assign(s);
    return;
  }
  iconv_t cd = static_cast<iconv_t>(cd_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every text
  out.resize(s.size() * 2 + 8);
  char* in = const_cast<char*>(s.data());
  std::size_t inLeft = s.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  auto grow = [&] {
    std::size_t used = dst - out.data();
    out.resize(out.size() * 2);
    dst = out.data() + used;
    outLeft = out.size() - used;
  };
  while (inLeft > 0) {
    std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // An invalid or incomplete sequence: one '?' for the offending code unit, then go on.
    while (outLeft < question_.size()) grow();
    std::memcpy(dst, question_.data(), question_.size());
    dst += question_.size();
    outLeft -= question_.size();
    std::size_t skip = std::min(badUnit_, inLeft);
    if (badUnit_ == 2 && inLeft >= 4) {  // a character the target lacks may be a surrogate pair
      char16_t unit = 0;
      std::memcpy(&unit, in, 2);
      if (unit >= 0xD800 && unit <= 0xDBFF) skip = 4;
    }
    in += skip;
    inLeft -= skip;
  }
  out.resize(dst - out.data());
}

std::u16string SystemToUtf16(std::string_view s) {
  std::string bytes = Convert(s, NativeUtf16Name(), SystemCodePage().Name.c_str());
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string Utf16ToSystem(std::u16string_view s) {
  return Convert(std::string_view(reinterpret_cast<const char*>(s.data()), s.size() * 2),
                 SystemCodePage().Name.c_str(), NativeUtf16Name());
}
