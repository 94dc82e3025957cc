#pragma once
// Paper sizes and bins with their driver codes and dimensions; the driver settings of one
// printer (read from its driver, written back before a job); and a report's printer
// choices, stored with the report.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"
#include "platform/printing/DeviceMode.h"
#include "platform/printing/Printers.h"

enum class TVXPaperSize {
  Default, Letter, LetterSmall, Tabloid, Ledger, Legal, Statement, Executive, A3, A4, A4Small,
  A5, B4, B5, Folio, Quarto, vx10X14, vx11X17, Note, Env9, Env10, Env11, Env12, Env14, CSheet,
  DSheet, ESheet, Custom
};
inline constexpr int kPaperSizeCount = 28;

enum class TVXBin {
  First, Upper, Lower, Middle, Manual, Envelope, EnvManual, Auto, Tractor, SmallFormat,
  LargeFormat, LargeCapacity, Cassette, Last
};
inline constexpr int kBinCount = 14;

struct TVXPaperInfo {
  TVXPaperSize Size;
  int DriverCode;
  long double WidthMM;   // portrait, width first; 0 for Default and Custom
  long double LengthMM;
};
struct TVXBinInfo {
  TVXBin Bin;
  int DriverCode;
};

extern const std::array<TVXPaperInfo, kPaperSizeCount> kPaperSizes;
extern const std::array<TVXBinInfo, kBinCount> kBins;
extern const TEnumInfo PaperSizeNames;
extern const TEnumInfo BinNames;

const TVXPaperInfo& PaperInfo(TVXPaperSize size);
// The first size, or bin, with that driver code.
std::optional<TVXPaperSize> PaperSizeOfCode(int code);
std::optional<TVXBin> BinOfCode(int code);
int BinCode(TVXBin bin);
// Round(millimetres x 10), halves to even: the native (tenths of a millimetre) size.
int PaperNativeWidth(TVXPaperSize size);
int PaperNativeLength(TVXPaperSize size);

// The driver settings of one printer.
class TPrinterSettings : public TObject {
 public:
  TPrinterSettings();
  ~TPrinterSettings() override;
  TPrinterSettings(const TPrinterSettings&) = delete;
  TPrinterSettings& operator=(const TPrinterSettings&) = delete;

  // Remembers the printer (not owned); one that lists a printer is read at once.
  void AttachPrinter(TPrinter* printer);
  TPrinter* Printer() const { return printer_; }
  void ReadFromPrinter();
  void ApplyToPrinter();
  // True when a printer is attached, bits is not negative and every bit of it is set in
  // the device mode's fields.
  bool DriverSupports(std::int64_t bits) const;
  // The first step of ReadFromPrinter: names and device mode of the attached printer.
  void ReadDriverIdentity();

  const std::string& DeviceName() const { return device_; }
  const std::string& DriverName() const { return driver_; }
  const std::string& PortName() const { return port_; }
  const TDeviceModeHandle& DeviceMode() const { return mode_; }

  int Copies() const { return copies_; }
  void SetCopies(int v);
  bool Duplex() const { return duplex_; }
  void SetDuplex(bool v) { duplex_ = v; }
  TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation v);
  TVXBin OutputBin() const { return bin_; }
  void SetOutputBin(TVXBin v);
  TVXPaperSize PaperSize() const { return paperSize_; }
  void SetPaperSize(TVXPaperSize v);
  bool Supported(TVXPaperSize size) const;
  // Native units; for named sizes the table's, whatever the orientation.
  int PaperWidth() const;
  int PaperLength() const;
  void SetPaperWidth(int v);
  void SetPaperLength(int v);
  // Store without asking the driver: for a printer object that has no printer to ask.
  void StorePaperSize(TVXPaperSize v) { paperSize_ = v; }
  void StoreOrientation(TPrinterOrientation v) { orientation_ = v; }
  void StoreCopies(int v) { copies_ = v; }
  void StoreOutputBin(TVXBin v) { bin_ = v; }
  int PixelsPerInchX() const { return ppiX_; }
  int PixelsPerInchY() const { return ppiY_; }
  int TopOffset() const { return topOffset_; }
  int LeftOffset() const { return leftOffset_; }

 private:
  std::string device_, driver_, port_;
  TDeviceModeHandle mode_;
  int copies_ = 0;
  bool duplex_ = false;
  TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
  TVXBin bin_ = TVXBin::First;
  TVXPaperSize paperSize_ = TVXPaperSize::A4;
  std::array<bool, kPaperSizeCount> supported_{};  // Letter .. Custom; Default unused
  int paperWidth_ = 0, paperLength_ = 0;
  int ppiX_ = 0, ppiY_ = 0;
  int topOffset_ = 0, leftOffset_ = 0;
  TPrinter* printer_ = nullptr;
};

// Selects the printer's current device again without a device mode, so that the driver's
// defaults are fetched anew.
void ResetPrinterDevice(TPrinter& printer);

// A report's printer choices.
class TVXPrinterSettings : public TPersistent {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  void Assign(const TPersistent& source) override;

  int Copies = 1;
  bool Duplex = false;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  TVXBin OutputBin = TVXBin::Auto;
  TVXPaperSize PaperSize = TVXPaperSize::Letter;
  int PrinterIndex = -1;  // the system's default printer
  std::string Title;
  int FirstPage = 0;  // 0: no limit
  int LastPage = 0;
};

// The report's PrinterSettings: publishes copies, duplex, range and bin.
class TLumbrelPrinterSettings : public TVXPrinterSettings {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};
