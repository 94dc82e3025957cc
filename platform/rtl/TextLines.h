#pragma once
// The line rules of the platform's string lists: CR LF, a lone CR and a lone LF each end a
// line; a line break at the very end adds no empty line; a NUL byte ends the text.
#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> SplitLines(std::string_view text);

// The platform's line break, written after every line of a text.
inline constexpr std::string_view LineBreak = "\r\n";
