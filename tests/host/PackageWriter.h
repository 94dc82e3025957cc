#pragma once
// Builds an executable file with a report package appended, as the packager does
// (host/package/Packager.h): the members' zlib streams after the executable's bytes, then
// the index text, then the 88-byte trailer whose last four bytes give the index length. A
// test may put other texts into index lines and another index length into the trailer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TPackageEntry {
  std::string Name;
  std::string Data;  // the member's bytes as stored (usually a zlib stream)
  std::optional<std::string> OffsetText;  // replaces the true offset in the index line
  std::optional<std::string> SizeText;    // replaces the true size in the index line
};

// An executable's bytes that carry no package (they end with four zero bytes).
std::string PlainExecutable();
// exe + members + index + trailer. lengthField replaces the true index length.
std::string BuildPackagedFile(const std::string& exe, const std::vector<TPackageEntry>& entries,
                              std::optional<std::int32_t> lengthField = std::nullopt,
                              const std::string& extraIndexLines = {});
// A member holding component text.
TPackageEntry TextMember(const std::string& name, const std::string& componentText);
