/*
 * Keeps a working copy of one printer's driver settings. Reading copies the device mode and device
 * capabilities into plain fields, callers change those fields, and ApplyToPrinter writes them into
 * a newly fetched device mode and hands it back to the printer, so a setter alone changes nothing
 * there. The setters for copies, orientation and bin consult the device mode fetched last and drop
 * the value when it lacks the field. A report's own choices are a separate object that holds plain
 * values and never touches a driver.
 */
#include "output/PrinterSettings.h"

#include "platform/graphics/GdiConstants.h"
#include "platform/rtl/Rounding.h"

namespace {

// Converts device pixels to tenths of a millimetre, 254 to the inch: 4961 pixels at 600 per inch
// give 2100. A resolution of zero gives 0 instead of a division by zero.
int Native(int pixels, int ppi) {
  return ppi > 0 ? static_cast<int>(RoundHalfEven(static_cast<long double>(pixels) / ppi * 254)) : 0;
}

}  // namespace

TPrinterSettings::TPrinterSettings() = default;
TPrinterSettings::~TPrinterSettings() = default;

void TPrinterSettings::AttachPrinter(TPrinter* printer) {
  printer_ = printer;
  if (printer_ && !printer_->Printers().empty()) ReadFromPrinter();
}

void TPrinterSettings::ReadDriverIdentity() {
  printer_->GetPrinter(device_, driver_, port_, mode_);
  // The platform makes the device mode on the first request.
  if (!mode_) printer_->GetPrinter(device_, driver_, port_, mode_);
}

bool TPrinterSettings::DriverSupports(std::int64_t bits) const {
  if (!printer_ || !mode_ || bits < 0) return false;
  std::uint32_t b = static_cast<std::uint32_t>(bits);
  return (mode_->Fields & b) == b;
}

// Overwrites copies, bin, duplex and paper, so values set but not yet applied are lost.
void TPrinterSettings::ReadFromPrinter() {
  if (!printer_) return;
  ReadDriverIdentity();
  TDeviceCaps caps = printer_->DeviceCaps();
  // Stored first, because the offset and paper conversions below divide by them.
  ppiX_ = caps.LogPixelsX;
  ppiY_ = caps.LogPixelsY;
  const TDeviceMode& m = *mode_;

  copies_ = DriverSupports(DM_COPIES) ? m.Copies : 1;

  bin_ = TVXBin::First;
  if (DriverSupports(DM_DEFAULTSOURCE))
    if (auto b = BinOfCode(m.DefaultSource)) bin_ = *b;

  duplex_ = DriverSupports(DM_DUPLEX) && m.Duplex != DMDUP_SIMPLEX;

  leftOffset_ = Native(caps.PhysicalOffsetX, ppiX_);
  topOffset_ = Native(caps.PhysicalOffsetY, ppiY_);

  // A code missing from the paper table leaves Default, and PaperWidth and PaperLength then answer
  // with the measured sheet below.
  paperSize_ = TVXPaperSize::Default;
  if (DriverSupports(DM_PAPERSIZE))
    if (auto p = PaperSizeOfCode(m.PaperSize)) paperSize_ = *p;

  paperWidth_ = Native(caps.PhysicalWidth, ppiX_);
  paperLength_ = Native(caps.PhysicalHeight, ppiY_);

  // Forgets the papers of a printer read earlier.
  supported_.fill(false);
  for (int code : printer_->PaperCodes())
    if (auto p = PaperSizeOfCode(code)) supported_[static_cast<std::size_t>(*p)] = true;
  // Every driver takes a size of its user's own.
  supported_[static_cast<std::size_t>(TVXPaperSize::Custom)] = true;
}

