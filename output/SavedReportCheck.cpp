/*
 * Opens the file in a temporary page list and tests the header's length and first four bytes
 * before reading a page.
 */
#include "output/SavedReportCheck.h"

#include <array>
#include <cstdint>

#include "output/PageList.h"
#include "output/Printer.h"
#include "platform/rtl/Format.h"

void CheckSavedReport(const std::string& fileName) {
  TVXPageList probe;
  probe.OpenSavedFile(fileName);
  const auto refuse = [&] { throw EVXError(Format("%s is not a saved report", fileName)); };
  TVXStream& stream = *probe.Stream();
  std::array<std::uint8_t, 4> words{};
  stream.Seek(0, TSeekOrigin::Beginning);
  if (stream.Size() < TVXStream::HeaderLength() || stream.Read(words.data(), 4) != 4) refuse();
  // Low byte first: 0x34, 0x12 reads as 0x1234.
  const auto word = [&](int i) { return static_cast<std::uint16_t>(words[2 * i] | (words[2 * i + 1] << 8)); };
  if (word(0) != kSavedReportWord0 || word(1) != kSavedReportWord1) refuse();
  // A report that lists no pages passes.
  if (probe.PageCount() > 0 && !probe.ReadPage(1)) refuse();
}
