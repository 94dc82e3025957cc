#pragma once
// What the printer layer asks of the system's printing: the queues, each queue's default
// driver settings, its device capabilities under given settings, its paper sizes, and
// print jobs. The real driver is over Qt's printing and CUPS (QtPrinterDriver.h); tests
// put a fake driver in its place.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Device.h"
#include "platform/printing/DeviceMode.h"

struct TPrinterQueue {
  std::string Name;    // the device name; no length limit
  std::string Driver;  // make and model
  std::string Port;    // where the queue sends its jobs, when the system says
  bool IsDefault = false;
};

// The platform's device capability values of a printer (device pixels).
struct TDeviceCaps {
  int LogPixelsX = 0, LogPixelsY = 0;
  int PhysicalWidth = 0, PhysicalHeight = 0;   // the whole sheet
  int PhysicalOffsetX = 0, PhysicalOffsetY = 0; // where the printable area begins
  int HorzRes = 0, VertRes = 0;                 // the printable area
};

class TPrintJob {
 public:
  virtual ~TPrintJob() = default;
  // Draws on the current sheet; origin at the printable area's top left.
  virtual TCanvasDevice& Device() = 0;
  virtual void NewPage() = 0;
  virtual void End() = 0;
  virtual void Abort() = 0;
};

class TPrinterDriver {
 public:
  virtual ~TPrinterDriver() = default;
  virtual std::vector<TPrinterQueue> Queues() = 0;
  virtual TDeviceMode DefaultDeviceMode(const std::string& queue) = 0;
  // What the queue reports of its sheet under the settings; it follows from the queue and
  // the settings that shape the sheet (SameSheet) alone, so a printer object keeps it.
  virtual TDeviceCaps Capabilities(const std::string& queue, const TDeviceMode& mode) = 0;
  // The driver's paper codes (the platform's DC_PAPERS list).
  virtual std::vector<int> PaperCodes(const std::string& queue) = 0;
  virtual std::unique_ptr<TPrintJob> StartJob(const std::string& queue, const TDeviceMode& mode,
                                              const std::string& title) = 0;
};

// A system without printers: no queues, and no job can start. For tools, benchmarks and fuzz
// targets that must not depend on the machine's print queues.
class TNoPrinterDriver : public TPrinterDriver {
 public:
  std::vector<TPrinterQueue> Queues() override { return {}; }
  TDeviceMode DefaultDeviceMode(const std::string&) override { return {}; }
  TDeviceCaps Capabilities(const std::string&, const TDeviceMode&) override { return {}; }
  std::vector<int> PaperCodes(const std::string&) override { return {}; }
  std::unique_ptr<TPrintJob> StartJob(const std::string&, const TDeviceMode&, const std::string&) override {
    return nullptr;
  }
};

// The process-wide driver: the real one unless a test put another in its place.
TPrinterDriver& PrinterDriver();
// Replaces the process-wide driver (tests); also drops the global printer object, so the
// next Printer() is made on the new driver.
void SetPrinterDriver(std::unique_ptr<TPrinterDriver> driver);
