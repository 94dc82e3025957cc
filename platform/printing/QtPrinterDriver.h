#pragma once
// The real printer driver: the CUPS queues through Qt's printing (QPrinterInfo for the
// list and the paper sizes, QPrinter for capabilities and drawing). A job draws into a
// private PDF spool file that only its End hands to the queue (CupsSubmit.h); an abort
// submits nothing. CUPS_SERVER, when set, names the server, as for every CUPS client. Jobs
// may be printed from any thread.
#include "platform/printing/PrinterDriver.h"

class QPrinter;

class TQtPrinterDriver : public TPrinterDriver {
 public:
  std::vector<TPrinterQueue> Queues() override;
  TDeviceMode DefaultDeviceMode(const std::string& queue) override;
  TDeviceCaps Capabilities(const std::string& queue, const TDeviceMode& mode) override;
  std::vector<int> PaperCodes(const std::string& queue) override;
  std::unique_ptr<TPrintJob> StartJob(const std::string& queue, const TDeviceMode& mode,
                                      const std::string& title) override;
};

// Writes the fields of the settings record that its bits name into a Qt printer.
void ApplyDeviceMode(QPrinter& printer, const TDeviceMode& mode);
// Reads a Qt printer's settings into a record carrying the given field bits.
TDeviceMode ReadDeviceMode(const QPrinter& printer, std::uint32_t fields);
// A Qt printer on a queue with the settings applied, at the printer's own resolution.
std::unique_ptr<QPrinter> MakeQtPrinter(const std::string& queue, const TDeviceMode& mode);
