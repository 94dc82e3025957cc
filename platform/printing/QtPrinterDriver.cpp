/*
 * Describes print queues, converts between settings records and QPrinter settings, and prints jobs
 * by way of a spool file. Capabilities and StartJob both get their printer from MakeQtPrinter, so
 * the sheet measures a caller asks for are those the job draws with under the same queue and
 * settings. A job starts painting in its constructor, is drawn through Device and NewPage, and
 * finishes with either End, which submits the spooled file, or Abort, which does not. The settings
 * record goes two ways: ApplyDeviceMode puts it on the QPrinter that draws, and the job keeps a
 * copy for SubmitPdf.
 */
#include "QtPrinterDriver.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/graphics/PainterDevice.h"
#include "platform/printing/CupsSubmit.h"
#include "platform/printing/Printers.h"
#include "platform/printing/SpoolFile.h"
#include "platform/rtl/QtText.h"

namespace {

// The platform's bin codes and Qt's paper sources, in the order of Qt's enumeration.
QPrinter::PaperSource SourceOfBin(int bin) {
  // These bins lie one above Qt's values, so bin 1 becomes source 0 and bin 11 becomes source 10.
  if (bin >= 1 && bin <= 11) return static_cast<QPrinter::PaperSource>(bin - 1);
  // Cassette breaks the offset of one and needs its own case in both directions; codes without a
  // case fall back to Auto.
  if (bin == 14) return QPrinter::Cassette;
  return QPrinter::Auto;
}
int BinOfSource(QPrinter::PaperSource s) {
  if (s == QPrinter::Cassette) return 14;
  int v = static_cast<int>(s);
  return v >= 0 && v <= 10 ? v + 1 : DMBIN_AUTO;
}

// A name that matches no queue gives a null QPrinterInfo, not an exception.
QPrinterInfo InfoOf(const std::string& queue) { return QPrinterInfo::printerInfo(ToQString(queue)); }

// Draws the job into a private PDF spool file with the queue's own Qt printer (so the
// sheets measure as Capabilities says) and hands the file to the queue only at End. Qt's
// CUPS engine cannot withdraw a job once its painter ends, so a job it printed itself would
// always submit what was drawn; here an abort, or a job dropped unfinished, submits nothing.
class TQtPrintJob : public TPrintJob {
 public:
  TQtPrintJob(std::unique_ptr<QPrinter> printer, const std::string& queue, const TDeviceMode& mode,
              const std::string& title)
      : printer_(std::move(printer)), queue_(queue), mode_(mode), title_(title), spool_("vx-print-") {
    printer_->setDocName(ToQString(title));
    // The spool name has no ".pdf" ending, which would swap the queue's engine for a plain
    // PDF writer with other sheet measures.
    printer_->setOutputFileName(ToQString(spool_.Path()));
    // Output name and page settings must be in place by now, since begin opens the output. When it
    // fails the constructor throws, and the members already built, the spool file among them, are
    // destroyed.
    if (!painter_.begin(printer_.get())) throw EPrinter(printer_messages::InvalidPrinter);
    // The engine keeps the file open from here: the name can go, so no spool file outlives
    // the job even if the process dies.
    spool_.RemoveName();
    // The drawing area is the printable part of the sheet, not the whole paper, the same rectangle
    // that Capabilities gives as HorzRes and VertRes.
    QRect page = printer_->pageRect(QPrinter::DevicePixel).toRect();
    device_ = std::make_unique<TPainterDevice>(painter_, printer_->resolution(), printer_->resolution(),
                                               TSize{page.width(), page.height()});
  }
  // Covers a job dropped without End or Abort: the painter must end while its printer still
  // exists. After either call the painter is inactive and nothing happens here.
  ~TQtPrintJob() override {
    if (painter_.isActive()) painter_.end();
  }
  TCanvasDevice& Device() override { return *device_; }
  void NewPage() override {
    printer_->newPage();
    device_->Reset();
  }
  void End() override {
    // Ending the painter completes the PDF, so it must come before the descriptor is handed over.
    // A failed end throws and SubmitPdf is not reached.
    if (!painter_.end()) throw EPrinter(printer_messages::NotSubmitted);
    SubmitPdf(queue_, title_, mode_, spool_.Descriptor());
  }
  void Abort() override {
    if (painter_.isActive()) painter_.end();
  }

