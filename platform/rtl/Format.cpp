#include "Format.h"

#include <charconv>
#include <cstdio>

namespace {

std::string IntegerText(const TFormatArg& arg, bool hex, bool& ok) {
  char buf[32];
  std::to_chars_result r{};
  ok = true;
  if (auto* i = std::get_if<std::int64_t>(&arg)) {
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
    char d = format[i + 1];
    if (d == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (next >= args.size() || (d != 's' && d != 'd' && d != 'u' && d != 'x')) {
      out += c;
      continue;
    }
    const TFormatArg& arg = args[next];
    bool ok = true;
    std::string text;
    if (d == 's') {
      if (auto* s = std::get_if<std::string>(&arg))
        text = *s;
      else
        text = IntegerText(arg, false, ok);
    } else {
      text = IntegerText(arg, d == 'x', ok);
    }
    if (!ok) {
      out += c;
      continue;
    }
    out += text;
    ++next;
    ++i;
  }
  return out;
}
