#pragma once
// Hands a finished PDF document to a CUPS queue as one job. The job carries what the
// driver settings ask of the queue (copies, collation, sides, the bin as the queue's media
// source where it has one) and the title as its name; page size and orientation are the
// document's own pages. CUPS_SERVER, when set, names the server.
#include <string>
#include <vector>

#include "platform/printing/DeviceMode.h"

// One job option as the queue receives it.
struct TJobOption {
  std::string Name, Value;
  bool operator==(const TJobOption&) const = default;
};

// The options a job with these settings carries, before the queue's media sources are
// known: the bin's media-source keyword comes last, and the submit drops it when the
// queue does not offer that source.
std::vector<TJobOption> JobOptionsOf(const TDeviceMode& mode);

// Reads the PDF from the descriptor's start and submits it. EPrinter
// (printer_messages::NotSubmitted, CUPS's reason nested) when the queue refuses it; a
// refused job is withdrawn.
void SubmitPdf(const std::string& queue, const std::string& title, const TDeviceMode& mode, int fd);
