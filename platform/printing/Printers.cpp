/*
 * Keeps a list of print queues, the chosen one and its device mode, and carries out printing
 * through a TPrinterDriver. The queue list is read on construction and by Refresh, while the
 * device mode, capabilities and paper codes are fetched when first needed. BeginDoc creates the
 * job that NewPage, EndDoc and Abort require, and the canvas draws on that job's device until it
 * ends. One lock guards the process-wide driver and printer pointers, but not the state inside a
 * TPrinter.
 */
#include "Printers.h"

#include <mutex>

#include "platform/graphics/GdiConstants.h"
#include "platform/printing/QtPrinterDriver.h"
#include "platform/rtl/CodePage.h"

const TEnumInfo PrinterOrientationNames{{"poPortrait", "poLandscape"}};

namespace {

std::mutex& GlobalLock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<TPrinterDriver>& GlobalDriver() {
  static std::unique_ptr<TPrinterDriver> d;
  return d;
}
std::unique_ptr<TPrinter>& GlobalPrinter() {
  static std::unique_ptr<TPrinter> p;
  return p;
}

}  // namespace

TPrinterDriver& PrinterDriver() {
  std::lock_guard<std::mutex> lock(GlobalLock());
  auto& d = GlobalDriver();
  if (!d) d = std::make_unique<TQtPrinterDriver>();
  return *d;
}

void SetPrinterDriver(std::unique_ptr<TPrinterDriver> driver) {
  std::lock_guard<std::mutex> lock(GlobalLock());
  // The global printer holds a reference to the driver, so it goes first, while the old driver
  // still exists. References obtained earlier from Printer() or PrinterDriver() dangle after this
  // call.
  GlobalPrinter().reset();
  GlobalDriver() = std::move(driver);
}

TPrinter& Printer() {
  // Fetched before locking because PrinterDriver() takes the same non-recursive mutex; calling it
  // under the lock would deadlock.
  TPrinterDriver& driver = PrinterDriver();
  std::lock_guard<std::mutex> lock(GlobalLock());
  auto& p = GlobalPrinter();
  if (!p) p = std::make_unique<TPrinter>(driver);
  return *p;
}

TPrinter::TPrinter() : TPrinter(PrinterDriver()) {}

TPrinter::TPrinter(TPrinterDriver& driver) : driver_(driver) { Refresh(); }

TPrinter::~TPrinter() {
  if (job_) {
    // An exception leaving a destructor would terminate the program, so a failing Abort is
    // swallowed.
    try {
      job_->Abort();
    } catch (...) {
    }
  }
}

void TPrinter::Refresh() {
  queues_ = driver_.Queues();
  names_.clear();
  // Without a queue marked default the first one is chosen; if several are marked, the last wins.
  index_ = queues_.empty() ? -1 : 0;
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    names_.push_back(queues_[i].Name);
    if (queues_[i].IsDefault) index_ = static_cast<int>(i);
  }
  mode_.reset();
  caps_.reset();
  papers_.reset();
}

int TPrinter::PrinterIndex() const { return index_; }

void TPrinter::SetPrinterIndex(int index) {
  if (queues_.empty()) throw EPrinter(printer_messages::NoDefaultPrinter);
  if (index == -1) {
    index = 0;
    for (std::size_t i = 0; i < queues_.size(); ++i)
      if (queues_[i].IsDefault) index = static_cast<int>(i);
  }
  if (index < 0 || index >= static_cast<int>(queues_.size())) throw EPrinter(printer_messages::InvalidPrinter);
  // Settings belong to one queue, so another choice drops them, while choosing the same index
  // again keeps the user's changes. The kept capabilities and paper codes need no reset, as they
  // carry their queue's name.
  if (index != index_) mode_.reset();
  index_ = index;
}

const TPrinterQueue& TPrinter::Current() {
  if (index_ < 0 || index_ >= static_cast<int>(queues_.size())) throw EPrinter(printer_messages::NoDefaultPrinter);
  return queues_[index_];
}

TDeviceMode& TPrinter::Mode() {
  const TPrinterQueue& q = Current();
  if (!mode_) mode_ = std::make_shared<TDeviceMode>(driver_.DefaultDeviceMode(q.Name));
  return *mode_;
}

void TPrinter::GetPrinter(std::string& device, std::string& driver, std::string& port, TDeviceModeHandle& mode) {
  const TPrinterQueue& q = Current();
  device = q.Name;
  driver = q.Driver;
  port = q.Port;
  // Called for its side effect: it fills mode_, so the handle given out is not null and shares the
  // record this printer goes on using.
  Mode();
  mode = mode_;
}

