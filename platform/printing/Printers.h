#pragma once
// The platform's printer object: the list of printers, the chosen one with its device
// mode, device capabilities, and print jobs with a canvas. No printer installed is a
// normal state: the list is empty and the index is -1.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/classes/ClassInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/printing/DeviceMode.h"
#include "platform/printing/PrinterDriver.h"
#include "platform/rtl/Exceptions.h"

class EPrinter : public Exception { using Exception::Exception; };

namespace printer_messages {
inline constexpr const char* NoDefaultPrinter = "There is no default printer currently selected";
inline constexpr const char* InvalidPrinter = "Printer selected is not valid";
inline constexpr const char* NotPrinting = "Printer is not currently printing";
inline constexpr const char* Printing = "Printing in progress";
inline constexpr const char* CannotSpool = "Cannot make the print job's temporary file";
inline constexpr const char* NotSubmitted = "The printer did not accept the print job";
}  // namespace printer_messages

enum class TPrinterOrientation { poPortrait, poLandscape };
extern const TEnumInfo PrinterOrientationNames;

class TPrinter {
 public:
  TPrinter();  // on the process-wide driver
  explicit TPrinter(TPrinterDriver& driver);
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The queue names, read when the printer object is made (and by Refresh).
  const std::vector<std::string>& Printers() const { return names_; }
  void Refresh();
  // -1 selects the system's default printer; EPrinter "Printer selected is not valid"
  // for an index outside the list, "There is no default printer currently selected"
  // when there is none.
  int PrinterIndex() const;
  void SetPrinterIndex(int index);

  // The chosen printer's device, driver and port names and its device mode; the device
  // mode is made from the driver's defaults when the printer has none yet.
  void GetPrinter(std::string& device, std::string& driver, std::string& port, TDeviceModeHandle& mode);
  // Selects the named printer with that device mode (nullptr: the driver's defaults,
  // made at the next GetPrinter).
  void SetPrinter(const std::string& device, const std::string& driver, const std::string& port,
                  TDeviceModeHandle mode);

  // GetDeviceCaps of the chosen printer under its device mode, and its paper codes. Asking
  // the system costs milliseconds (a printer's whole description is read afresh), so the
  // answers are kept: the capabilities are asked again only for another printer or another
  // sheet (paper or orientation, also when changed in place through the device mode's
  // handle), the paper codes only for another printer; Refresh forgets both.
  TDeviceCaps DeviceCaps();
  int DeviceCaps(int index);
  std::vector<int> PaperCodes();

  TPrinterOrientation Orientation();
  void SetOrientation(TPrinterOrientation o);
  int Copies();
  void SetCopies(int copies);

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // Begins a job and its first page; the canvas then draws on the sheet.
  void BeginDoc();
  void EndDoc();
  void NewPage();
  void Abort();
  bool Printing() const { return job_ != nullptr; }
  bool Aborted() const { return aborted_; }
  int PageNumber() const { return pageNumber_; }
  TCanvas& Canvas() { return canvas_; }
  // The printable area in device pixels.
  int PageWidth();
  int PageHeight();

 private:
  const TPrinterQueue& Current();
  TDeviceMode& Mode();

  TPrinterDriver& driver_;
  std::vector<TPrinterQueue> queues_;
  std::vector<std::string> names_;
  int index_ = -1;
  TDeviceModeHandle mode_;
  // What the driver last said, with what it was asked about.
  struct TAskedCaps {
    std::string Queue;
    TDeviceMode Mode;
    TDeviceCaps Caps;
  };
  struct TAskedPapers {
    std::string Queue;
    std::vector<int> Codes;
  };
  std::optional<TAskedCaps> caps_;
  std::optional<TAskedPapers> papers_;
  std::string title_;
  std::unique_ptr<TPrintJob> job_;
  TCanvas canvas_;
  bool aborted_ = false;
  int pageNumber_ = 0;
};

// The platform's global printer object, made on first use on the process-wide driver.
TPrinter& Printer();
