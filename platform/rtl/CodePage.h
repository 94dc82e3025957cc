#pragma once
// The system code page: the character set that every std::string of the system holds.
// On Linux it is the locale's character set (UTF-8 on most machines, and wherever the
// locale names none, as the C locale does); Big5 under a zh_TW.BIG5 locale. It is read
// once, at the first use; tests may replace it.
#include <cstddef>
#include <string>
#include <string_view>

enum class TCodePageKind {
  SingleByte,  // one byte a character (ISO 8859-x, CP125x)
  Utf8,
  DoubleByte,  // lead byte plus one trail byte (Big5, GBK, Shift-JIS, EUC-KR)
};

struct TCodePage {
  std::string Name;  // iconv's name, e.g. "UTF-8", "BIG5"
  TCodePageKind Kind = TCodePageKind::Utf8;
};

const TCodePage& SystemCodePage();
// Its kind alone, read without a lock (for what runs once a byte or a measured text).
TCodePageKind SystemCodePageKind();
// Replaces the system code page (tests; a program reads it from its locale).
void SetSystemCodePage(const std::string& iconvName);

// True when b starts a two-byte character in a double-byte code page.
bool IsLeadByte(unsigned char b);
// Byte length of the character that starts at pos (at least 1, at most what remains).
std::size_t CharLength(std::string_view s, std::size_t pos);
// The longest prefix of s of at most maxBytes bytes that ends on a character boundary.
std::string CutAtCharBoundary(std::string_view s, std::size_t maxBytes);

// Case mapping of the letters A..Z and a..z only, the same in every locale (names of
// fields, functions and components): bytes of multi-byte characters are never touched, so
// a trail byte that happens to look like a letter stays as it is.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// Case mapping of text by the current C locale (LC_CTYPE, which the application sets from
// the environment): every character of the system code page is decoded, mapped with
// towupper / towlower and encoded again. A multi-byte character is never split, a byte
// sequence that is no character of the code page stays as it is, and so does a character
// whose mapped form the code page does not have.
std::string LocaleUpperCase(std::string_view s);
std::string LocaleLowerCase(std::string_view s);
// Case-insensitive comparison with the same rule; <0, 0 or >0.
int AnsiCompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Conversions between the system code page and UTF-8 (the Qt boundary and the data
// layer). A byte sequence that is not valid in its code page becomes '?'.
std::string SystemToUtf8(std::string_view s);
std::string Utf8ToSystem(std::string_view s);
// One Unicode code point as the system code page's bytes ('?' when it has none).
std::string CodePointToSystem(char32_t cp);
// Bytes of one character set as another, both named as iconv names them ("CP950",
// "UTF-8"); every byte that does not start a valid sequence becomes one '?'. A character
// set iconv does not know leaves the bytes as they are.
std::string ConvertCharset(std::string_view s, const std::string& to, const std::string& from);

// The code page a font's character set writes its text in, by the platform's numbers (0 the
// ANSI set: 1252; 128 Shift-JIS: 932; 136 Big5: 950; ...); 0 for the default set and for sets
// of no code page, which take the document's or the caller's own.
int CodePageOfCharset(int charset);
// Bytes of a code page, named by its number (65001 for UTF-8), as UTF-16 with the '?' rule.
std::u16string CodePageToUtf16(std::string_view bytes, int codePage);

// Conversions between the system code page and UTF-16 in the machine's byte order (the
// wide-character interface of database drivers), with the same '?' rule.
std::u16string SystemToUtf16(std::string_view s);
std::string Utf16ToSystem(std::u16string_view s);

// One conversion kept open for many short texts (a column of fetched rows): opening a
// converter costs more than converting a name. A converter that iconv does not know copies
// the bytes unchanged. From UTF-16 to UTF-8 an unpaired surrogate becomes U+FFFD rather
// than '?'. Used by one thread at a time.
class TTextConverter {
 public:
  TTextConverter(const std::string& to, const std::string& from);
  ~TTextConverter();
  TTextConverter(const TTextConverter&) = delete;
  TTextConverter& operator=(const TTextConverter&) = delete;
  // Replaces out by the converted bytes.
  void Convert(std::string_view in, std::string& out);
  std::string Convert(std::string_view in) {
    std::string out;
    Convert(in, out);
    return out;
  }

 private:
  bool utf16ToUtf8_ = false;  // done by Qt's encoder: iconv costs more than a short text
  std::u16string scratch_;
  void* cd_;  // iconv_t
  std::size_t badUnit_;  // bytes skipped after an invalid sequence: one code unit of the source
  std::string question_;  // '?' in the target's code units
};

// The iconv name of UTF-16 in the machine's byte order.
const char* NativeUtf16Name();
