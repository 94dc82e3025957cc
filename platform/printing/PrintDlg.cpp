/*
 * Shows Qt's print dialog for a record of settings and writes the user's choices back into it. One
 * process-wide runner sits behind a mutex and is made on first request. Its run builds a printer
 * from the record, sets up the dialog and, once accepted, reads flags, pages and device mode back;
 * after a cancel it writes nothing to the record.
 */
#include "PrintDlg.h"

#include <QAbstractPrintDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <mutex>

#include "platform/printing/QtPrinterDriver.h"
#include "platform/rtl/QtText.h"

namespace {
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<TPrintDialogRunner>& Runner() {
  static std::unique_ptr<TPrintDialogRunner> r;
  return r;
}
}  // namespace

TPrintDialogRunner& PrintDialogRunner() {
  std::lock_guard<std::mutex> lock(Lock());
  if (!Runner()) Runner() = std::make_unique<TQtPrintDialogRunner>();
  return *Runner();
}

// Destroys the previous runner, so a reference from PrintDialogRunner must not be used after this.
// With nullptr the next request makes the Qt runner again.
void SetPrintDialogRunner(std::unique_ptr<TPrintDialogRunner> runner) {
  std::lock_guard<std::mutex> lock(Lock());
  Runner() = std::move(runner);
}

bool TQtPrintDialogRunner::Run(TPrintDlgData& data) {
  // Works on a copy, so the caller's shared device mode stays as it was.
  TDeviceMode mode = data.DevMode ? *data.DevMode : TDeviceMode{};
  std::unique_ptr<QPrinter> printer = MakeQtPrinter(data.Device, mode);
  if (data.Copies > 0) printer->setCopyCount(data.Copies);
  printer->setCollateCopies(data.Flags & PD_COLLATE);

  QPrintDialog dialog(printer.get());
  QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintCollateCopies |
                                                     QAbstractPrintDialog::PrintShowPageSize;
  if (!(data.Flags & (PD_HIDEPRINTTOFILE | PD_DISABLEPRINTTOFILE))) options |= QAbstractPrintDialog::PrintToFile;
  if (!(data.Flags & PD_NOSELECTION)) options |= QAbstractPrintDialog::PrintSelection;
  if (!(data.Flags & PD_NOPAGENUMS)) options |= QAbstractPrintDialog::PrintPageRange;
  dialog.setOptions(options);
  // The limits are applied only when they form a range: 1 to 0 sets none.
  if (data.MaxPage >= data.MinPage && data.MaxPage > 0) dialog.setMinMax(data.MinPage, data.MaxPage);
  if (data.FromPage > 0 && data.ToPage >= data.FromPage) dialog.setFromTo(data.FromPage, data.ToPage);
  // PD_SELECTION wins when PD_PAGENUMS is set too.
  dialog.setPrintRange(data.Flags & PD_SELECTION   ? QAbstractPrintDialog::Selection
                       : data.Flags & PD_PAGENUMS ? QAbstractPrintDialog::PageRange
                                                  : QAbstractPrintDialog::AllPages);
  dialog.adjustSize();
  if (data.OnInit) data.OnInit(dialog);
  bool ok = dialog.exec() == QDialog::Accepted;
  if (data.OnClose) data.OnClose();
  if (!ok) return false;

  // Clears the bits that carry an answer, then sets those matching the choice; the rest, such as
  // PD_NOSELECTION, pass through. All pages needs no bit, since PD_ALLPAGES is 0.
  std::uint32_t flags = data.Flags & ~(PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE);
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection: flags |= PD_SELECTION; break;
    case QAbstractPrintDialog::PageRange: flags |= PD_PAGENUMS; break;
    default: break;
  }
  if (printer->collateCopies()) flags |= PD_COLLATE;
  if (printer->outputFormat() == QPrinter::PdfFormat) flags |= PD_PRINTTOFILE;
  data.Flags = flags;
  data.FromPage = static_cast<std::uint16_t>(printer->fromPage());
  data.ToPage = static_cast<std::uint16_t>(printer->toPage());
  // The count stays in the device mode, as drivers that collate themselves keep it.
  data.Copies = 1;
  TDeviceMode back = ReadDeviceMode(*printer, mode.Fields | DM_COPIES | DM_ORIENTATION | DM_PAPERSIZE);
  // Output to a file keeps the incoming device name, and an empty name leaves data.Device alone.
  if (printer->outputFormat() == QPrinter::PdfFormat) back.DeviceName = mode.DeviceName;
  data.Device = back.DeviceName.empty() ? data.Device : back.DeviceName;
  // A new handle, so other holders of the old one do not see the changes.
  data.DevMode = std::make_shared<TDeviceMode>(back);
  return true;
}
