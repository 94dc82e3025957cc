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
  std::array<std::uint8_t, kSavedReportCountOffset + 4> head{};
  stream.Seek(0, TSeekOrigin::Beginning);
  if (stream.Size() < TVXStream::HeaderLength() ||
      stream.Read(head.data(), static_cast<std::int64_t>(head.size())) != static_cast<std::int64_t>(head.size()))
    refuse();
  const auto word = [&](int at) { return static_cast<std::uint16_t>(head[at] | (head[at + 1] << 8)); };
  if (word(0) != kSavedReportWord0 || word(2) != kSavedReportWord1) refuse();
  const auto listed = static_cast<std::int32_t>(word(kSavedReportCountOffset) |
                                                (std::uint32_t{word(kSavedReportCountOffset + 2)} << 16));
  if (listed < 0) refuse();
  // Every page the header lists, in order (which never walks): the list believes only the
  // pages the file holds, so a count cut short is damage as well.
  for (std::int32_t n = 1; n <= listed; ++n) {
    bool read = false;
    if (n <= probe.PageCount()) {
      try {
        read = probe.ReadPage(n) != nullptr;
      } catch (const Exception&) {
        // A body that is no drawing, or a read the file cannot serve.
      }
    }
    if (!read) throw EVXError(Format("%s is damaged: page %d of %d cannot be read", fileName, n, listed));
  }
}