 private:
  // Members are destroyed in reverse order, so the device goes before the painter it draws with,
  // and the painter before the spool file and the printer. Keep this order when adding members.
  std::unique_ptr<QPrinter> printer_;
  std::string queue_;
  TDeviceMode mode_;
  std::string title_;
  TSpoolFile spool_;
  QPainter painter_;
  std::unique_ptr<TPainterDevice> device_;
};

}  // namespace

void ApplyDeviceMode(QPrinter& printer, const TDeviceMode& m) {
  // The paper size bit alone decides whether the size is applied; for a user size, width and
  // length are then read without looking at their own bits.
  if (m.Fields & DM_PAPERSIZE) {
    if (m.PaperSize == DMPAPER_USER) {
      // Width and length are in tenths of a millimetre: 2100 by 2970 gives a sheet of 210 by 297
      // mm. Unless both are positive, the printer keeps its current size.
      if (m.PaperWidth > 0 && m.PaperLength > 0)
        printer.setPageSize(QPageSize(QSizeF(m.PaperWidth / 10.0, m.PaperLength / 10.0), QPageSize::Millimeter));
    } else if (m.PaperSize > 0) {
      // Qt answers Custom for a code it does not know, and the printer then keeps the size it had.
      QPageSize::PageSizeId id = QPageSize::id(m.PaperSize);
      if (id != QPageSize::Custom) printer.setPageSize(QPageSize(id));
    }
  }
  if (m.Fields & DM_ORIENTATION)
    printer.setPageOrientation(m.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
  // A count of zero or less becomes one copy.
  if (m.Fields & DM_COPIES) printer.setCopyCount(std::max<int>(1, m.Copies));
  if (m.Fields & DM_DUPLEX)
    printer.setDuplex(m.Duplex == DMDUP_VERTICAL     ? QPrinter::DuplexLongSide
                      : m.Duplex == DMDUP_HORIZONTAL ? QPrinter::DuplexShortSide
                                                     : QPrinter::DuplexNone);
  // Only the low byte selects the bin, so 0x0104 is treated as bin 4.
  if (m.Fields & DM_DEFAULTSOURCE) printer.setPaperSource(SourceOfBin(m.DefaultSource & 0xFF));
  if (m.Fields & DM_COLLATE) printer.setCollateCopies(m.Collate != 0);
}

// The values are filled in whatever the bits say; fields is only stored, and decides what a later
// ApplyDeviceMode takes from the record.
TDeviceMode ReadDeviceMode(const QPrinter& printer, std::uint32_t fields) {
  TDeviceMode m;
  m.DeviceName = FromQString(printer.printerName());
  m.Fields = fields;
  QPageSize size = printer.pageLayout().pageSize();
  int code = size.windowsId();
  // A size without a positive Windows code can only be described by its measures, so it is stored
  // as a user size. For a coded size, width and length are left as the record's defaults.
  if (size.id() == QPageSize::Custom || code <= 0) {
    QSizeF mm = size.size(QPageSize::Millimeter);
    m.PaperSize = DMPAPER_USER;
    // Adding a half before the cast rounds to the nearest tenth of a millimetre: 99.06 mm gives
    // 990.6, then 991.1, stored as 991.
    m.PaperWidth = static_cast<std::int16_t>(mm.width() * 10 + 0.5);
    m.PaperLength = static_cast<std::int16_t>(mm.height() * 10 + 0.5);
  } else {
    m.PaperSize = static_cast<std::int16_t>(code);
  }
  m.Orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  m.Copies = static_cast<std::int16_t>(std::max(1, printer.copyCount()));
  switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: m.Duplex = DMDUP_VERTICAL; break;
    case QPrinter::DuplexShortSide: m.Duplex = DMDUP_HORIZONTAL; break;
    default: m.Duplex = DMDUP_SIMPLEX; break;
  }
  m.DefaultSource = static_cast<std::int16_t>(BinOfSource(printer.paperSource()));
  m.Collate = printer.collateCopies() ? 1 : 0;
  return m;
}

