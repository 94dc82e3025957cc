/*
 * Builds packaged executables in memory for the tests. Member bytes are appended behind the
 * executable while their index lines collect in a second string, which goes in after the last
 * member, so a member's true offset is the file's size just before it is added.
 */
#include "PackageWriter.h"

#include <algorithm>

#include "host/package/Packager.h"
#include "platform/rtl/ZStream.h"

std::string PlainExecutable() {
  // The literal is split because E is a hex digit: unsplit, the escape would take it in.
  std::string exe = "\x7f" "ELF";
  for (int i = 0; i < 300; ++i) exe += static_cast<char>('A' + i % 26);
  exe += std::string(92, '\0');
  return exe;
}

TPackageEntry TextMember(const std::string& name, const std::string& componentText) {
  return {name, ZlibCompress(componentText), std::nullopt, std::nullopt};
}

std::string BuildPackagedFile(const std::string& exe, const std::vector<TPackageEntry>& entries,
                              std::optional<std::int32_t> lengthField, const std::string& extraIndexLines) {
  std::string file = exe;
  std::string index = extraIndexLines;
  for (const TPackageEntry& e : entries) {
    std::string offset = std::to_string(file.size());
    file += e.Data;
    index += PackageIndexLine(e.Name, e.OffsetText.value_or(offset), e.SizeText.value_or(std::to_string(e.Data.size())));
  }
  file += index;
  std::string trailer = PackageTrailer(lengthField.value_or(static_cast<std::int32_t>(index.size())));
  // 84 of the 88 bytes are overwritten, which leaves the index length in the last four.
  std::fill_n(trailer.begin(), 84, '\xEE');  // never read: their content is not fixed
  return file + trailer;
}