void TPrinter::SetPrinter(const std::string& device, const std::string& driver, const std::string& port,
                          TDeviceModeHandle mode) {
  int found = -1;
  for (std::size_t i = 0; i < queues_.size() && found < 0; ++i)
    if (queues_[i].Name == device) found = static_cast<int>(i);
  // Runs only when no name matched exactly. With queues "office" and "Office", asking for "Office"
  // gives index 1 from the first pass, not 0 from this one. The driver and port names play no part
  // in the choice.
  for (std::size_t i = 0; i < queues_.size() && found < 0; ++i)
    if (SameText(queues_[i].Name, device)) found = static_cast<int>(i);
  if (found < 0) throw EPrinter(printer_messages::InvalidPrinter);
  index_ = found;
  mode_ = std::move(mode);
}

TDeviceCaps TPrinter::DeviceCaps() {
  const TPrinterQueue& q = Current();
  const TDeviceMode& mode = Mode();
  // The device mode is shared and changed in place by whoever holds its handle, so it is
  // compared with the one asked about each time.
  if (!caps_ || caps_->Queue != q.Name || !SameSheet(caps_->Mode, mode))
    caps_ = TAskedCaps{q.Name, mode, driver_.Capabilities(q.Name, mode)};
  return caps_->Caps;
}

int TPrinter::DeviceCaps(int index) {
  TDeviceCaps c = DeviceCaps();
  switch (index) {
    case LOGPIXELSX: return c.LogPixelsX;
    case LOGPIXELSY: return c.LogPixelsY;
    case PHYSICALWIDTH: return c.PhysicalWidth;
    case PHYSICALHEIGHT: return c.PhysicalHeight;
    case PHYSICALOFFSETX: return c.PhysicalOffsetX;
    case PHYSICALOFFSETY: return c.PhysicalOffsetY;
    case HORZRES: return c.HorzRes;
    case VERTRES: return c.VertRes;
    // Pixels to whole millimetres at 25.4 mm per inch, in integers: 4800 pixels at 600 per inch
    // give 4800 * 254 / 6000 = 203. An unknown resolution of 0 answers 0 instead of dividing by
    // it.
    case HORZSIZE: return c.LogPixelsX ? c.HorzRes * 254 / (c.LogPixelsX * 10) : 0;
    case VERTSIZE: return c.LogPixelsY ? c.VertRes * 254 / (c.LogPixelsY * 10) : 0;
    default: return 0;
  }
}

std::vector<int> TPrinter::PaperCodes() {
  const TPrinterQueue& q = Current();
  if (!papers_ || papers_->Queue != q.Name) papers_ = TAskedPapers{q.Name, driver_.PaperCodes(q.Name)};
  return papers_->Codes;
}

TPrinterOrientation TPrinter::Orientation() {
  return Mode().Orientation == DMORIENT_LANDSCAPE ? TPrinterOrientation::poLandscape
                                                   : TPrinterOrientation::poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation o) {
  TDeviceMode& m = Mode();
  m.Orientation = o == TPrinterOrientation::poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // The field bit marks the orientation as set in the record, since ApplyDeviceMode writes only
  // the fields whose bits are present.
  m.Fields |= DM_ORIENTATION;
}

int TPrinter::Copies() { return Mode().Copies; }

void TPrinter::SetCopies(int copies) {
  TDeviceMode& m = Mode();
  m.Copies = static_cast<std::int16_t>(copies);
  m.Fields |= DM_COPIES;
}

void TPrinter::BeginDoc() {
  if (job_) throw EPrinter(printer_messages::Printing);
  const TPrinterQueue& q = Current();
  // Started before the other state changes, so if this throws, the aborted flag and page number
  // keep their earlier values.
  job_ = driver_.StartJob(q.Name, Mode(), title_);
  aborted_ = false;
  pageNumber_ = 1;
  canvas_.SetDevice(&job_->Device());
}

void TPrinter::EndDoc() {
  if (!job_) throw EPrinter(printer_messages::NotPrinting);
  // The canvas lets go of the device before the job that provides it is destroyed.
  canvas_.SetDevice(nullptr);
  // Moving the job out first means Printing() is already false if End throws, and the job is still
  // destroyed on the way out.
  std::unique_ptr<TPrintJob> job = std::move(job_);
  job->End();
}

void TPrinter::NewPage() {
  if (!job_) throw EPrinter(printer_messages::NotPrinting);
  job_->NewPage();
  // A job may draw each sheet on a device of its own: the canvas follows it.
  canvas_.SetDevice(&job_->Device());
  ++pageNumber_;
}

void TPrinter::Abort() {
  if (!job_) throw EPrinter(printer_messages::NotPrinting);
  canvas_.SetDevice(nullptr);
  std::unique_ptr<TPrintJob> job = std::move(job_);
  // Stays set until the next BeginDoc, so callers can still tell afterwards that the job was
  // aborted.
  aborted_ = true;
  job->Abort();
}

int TPrinter::PageWidth() { return DeviceCaps().HorzRes; }
int TPrinter::PageHeight() { return DeviceCaps().VertRes; }