std::unique_ptr<QPrinter> MakeQtPrinter(const std::string& queue, const TDeviceMode& mode) {
  auto printer = std::make_unique<QPrinter>(InfoOf(queue), QPrinter::HighResolution);
  ApplyDeviceMode(*printer, mode);
  return printer;
}

std::vector<TPrinterQueue> TQtPrinterDriver::Queues() {
  std::vector<TPrinterQueue> out;
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    TPrinterQueue q;
    q.Name = FromQString(info.printerName());
    q.Driver = FromQString(info.makeAndModel());
    q.Port = FromQString(info.location());
    q.IsDefault = info.isDefault();
    out.push_back(std::move(q));
  }
  return out;
}

TDeviceMode TQtPrinterDriver::DefaultDeviceMode(const std::string& queue) {
  QPrinterInfo info = InfoOf(queue);
  // The paper source has no bit here, so applying this record unchanged leaves the printer's own
  // source alone, although DefaultSource is filled in.
  std::uint32_t fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_COLLATE;
  // A queue with a single duplex mode offers no choice, so the field is not announced.
  if (info.supportedDuplexModes().size() > 1) fields |= DM_DUPLEX;
  QPrinter printer(info, QPrinter::HighResolution);
  // The queue's default size has to be set before the settings are read back, or the record would
  // carry whatever size the new QPrinter started with.
  if (info.defaultPageSize().isValid()) printer.setPageSize(info.defaultPageSize());
  TDeviceMode m = ReadDeviceMode(printer, fields);
  // Keeps the name exactly as the caller gave it, in place of the one QPrinter reports.
  m.DeviceName = queue;
  return m;
}

TDeviceCaps TQtPrinterDriver::Capabilities(const std::string& queue, const TDeviceMode& mode) {
  std::unique_ptr<QPrinter> printer = MakeQtPrinter(queue, mode);
  TDeviceCaps c;
  c.LogPixelsX = c.LogPixelsY = printer->resolution();
  QRect paper = printer->paperRect(QPrinter::DevicePixel).toRect();
  QRect page = printer->pageRect(QPrinter::DevicePixel).toRect();
  c.PhysicalWidth = paper.width();
  c.PhysicalHeight = paper.height();
  // The offset is the unprintable margin in device pixels: with the paper's left edge at 0 and the
  // page's at 150, it is 150.
  c.PhysicalOffsetX = page.left() - paper.left();
  c.PhysicalOffsetY = page.top() - paper.top();
  c.HorzRes = page.width();
  c.VertRes = page.height();
  return c;
}

std::vector<int> TQtPrinterDriver::PaperCodes(const std::string& queue) {
  std::vector<int> codes;
  for (const QPageSize& s : InfoOf(queue).supportedPageSizes()) {
    int code = s.windowsId();
    // Sizes without a code and the user size are skipped, and sizes sharing a code are listed
    // once, in the order the queue first names them.
    if (code > 0 && code != DMPAPER_USER && std::find(codes.begin(), codes.end(), code) == codes.end())
      codes.push_back(code);
  }
  return codes;
}

std::unique_ptr<TPrintJob> TQtPrinterDriver::StartJob(const std::string& queue, const TDeviceMode& mode,
                                                      const std::string& title) {
  return std::make_unique<TQtPrintJob>(MakeQtPrinter(queue, mode), queue, mode, title);
}
