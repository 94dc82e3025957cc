/*
 * Keeps the process-wide code page and measures, cuts, case-maps and converts text in it. The page
 * is read from the environment's locale on first use or replaced by SetSystemCodePage; its kind is
 * mirrored in an atomic so that byte-wise scans need no lock. Whole texts go through
 * TTextConverter, which puts '?' where iconv cannot convert. Case mapping of single characters
 * uses a per-thread codec instead, which reports failure so that the caller can keep the original
 * bytes.
 */
#include "CodePage.h"

#include <iconv.h>
#include <langinfo.h>
#include <wctype.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <clocale>
#include <cstring>
#include <bit>
#include <cerrno>
#include <mutex>

#include <QStringEncoder>
#include <QStringView>

namespace {

// Guards the object behind Current(). It is not recursive: code that already holds it must call
// Current(), since SystemCodePage() would lock it a second time.
std::mutex& CodePageMutex() {
  static std::mutex m;
  return m;
}

std::string Upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // can have above 0x7F.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The name is upper-cased first, so the comparisons ignore case: "koi8-r" gives the name "KOI8-R"
// and, being in neither list, the kind SingleByte. Nothing here asks iconv whether it knows the
// name.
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

// Call with CodePageMutex held. The reference is mutable because SetSystemCodePage assigns through
// it; even then the initializer runs first, and its result is overwritten.
TCodePage& Current() {
  static TCodePage cp = [] {
    // The program's locale may not be set yet; read the environment's without changing
    // the process locale for good.
    std::string name;
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    // A copy is needed, because the next setlocale call may overwrite the string that the query
    // returned.
    std::string saved = old ? old : "C";
    // The codeset must be read before the old locale is restored. If the environment names an
    // unusable locale, name stays empty and Describe takes UTF-8.
    if (std::setlocale(LC_CTYPE, "")) name = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return Describe(name);
  }();
  return cp;
}

// Byte length of a UTF-8 sequence from its lead byte; 1 for a stray byte.
std::size_t Utf8Length(unsigned char b) {
  // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms. At the
  // other end, lead bytes from 0xF5 up would pass U+10FFFF.
  if (b < 0xC2) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (b < 0xF5) return 4;
  return 1;
}

// The order is target, then source, as in iconv_open. Each call opens and closes a descriptor, so
// a caller with many texts does better to keep one TTextConverter.
std::string Convert(std::string_view s, const char* to, const char* from) {
  if (s.empty()) return {};
  TTextConverter converter(to, from);
  return converter.Convert(s);
}

// Matches by prefix so that names with a byte order, such as "UTF-16LE", count too. The result
// sets both the width of the '?' written and how far a bad sequence is skipped.
std::size_t CodeUnitOf(std::string_view name) {
  std::string n = Upper(std::string(name));
  if (n.rfind("UTF-16", 0) == 0 || n.rfind("UCS-2", 0) == 0) return 2;
  if (n.rfind("UTF-32", 0) == 0 || n.rfind("UCS-4", 0) == 0) return 4;
  return 1;
}

}  // namespace

namespace {
// The kind of the current code page, -1 before it is read: characters are measured and cut
// byte by byte, which must not take a lock each time.
std::atomic<int>& KindCache() {
  static std::atomic<int> kind{-1};
  return kind;
}
}  // namespace

const TCodePage& SystemCodePage() {
  std::lock_guard lock(CodePageMutex());
  return Current();
}

// Only a call that finds -1 goes through the lock; once the kind is stored, a call costs one
// atomic load.
TCodePageKind SystemCodePageKind() {
  int kind = KindCache().load(std::memory_order_acquire);
  if (kind < 0) {
    kind = static_cast<int>(SystemCodePage().Kind);
    KindCache().store(kind, std::memory_order_release);
  }
  return static_cast<TCodePageKind>(kind);
}

void SetSystemCodePage(const std::string& iconvName) {
  std::lock_guard lock(CodePageMutex());
  Current() = Describe(iconvName);
  // Readers no longer look at Current() once the cache is filled, so without this store they would
  // go on measuring by the previous kind.
  KindCache().store(static_cast<int>(Current().Kind), std::memory_order_release);
}

