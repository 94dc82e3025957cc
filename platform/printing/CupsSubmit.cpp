/*
 * Turns device-mode settings into named job options and streams a PDF from a descriptor to a CUPS
 * queue as a one-document job. The order is fixed: options, rewind, create the job, start the
 * document, write it in chunks, finish it. Once the job exists, a failed start, read, write or
 * finish cancels it before the error is raised.
 */
#include "CupsSubmit.h"

#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <vector>

#include "platform/printing/Printers.h"

namespace {

constexpr const char* kMediaSource = "media-source";

// The bins that have a standard media-source keyword; the others are left to the queue.
const char* MediaSourceOfBin(int bin) {
  switch (bin) {
    case 1: return "top";
    case 2: return "bottom";
    case 3: return "middle";
    case 4: return "manual";
    case 5: return "envelope";
    case 11: return "large-capacity";
    case 14: return "main";
    default: return nullptr;
  }
}

// The reason is thrown and caught here because throw_with_nested attaches the exception being
// handled at that moment; callers get an EPrinter with the reason nested inside.
[[noreturn]] void Refused(const std::string& reason) {
  try {
    throw std::runtime_error(reason);
  } catch (const std::runtime_error&) {
    std::throw_with_nested(EPrinter(printer_messages::NotSubmitted));
  }
}

// Whether the queue offers the bin's source; a queue that cannot say offers none.
bool QueueOffers(const std::string& queue, const char* option, const char* value) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
  if (!dest) return false;
  bool offered = false;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    offered = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, option, value) != 0;
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  return offered;
}

// Owns the option array libcups builds.
struct TCupsOptions {
  int count = 0;
  cups_option_t* options = nullptr;
  ~TCupsOptions() { cupsFreeOptions(count, options); }
  void Add(const std::string& name, const std::string& value) {
    // Adding may move the array as well as change its length, so both members are updated by the
    // one call.
    count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  }
};

}  // namespace

std::vector<TJobOption> JobOptionsOf(const TDeviceMode& mode) {
  std::vector<TJobOption> out;
  // Without DM_COPIES the stored count is ignored, and zero or a negative count becomes 1.
  // Collation is sent only with more than one copy.
  int copies = mode.Fields & DM_COPIES ? std::max<int>(1, mode.Copies) : 1;
  if (copies > 1) {
    out.push_back({"copies", std::to_string(copies)});
    if (mode.Fields & DM_COLLATE) out.push_back({"collate", mode.Collate ? "true" : "false"});
  }
  if (mode.Fields & DM_DUPLEX)
    out.push_back({"sides", mode.Duplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                            : mode.Duplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                              : "one-sided"});
  // Only the low byte picks the bin: 0x0102 gives 2, "bottom". DMBIN_AUTO (7) has no keyword, so
  // no option is added.
  if (mode.Fields & DM_DEFAULTSOURCE)
    if (const char* source = MediaSourceOfBin(mode.DefaultSource & 0xFF)) out.push_back({kMediaSource, source});
  return out;
}

void SubmitPdf(const std::string& queue, const std::string& title, const TDeviceMode& mode, int fd) {
  TCupsOptions options;
  for (const TJobOption& o : JobOptionsOf(mode))
    if (o.Name != kMediaSource || QueueOffers(queue, o.Name.c_str(), o.Value.c_str())) options.Add(o.Name, o.Value);

  // The descriptor must be seekable. A failure here comes before the job is created, so there is
  // nothing to cancel.
  if (::lseek(fd, 0, SEEK_SET) != 0) Refused("cannot read the spooled document");
  int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), options.count, options.options);
  if (job <= 0) Refused(cupsLastErrorString());
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
      HTTP_STATUS_CONTINUE) {
    // Copied before the cancel, whose own request would replace the last error.
    std::string reason = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    Refused(reason);
  }
  std::vector<char> buffer(64 * 1024);
  std::string failure;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A read interrupted by a signal has not failed and is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = "cannot read the spooled document";
      break;
    }
    if (n == 0) break;
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer.data(), static_cast<size_t>(n)) != HTTP_STATUS_CONTINUE) {
      failure = cupsLastErrorString();
      break;
    }
  }
  // Also called after a failed read or write, to close the open request; the first failure's text
  // is then kept.
  ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
  if (failure.empty() && status > IPP_STATUS_OK_CONFLICTING) failure = cupsLastErrorString();
  if (!failure.empty()) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    Refused(failure);
  }
}
