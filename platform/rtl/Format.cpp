/*
 * Expands a format text against a list of typed arguments. FormatArgs copies characters until it
 * meets a percent sign, ParseSpec reads the directive there, and Render turns the next argument
 * into padded text, with IntegerText doing the integers. Failure comes back as false from
 * ParseSpec or through the `ok` flag; FormatArgs then writes the percent sign alone and moves on,
 * so the rest of the directive follows as ordinary text.
 */
#include "Format.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

namespace {

// One directive: %[-][width][.precision]type, type one of s d u x f.
struct Spec {
  bool LeftAlign = false;
  int Width = -1;
  int Precision = -1;
  char Type = 0;
};

// Moves `i` to the type letter on success and leaves it alone on failure; `spec` may be half
// filled then, so the caller must discard it.
bool ParseSpec(std::string_view f, std::size_t& i, Spec& spec) {
  std::size_t j = i + 1;
  if (j < f.size() && f[j] == '-') {
    spec.LeftAlign = true;
    ++j;
  }
  // Leaves `out` unchanged when there are no digits, and stops once the value reaches 10000: in
  // "%123456d" it reads 12345, then the 6 stands where the type letter belongs and the directive
  // is refused.
  auto number = [&](int& out) {
    std::size_t start = j;
    int v = 0;
    while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j])) && v < 10000) v = v * 10 + (f[j++] - '0');
    if (j > start) out = v;
  };
  number(spec.Width);
  if (j < f.size() && f[j] == '.') {
    ++j;
    // A dot without digits means precision 0, so "%.f" prints no decimals.
    spec.Precision = 0;
    number(spec.Precision);
  }
  if (j >= f.size()) return false;
  spec.Type = static_cast<char>(std::tolower(static_cast<unsigned char>(f[j])));
  if (spec.Type != 's' && spec.Type != 'd' && spec.Type != 'u' && spec.Type != 'x' && spec.Type != 'f')
    return false;
  i = j;
  return true;
}

std::string IntegerText(const TFormatArg& arg, bool hex, bool& ok) {
  char buf[32];
  std::to_chars_result r{};
  ok = true;
  if (auto* i = std::get_if<std::int64_t>(&arg)) {
    // A negative value shows its 64-bit two's complement: -1 gives FFFFFFFFFFFFFFFF.
    r = hex ? std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(*i), 16)
            : std::to_chars(buf, buf + sizeof buf, *i);
  } else if (auto* u = std::get_if<std::uint64_t>(&arg)) {
    r = std::to_chars(buf, buf + sizeof buf, *u, hex ? 16 : 10);
  } else {
    ok = false;
    return {};
  }
  std::string s(buf, r.ptr);
  if (hex)
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Render(const TFormatArg& arg, const Spec& spec, bool& ok) {
  ok = true;
  std::string text;
  switch (spec.Type) {
    case 's':
      if (auto* s = std::get_if<std::string>(&arg)) {
        text = *s;
        // For text the precision is a maximum, counted in bytes.
        if (spec.Precision >= 0 && static_cast<std::size_t>(spec.Precision) < text.size())
          text.resize(static_cast<std::size_t>(spec.Precision));
      } else {
        text = IntegerText(arg, false, ok);
      }
      break;
    case 'f': {
      long double v;
      if (auto* d = std::get_if<long double>(&arg))
        v = *d;
      else if (auto* i = std::get_if<std::int64_t>(&arg))
        v = static_cast<long double>(*i);
      else if (auto* u = std::get_if<std::uint64_t>(&arg))
        v = static_cast<long double>(*u);
      else {
        ok = false;
        return {};
      }
      // Always "." as the decimal point: messages and files never follow the locale here.
      char buf[512];
      std::snprintf(buf, sizeof buf, "%.*Lf", spec.Precision >= 0 ? spec.Precision : 2, v);
      text = buf;
      for (char& c : text)
        if (c == ',') c = '.';
      break;
    }
    default: {
      text = IntegerText(arg, spec.Type == 'x', ok);
      if (!ok) return {};
      // A precision is the least number of digits, as in "%.5d".
      bool negative = !text.empty() && text[0] == '-';
      // The sign is set aside so that the zeros go behind it: -42 with "%.5d" becomes "-00042".
      std::string digits = negative ? text.substr(1) : text;
      if (spec.Precision > 0 && digits.size() < static_cast<std::size_t>(spec.Precision))
        digits.insert(0, static_cast<std::size_t>(spec.Precision) - digits.size(), '0');
      text = (negative ? "-" : "") + digits;
    }
  }
  // Width is a minimum, applied after the precision: -42 with "%8.5d" gets two blanks in front,
  // and longer text is kept whole.
  if (spec.Width > 0 && text.size() < static_cast<std::size_t>(spec.Width)) {
    std::string pad(static_cast<std::size_t>(spec.Width) - text.size(), ' ');
    text = spec.LeftAlign ? text + pad : pad + text;
  }
  return text;
}

}  // namespace

std::string FormatArgs(std::string_view format, const std::vector<TFormatArg>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t at = i;
    Spec spec;
    if (next >= args.size() || !ParseSpec(format, at, spec)) {
      out += c;
      continue;
    }
    bool ok = true;
    std::string text = Render(args[next], spec, ok);
    // The argument is not used up: "%d %s" with the single string "a" gives "%d a".
    if (!ok) {
      out += c;
      continue;
    }
    out += text;
    ++next;
    // `at` is the type letter; the loop's own increment steps past it.
    i = at;
  }
  return out;
}
