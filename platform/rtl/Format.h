#pragma once
// Message formatting in the style of the system's string tables: "%s", "%d", "%u", "%x",
// "%f" with an optional "-" (left-align), width and ".precision" ("%.5d" gives at least five
// digits, "%.2f" two decimals with "."), and "%%". Arguments are taken in order; a directive without an argument, or with one of
// the wrong kind, is written as it stands rather than failing, because messages are
// formatted on error paths where a second failure would hide the first.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using TFormatArg = std::variant<std::string, std::int64_t, std::uint64_t, long double>;

std::string FormatArgs(std::string_view format, const std::vector<TFormatArg>& args);

namespace format_detail {
inline TFormatArg ToArg(std::string_view s) { return std::string(s); }
inline TFormatArg ToArg(const std::string& s) { return s; }
inline TFormatArg ToArg(const char* s) { return std::string(s ? s : ""); }
inline TFormatArg ToArg(char c) { return std::string(1, c); }
inline TFormatArg ToArg(bool b) { return std::int64_t(b); }
inline TFormatArg ToArg(int v) { return std::int64_t(v); }
inline TFormatArg ToArg(long v) { return std::int64_t(v); }
inline TFormatArg ToArg(long long v) { return std::int64_t(v); }
inline TFormatArg ToArg(unsigned v) { return std::uint64_t(v); }
inline TFormatArg ToArg(unsigned long v) { return std::uint64_t(v); }
inline TFormatArg ToArg(unsigned long long v) { return std::uint64_t(v); }
inline TFormatArg ToArg(double v) { return static_cast<long double>(v); }
inline TFormatArg ToArg(long double v) { return v; }
}  // namespace format_detail

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  return FormatArgs(format, {format_detail::ToArg(args)...});
}