namespace {
bool IsLeadByteOf(TCodePageKind kind, unsigned char b) {
  return kind == TCodePageKind::DoubleByte && b >= 0x81 && b <= 0xFE;
}

// Judges by the lead byte alone; the bytes after it are not checked. The length is clamped to what
// is left, so a three-byte UTF-8 character cut after two bytes gives 2. Before the end the result
// is at least 1, which keeps loops that advance by it moving.
std::size_t CharLengthOf(TCodePageKind kind, std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  std::size_t remain = s.size() - pos;
  unsigned char b = static_cast<unsigned char>(s[pos]);
  std::size_t len = 1;
  switch (kind) {
    case TCodePageKind::SingleByte: len = 1; break;
    case TCodePageKind::Utf8: len = Utf8Length(b); break;
    case TCodePageKind::DoubleByte: len = IsLeadByteOf(kind, b) ? 2 : 1; break;
  }
  return std::min(len, remain);
}
}  // namespace

bool IsLeadByte(unsigned char b) { return IsLeadByteOf(SystemCodePageKind(), b); }

std::size_t CharLength(std::string_view s, std::size_t pos) { return CharLengthOf(SystemCodePageKind(), s, pos); }

// Walks from the start, because in a double-byte page a trail byte can look like a lead byte or a
// letter, so stepping back from the limit would be ambiguous. With UTF-8 "aé" (3 bytes) and
// maxBytes 2, 'a' takes pos to 1, 1 + 2 exceeds 2, and the result is "a".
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
// Touches one-byte characters only and keeps the length. In CP932 the pair 0x83 0x61 has a trail
// byte equal to 'a'; a plain byte loop would turn it into 0x41 and so into another character.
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