void TPrinterSettings::ApplyToPrinter() {
  if (!printer_) return;
  // Fetched again so that fields not written below keep the printer's present values.
  printer_->GetPrinter(device_, driver_, port_, mode_);
  TDeviceMode& m = *mode_;
  if (paperSize_ == TVXPaperSize::Custom) {
    m.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    m.PaperLength = static_cast<std::int16_t>(paperLength_);
    m.PaperWidth = static_cast<std::int16_t>(paperWidth_);
  }
  if (duplex_) {
    m.Fields |= DM_DUPLEX;
    m.Duplex = DMDUP_HORIZONTAL;
  }
  // Default leaves the driver's own paper choice alone.
  if (DriverSupports(DM_PAPERSIZE) && paperSize_ != TVXPaperSize::Default) {
    m.Fields |= DM_PAPERSIZE;
    m.PaperSize = static_cast<std::int16_t>(PaperInfo(paperSize_).DriverCode);
  }
  m.Fields |= DM_COPIES;
  m.Copies = static_cast<std::int16_t>(copies_);
  m.Fields |= DM_DEFAULTSOURCE;
  // Bit 256 of the present source survives the change: 263 with a bin code of 4 becomes 260.
  m.DefaultSource = static_cast<std::int16_t>(BinCode(bin_) | (m.DefaultSource & 256));
  m.Fields |= DM_ORIENTATION;
  m.Orientation = orientation_ == TPrinterOrientation::poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  printer_->SetPrinter(device_, driver_, port_, mode_);
}

void TPrinterSettings::SetCopies(int v) {
  if (DriverSupports(DM_COPIES)) copies_ = v;
}
void TPrinterSettings::SetOrientation(TPrinterOrientation v) {
  if (DriverSupports(DM_ORIENTATION)) orientation_ = v;
}
void TPrinterSettings::SetOutputBin(TVXBin v) {
  if (DriverSupports(DM_DEFAULTSOURCE)) bin_ = v;
}
// Default needs its own test, since Supported denies it; an unsupported size leaves the old one in
// place.
void TPrinterSettings::SetPaperSize(TVXPaperSize v) {
  if (v == TVXPaperSize::Default || Supported(v)) paperSize_ = v;
}
bool TPrinterSettings::Supported(TVXPaperSize size) const {
  return size != TVXPaperSize::Default && supported_[static_cast<std::size_t>(size)];
}
int TPrinterSettings::PaperWidth() const {
  if (paperSize_ == TVXPaperSize::Default || paperSize_ == TVXPaperSize::Custom) return paperWidth_;
  return PaperNativeWidth(paperSize_);
}
int TPrinterSettings::PaperLength() const {
  if (paperSize_ == TVXPaperSize::Default || paperSize_ == TVXPaperSize::Custom) return paperLength_;
  return PaperNativeLength(paperSize_);
}
// Ignored unless the size is already Custom, so choose Custom before setting dimensions.
void TPrinterSettings::SetPaperWidth(int v) {
  if (paperSize_ == TVXPaperSize::Custom) paperWidth_ = v;
}
void TPrinterSettings::SetPaperLength(int v) {
  if (paperSize_ == TVXPaperSize::Custom) paperLength_ = v;
}

// Works on local copies; a TPrinterSettings attached to this printer stays stale until
// ReadFromPrinter.
void ResetPrinterDevice(TPrinter& printer) {
  std::string device, driver, port;
  TDeviceModeHandle mode;
  printer.GetPrinter(device, driver, port, mode);
  printer.SetPrinter(device, driver, port, nullptr);
}

const TClassInfo& TVXPrinterSettings::StaticClass() {
  static const TClassInfo info("TVXPrinterSettings", &TPersistent::StaticClass(), nullptr, {});
  return info;
}

// Any other source type goes to the base class.
void TVXPrinterSettings::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TVXPrinterSettings*>(&source)) {
    Copies = s->Copies;
    Duplex = s->Duplex;
    Orientation = s->Orientation;
    OutputBin = s->OutputBin;
    PaperSize = s->PaperSize;
    PrinterIndex = s->PrinterIndex;
    Title = s->Title;
    FirstPage = s->FirstPage;
    LastPage = s->LastPage;
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TLumbrelPrinterSettings::StaticClass() {
  using S = TLumbrelPrinterSettings;
  // The last argument of each property repeats the member's initial value in the base class;
  // change both together.
  static const TClassInfo info(
      "TLumbrelPrinterSettings", &TVXPrinterSettings::StaticClass(), nullptr,
      {props::Integer<S>("Copies", &S::Copies, &S::Copies, 1),
       props::Boolean<S>("Duplex", &S::Duplex, &S::Duplex, false),
       props::Integer<S>("FirstPage", &S::FirstPage, &S::FirstPage, 0),
       props::Integer<S>("LastPage", &S::LastPage, &S::LastPage, 0),
       props::Enum<S, TVXBin>("OutputBin", BinNames, &S::OutputBin, &S::OutputBin, TVXBin::Auto)});
  return info;
}
