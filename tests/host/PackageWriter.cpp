/*
 * Lays out the test files byte by byte, noting each member's place as it is appended so that the
 * index tells the truth unless an entry replaces it.
 */
#include "PackageWriter.h"

#include "platform/rtl/ZStream.h"

std::string PlainExecutable() {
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
    // Taken before the data is appended and counted from the start of the file, so the first
    // member behind PlainExecutable is at 4 + 300 + 92 = 396.
    std::string offset = std::to_string(file.size());
    file += e.Data;
    index += e.Name + "|" + e.OffsetText.value_or(offset) + "|" + e.SizeText.value_or(std::to_string(e.Data.size())) +
             "\r\n";
  }
  file += index;
  std::string trailer(84, '\xEE');  // never read: their content is not fixed
  std::int32_t length = lengthField.value_or(static_cast<std::int32_t>(index.size()));
  auto u = static_cast<std::uint32_t>(length);
  // Writes the lowest byte first: 300 becomes 2C 01 00 00, and -1 becomes four FF bytes.
  for (int i = 0; i < 4; ++i) trailer += static_cast<char>((u >> (8 * i)) & 0xFF);
  return file + trailer;
}