// Only ASCII letters are folded; other characters compare by byte value. Folding goes to upper
// case, so '_' (0x5F) sorts after the letters: "a_" against "ab" gives 1.
int AnsiCompareText(std::string_view a, std::string_view b) {
  std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
  int c = ua.compare(ub);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b) {
  // Folding never changes the length, so differing sizes settle the answer without building the
  // two copies.
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

namespace {

// MapCase passes code points to towupper and towlower and takes their results back as code points.
static_assert(sizeof(wchar_t) == 4, "wide characters are Unicode code points");

// Does not check its argument; CodePointToSystem filters out surrogates and values above U+10FFFF
// beforehand. U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One well-formed UTF-8 character (no overlong form, no surrogate, at most U+10FFFF).
bool DecodeUtf8(std::string_view ch, char32_t& cp) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(ch[i]); };
  const std::size_t n = ch.size();
  // Single bytes are refused, as the caller handles ASCII itself. A sequence cut short by the end
  // of the text fails the length comparison.
  if (n < 2 || n > 4 || n != Utf8Length(b(0))) return false;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  cp = b(0) & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // Indexed by length, the smallest value that needs that many bytes. E0 81 81 decodes to 0x41,
  // below 0x800, and is refused as overlong.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return cp >= kSmallest[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Single characters between a code page other than UTF-8 and UTF-32, through iconv. The
// descriptors are kept, one pair per thread: opening one costs far more than a character.
class TCharCodec {
 public:
  TCharCodec() = default;
  ~TCharCodec() { Close(); }
  // A copy would share the descriptors, and both destructors would close them.
  TCharCodec(const TCharCodec&) = delete;
  TCharCodec& operator=(const TCharCodec&) = delete;

  // False when ch is no character of the code page.
  bool Decode(const std::string& page, std::string_view ch, char32_t& cp) {
    unsigned char ucs[4];
    // Exactly four bytes are accepted, so the input must give one code point, no more. Naming the
    // byte order also keeps iconv from writing a byte-order mark.
    if (!Open(page) || !Run(toUcs_, ch.data(), ch.size(), ucs, sizeof ucs, 4)) return false;
    cp = char32_t(ucs[0]) | char32_t(ucs[1]) << 8 | char32_t(ucs[2]) << 16 | char32_t(ucs[3]) << 24;
    return true;
  }
  // False when the code page has no such character.
  bool Encode(const std::string& page, char32_t cp, std::string& out) {
    const unsigned char ucs[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                                  static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
    unsigned char bytes[8];
    std::size_t used = 0;
    // Any length up to the buffer's is accepted here. out is appended to only after full success,
    // so a failure leaves it as it was.
    if (!Open(page) || !(used = Run(fromUcs_, ucs, sizeof ucs, bytes, sizeof bytes, 0))) return false;
    out.append(reinterpret_cast<const char*>(bytes), used);
    return true;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

  bool Open(const std::string& page) {
    // A failed open is remembered as well: a page iconv does not know is refused at once until
    // another page is asked for.
    if (page == page_) return toUcs_ != kNone && fromUcs_ != kNone;
    Close();
    // Must follow Close, which clears page_.
    page_ = page;
    toUcs_ = iconv_open("UTF-32LE", page.c_str());
    fromUcs_ = iconv_open(page.c_str(), "UTF-32LE");
    return toUcs_ != kNone && fromUcs_ != kNone;
  }
  void Close() {
    if (toUcs_ != kNone) iconv_close(toUcs_);
    if (fromUcs_ != kNone) iconv_close(fromUcs_);
    toUcs_ = fromUcs_ = kNone;
    page_.clear();
  }
  // Converts all of the input exactly (nothing irreversible); the bytes written, or 0.
  // `exact`, when not 0, is the only output size accepted.
  static std::size_t Run(iconv_t cd, const void* in, std::size_t inSize, void* out, std::size_t outSize,
                         std::size_t exact) {
    char* src = const_cast<char*>(static_cast<const char*>(in));
    char* dst = static_cast<char*>(out);
    std::size_t inLeft = inSize, outLeft = outSize;
    const std::size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
    // Done after failures too, so that one bad character cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    const std::size_t written = outSize - outLeft;
    // r is -1 on an error and otherwise counts irreversible conversions, so testing for 0 rejects
    // both.
    if (r != 0 || inLeft != 0 || written == 0 || (exact != 0 && written != exact)) return 0;
    return written;
  }

  std::string page_;
  iconv_t toUcs_ = kNone;
  iconv_t fromUcs_ = kNone;
};

// One per thread, because a descriptor carries conversion state and must not be used by two
// threads at once. The destructor closes the pair when the thread ends.
TCharCodec& ThreadCodec() {
  thread_local TCharCodec codec;
  return codec;
}

// Goes character by character and copies the original bytes whenever decoding, mapping or encoding
// yields nothing new. The result may differ in length from the input. Which letters beyond ASCII
// change depends on the process's LC_CTYPE, which reading the code page leaves as it was.
template <class Map>
std::string MapCase(std::string_view s, Map map) {
  const TCodePage page = SystemCodePage();
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    std::string_view ch = s.substr(pos, CharLengthOf(page.Kind, s, pos));
    const auto first = static_cast<unsigned char>(ch[0]);
    char32_t cp = first;
    // ASCII is ASCII in every code page the system runs on.
    bool decoded = ch.size() == 1 && first < 0x80;
    if (!decoded && page.Kind == TCodePageKind::Utf8) {
      decoded = DecodeUtf8(ch, cp);
      // A stray byte is one byte: what follows it is read on its own.
      if (!decoded) ch = ch.substr(0, 1);
    } else if (!decoded) {
      // A lead byte and whatever follows it stay together, even when they are no character.
      decoded = ThreadCodec().Decode(page.Name, ch, cp);
    }
    pos += ch.size();
    // An undecoded character maps to itself, whatever a failed decode left in cp, and so takes the
    // copying branch below.
    const char32_t mapped = decoded ? static_cast<char32_t>(map(static_cast<wint_t>(cp))) : cp;
    if (mapped == cp) {
      out.append(ch);
    } else if (page.Kind == TCodePageKind::Utf8) {
      AppendUtf8(mapped, out);
    } else if (!ThreadCodec().Encode(page.Name, mapped, out)) {
      // The page may lack the mapped letter: ÿ is in ISO-8859-1 but its capital, U+0178, is not,
      // so the byte stays.
      out.append(ch);
    }
  }
  return out;
}

}  // namespace

std::string LocaleUpperCase(std::string_view s) { return MapCase(s, towupper); }

std::string LocaleLowerCase(std::string_view s) { return MapCase(s, towlower); }

// With a UTF-8 page the bytes are returned as they are, without validation; Utf8ToSystem does the
// same.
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

std::string ConvertCharset(std::string_view s, const std::string& to, const std::string& from) {
  return Convert(s, to.c_str(), from.c_str());
}

std::string CodePointToSystem(char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "?";
  std::string utf8;
  AppendUtf8(cp, utf8);
  return Utf8ToSystem(utf8);
}

// The byte order is spelled out because plain "UTF-16" lets iconv write a byte-order mark, which
// would become an extra unit in the text.
const char* NativeUtf16Name() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

// Comparing the names may read the system code page and so take CodePageMutex; do not construct a
// converter while holding it.
TTextConverter::TTextConverter(const std::string& to, const std::string& from)
    : utf16ToUtf8_(SameText(from, NativeUtf16Name()) && (SameText(to, "UTF-8") || SameText(to, "UTF8"))),
      cd_(iconv_open(to.c_str(), from.c_str())),
      badUnit_(CodeUnitOf(from)) {
  // Wide targets are only ever named in the machine's byte order here.
  std::size_t unit = CodeUnitOf(to);
  // The '?' is stored in the target's unit width. A single byte 0x3F in UTF-16 output would shift
  // every unit after it.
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

// out is cleared before s is read, so s must not view out's own bytes. One converter can serve
// many texts in turn.
void TTextConverter::Convert(std::string_view s, std::string& out) {
  out.clear();
  if (s.empty()) return;
  if (utf16ToUtf8_) {
    // The bytes are copied into real UTF-16 units because s need not be aligned for them. An odd
    // last byte is dropped: 5 bytes give 2 units.
    scratch_.resize(s.size() / 2);
    std::memcpy(scratch_.data(), s.data(), scratch_.size() * 2);
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace is an upper bound; the second resize trims to what was written.
    out.resize(encoder.requiredSpace(scratch_.size()));
    char* end = encoder.appendToBuffer(out.data(), QStringView(scratch_));
    out.resize(static_cast<std::size_t>(end - out.data()));
    return;
  }
  if (cd_ == reinterpret_cast<void*>(-1)) {
    // iconv_open failed, so the text is handed back unchanged.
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
  // Resizing may move the buffer, so the write position is saved as an offset and dst is rebuilt
  // from it.
  auto grow = [&] {
    std::size_t used = dst - out.data();
    out.resize(out.size() * 2);
    dst = out.data() + used;
    outLeft = out.size() - used;
  };
  while (inLeft > 0) {
    std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    if (r != static_cast<std::size_t>(-1)) break;
    // iconv has already moved in and dst past what it converted, so after growing the loop resumes
    // there and nothing is converted twice.
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // An invalid or incomplete sequence: one '?' for the offending code unit, then go on.
    while (outLeft < question_.size()) grow();
    std::memcpy(dst, question_.data(), question_.size());
    dst += question_.size();
    outLeft -= question_.size();
    // Clamped for a sequence cut off at the end: one leftover byte of UTF-16 input skips 1, not 2.
    // At least one byte goes each time, so the loop ends.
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

// Returns 0 for a charset the table lacks, which callers must tell apart from a page; 204 gives
// 1251.
int CodePageOfCharset(int charset) {
  struct Row {
    int Charset, CodePage;
  };
  static constexpr Row kRows[] = {
      {0, 1252},   {2, 1252},   {128, 932},  {129, 949},  {134, 936},  {136, 950},
      {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
      {204, 1251}, {222, 874},  {238, 1250}, {255, 437},
  };
  for (const Row& r : kRows)
    if (r.Charset == charset) return r.CodePage;
  return 0;
}

namespace {
// The units are copied out with memcpy, as a byte string's buffer need not be aligned for
// char16_t.
std::u16string Utf16Of(std::string_view s, const char* from) {
  std::string bytes = Convert(s, NativeUtf16Name(), from);
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}
}  // namespace

std::u16string CodePageToUtf16(std::string_view bytes, int codePage) {
  // iconv knows these pages as "CP1252" and the like, while 65001 is the Windows number for UTF-8.
  // The temporary string lives until the full expression ends, so its c_str stays valid during the
  // call.
  return Utf16Of(bytes, (codePage == 65001 ? std::string("UTF-8") : "CP" + std::to_string(codePage)).c_str());
}

std::u16string SystemToUtf16(std::string_view s) { return Utf16Of(s, SystemCodePage().Name.c_str()); }

std::string Utf16ToSystem(std::u16string_view s) {
  // The view counts bytes, hence twice the number of units. When the system page is UTF-8, this
  // conversion takes the Qt branch instead of iconv.
  return Convert(std::string_view(reinterpret_cast<const char*>(s.data()), s.size() * 2),
                 SystemCodePage().Name.c_str(), NativeUtf16Name());
}
